// The tab bar and the search bar: what reaches their delegates from the
// user's fingers and keys and what stays silent when code sets them, where
// their parts stand, how they describe themselves and what interface files
// may say of them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/Button.h"
#include "Platform/UI/InterfaceLoader.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/SearchBar.h"
#include "Platform/UI/TabBar.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "tests/ui/UiTestFixture.h"

namespace {

using namespace platform;
using lumora::test::CallLog;
using lumora::test::takeLog;
using lumora::test::UiTest;

// Puts a tab bar or a search bar on a plain screen, drives it once by code and once by simulated
// fingers and keys, and compares what its delegate heard. The two recorders turn delegate calls
// into short strings in a log, and add a remark when the bar's own state does not yet agree with
// what it reports. The fixture owns the screen, the tab items and both recorders, and its show
// functions connect a new bar to them. Tests read a log with takeLog, which also empties it, so
// successive steps are compared separately. Other tests check the geometry of the bars' parts,
// their one-line descriptions and the properties that interface text may set.
struct TabRecorder : TabBarDelegate {
    CallLog log;
    void tabBarDidSelectItem(TabBar& bar, const std::shared_ptr<TabBarItem>& item) override {
        // What the bar shows as chosen when it tells.
        const auto chosen = bar.selectedItem();
        log.push_back(item->title() + (chosen == item ? "" : " (not chosen yet)"));
    }
};

// Turns the search bar's delegate calls into words whose order can be compared as a list.
struct SearchRecorder : SearchBarDelegate {
    CallLog log;
    void searchBarTextDidBeginEditing(SearchBar&) override { log.push_back("begin"); }
    void searchBarTextDidEndEditing(SearchBar&) override { log.push_back("end"); }
    void searchBarTextDidChange(SearchBar& bar, const std::string& text) override {
        // The remark appears only if the bar still holds another text than the one it reports, so
        // a plain "change lob" also shows that the bar was updated before it told.
        log.push_back("change " + text + (bar.text() == text ? "" : " (bar says " + bar.text() + ")"));
    }
    void searchBarSearchButtonClicked(SearchBar&) override { log.push_back("search"); }
    void searchBarCancelButtonClicked(SearchBar&) override { log.push_back("cancel"); }
};

class BarsTest : public UiTest {
protected:
    void SetUp() override {
        // First, because the window used below comes from the application the base fixture sets
        // up.
        UiTest::SetUp();
        screen = std::make_shared<ViewController>();
        app().keyWindow()->setRootViewController(screen);
    }

    // A tab bar of the four select-printer tabs at the screen's bottom.
    std::shared_ptr<TabBar> showTabBar() {
        auto bar = std::make_shared<TabBar>(Rect::make(0, 431, 320, TabBar::kHeight));
        // Kept in the fixture because tests compare the bar's choice with these very objects and
        // read titles and count from here. A test that gives the bar other items must keep this
        // list in step if it goes on using it.
        items = {std::make_shared<TabBarItem>("Providers", "tab_dir_", "tab_dir_P_", 0),
                 std::make_shared<TabBarItem>("Nearby", "tab_near_", "tab_near_P_", 1),
                 std::make_shared<TabBarItem>("Shortcuts", "tab_shortcut_", "tab_shortcut_P_", 2),
                 std::make_shared<TabBarItem>("Map", "tab_map_", "tab_map_P_", 3)};
        bar->setItems(items, false);
        bar->setDelegate(tabs);
        screen->view()->addSubview(bar);
        return bar;
    }

    std::shared_ptr<SearchBar> showSearchBar() {
        auto bar = std::make_shared<SearchBar>(Rect::make(0, 20, 320, SearchBar::kHeight));
        bar->setPlaceholder("Search printers");
        bar->setDelegate(search);
        screen->view()->addSubview(bar);
        return bar;
    }

    std::shared_ptr<ViewController> screen;
    std::vector<std::shared_ptr<TabBarItem>> items;
    // Made with the fixture and held by it, so the recorder is there for as long as the test body
    // runs, whatever bars come and go.
    std::shared_ptr<TabRecorder> tabs = std::make_shared<TabRecorder>();
    std::shared_ptr<SearchRecorder> search = std::make_shared<SearchRecorder>();
};

TEST_F(BarsTest, ACodeChoiceIsSilentAndEveryUserChoiceIsToldAfterTheItemIsChosen) {
    auto bar = showTabBar();
    bar->setSelectedItem(items[0]);
    EXPECT_EQ(bar->selectedItem(), items[0]);
    // An item of another bar, or none, leaves nothing chosen.
    bar->setSelectedItem(std::make_shared<TabBarItem>("Providers", "", "", 0));
    EXPECT_EQ(bar->selectedItem(), nullptr);
    // Chosen again so that the null on the next line has something to clear.
    bar->setSelectedItem(items[0]);
    bar->setSelectedItem(nullptr);
    EXPECT_EQ(bar->selectedItem(), nullptr);
    bar->setSelectedItem(items[2]);
    // Five choices by code, one foreign and one null among them, and not a word to the delegate.
    EXPECT_TRUE(tabs->log.empty());

    // A finger by the item's title, the runner's choice, and a tap on the
    // item already chosen: each is told.
    EXPECT_EQ(ScreenInput::tap("Nearby"), InputResult::Done);
    EXPECT_EQ(bar->selectedItem(), items[1]);
    EXPECT_TRUE(bar->userSelectItemTitled("Map"));
    EXPECT_EQ(ScreenInput::tap("Map"), InputResult::Done);
    // "Map" stands twice: once from userSelectItemTitled and once from tapping the tab that was
    // already chosen. A delegate must therefore expect a repeat for the current item.
    EXPECT_EQ(takeLog(tabs->log), (CallLog{"Nearby", "Map", "Map"}));
    EXPECT_EQ(bar->selectedItem(), items[3]);

    // An unknown title is refused as a whole: it returns false, keeps the current choice and tells
    // no one.
    EXPECT_FALSE(bar->userSelectItemTitled("Printers"));
    EXPECT_EQ(bar->selectedItem(), items[3]);
    EXPECT_TRUE(tabs->log.empty());

    // New items without the chosen one leave none chosen.
    bar->setItems({items[0], items[1]}, false);
    EXPECT_EQ(bar->selectedItem(), nullptr);
    EXPECT_EQ(ScreenInput::tap("Map"), InputResult::NotFound);
    EXPECT_TRUE(bar->userSelectItemTitled("Providers"));
    EXPECT_EQ(takeLog(tabs->log), CallLog{"Providers"});
}

TEST_F(BarsTest, ItemsShareTheBarsWidthEquallyAndTheirTapPlacesFollowIt) {
    auto bar = showTabBar();
    // Checks the bar against the fixture's items for a given width. The ASSERT inside leaves only
    // the lambda, so a failure there does not stop the widths that follow.
    const auto expectEqualShares = [&](double width) {
        SCOPED_TRACE(width);
        ASSERT_EQ(bar->subviews().size(), items.size());
        // Four items on 320 points get 80 each and start at 0, 80, 160 and 240. On 768 the share
        // is 192, on 480 it is 120, and with three items on 480 it is 160.
        const double share = width / static_cast<double>(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Rect expected = Rect::make(share * static_cast<double>(i), 0, share, TabBar::kHeight);
            EXPECT_EQ(bar->itemFrame(i), expected) << i;
            // The place a pointer finds the item is where it is drawn.
            EXPECT_EQ(bar->subviews()[i]->frame(), expected) << i;
            EXPECT_EQ(bar->subviews()[i]->accessibilityLabel(), items[i]->title());
        }
        // One past the last item is a permitted question and gives an empty rectangle.
        EXPECT_EQ(bar->itemFrame(items.size()), Rect{});
    };
    expectEqualShares(320);
    // A rotation or a tablet: the places follow before the next layout pass.
    bar->setFrame(Rect::make(0, 975, 768, TabBar::kHeight));
    expectEqualShares(768);
    bar->setFrame(Rect::make(0, 271, 480, TabBar::kHeight));
    bar->layoutIfNeeded();
    expectEqualShares(480);
    bar->setItems({items[0], items[1], items[2]}, false);
    // The bar now has three items and the lambda counts this list, so it must lose its last one
    // too.
    items.pop_back();
    expectEqualShares(480);
}

TEST_F(BarsTest, AHiddenOrUntouchableBarRefusesTheUsersChoice) {
    struct Case {
        const char* name;
        // Takes the bar and the view around it, so a case can spoil either one: a parent's state
        // must block the bar as well.
        std::function<void(TabBar&, View& holder)> spoil;
    };
    const std::vector<Case> cases = {
        {"hidden", [](TabBar& bar, View&) { bar.setHidden(true); }},
        {"transparent", [](TabBar& bar, View&) { bar.setAlpha(0); }},
        {"in a hidden view", [](TabBar&, View& holder) { holder.setHidden(true); }},
        {"not interactive", [](TabBar& bar, View&) { bar.setUserInteractionEnabled(false); }},
        {"in a view that takes no touches",
         [](TabBar&, View& holder) { holder.setUserInteractionEnabled(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh holder and bar for each case, so one case's setting cannot carry over into the
        // next.
        auto holder = std::make_shared<View>(Rect::make(0, 0, 320, 480));
        screen->view()->addSubview(holder);
        auto bar = std::make_shared<TabBar>(Rect::make(0, 431, 320, TabBar::kHeight));
        bar->setItems({std::make_shared<TabBarItem>("Nearby", "", "", 1)}, false);
        bar->setDelegate(tabs);
        holder->addSubview(bar);
        c.spoil(*bar, *holder);
        // The call made by code on the user's behalf obeys the same rules as a finger and fails
        // where a tap would.
        EXPECT_FALSE(bar->userSelectItemTitled("Nearby"));
        // Only "not Done" is asked for, since the kind of refusal may differ between a bar that is
        // hidden and one that takes no touches.
        EXPECT_NE(ScreenInput::tap("Nearby"), InputResult::Done);
        EXPECT_EQ(bar->selectedItem(), nullptr);
        EXPECT_TRUE(takeLog(tabs->log).empty());
        // Takes the bar off the screen, so the next case finds one "Nearby" and not several.
        holder->removeFromSuperview();
    }
}

TEST_F(BarsTest, TheBarsDescribeThemselvesOnOneLine) {
    auto tabBar = showTabBar();
    tabBar->setSelectedItem(items[0]);
    auto searchBar = showSearchBar();
    const std::string screenText = app().describeScreen();
    // The star marks the chosen item. The newline in the searched text makes sure nothing follows
    // the last tab on that line.
    EXPECT_NE(screenText.find("TabBar [Providers*] [Nearby] [Shortcuts] [Map]\n"), std::string::npos)
        << screenText;
    EXPECT_NE(screenText.find("SearchBar \"\" placeholder=\"Search printers\"\n"), std::string::npos)
        << screenText;
    // Their parts are in their lines, not lines of their own.
    EXPECT_EQ(screenText.find("TabBarButton"), std::string::npos) << screenText;
    EXPECT_EQ(screenText.find("TextField"), std::string::npos) << screenText;

    // A title that would blur the brackets is quoted.
    tabBar->setItems(
        {std::make_shared<TabBarItem>("Print here", "", "", 0),
         std::make_shared<TabBarItem>("[beta]", "", "", 1), std::make_shared<TabBarItem>("", "", "", 2)},
        false);
    // A space needs no quotes, but brackets inside a title do, and an empty title shows as a pair
    // of quotes. No star appears, because the chosen Providers went with the old items.
    EXPECT_EQ(tabBar->describe(), "TabBar [Print here] [\"[beta]\"] [\"\"]\n");

    searchBar->setText("lobby");
    searchBar->setShowsCancelButton(true, false);
    ASSERT_TRUE(searchBar->becomeFirstResponder());
    // Compared whole, so this also shows that the placeholder is left out once there is text. The
    // two states follow the text in a fixed order.
    EXPECT_EQ(searchBar->describe(), "SearchBar \"lobby\" (editing) (cancel button)\n");
    searchBar->resignFirstResponder();
}

TEST_F(BarsTest, TheSearchFieldsEditingTypingAndSearchKeyReachTheDelegate) {
    auto bar = showSearchBar();
    // A second field that can take the focus, so that the bar loses it the way it would by a
    // user's tap.
    auto other = std::make_shared<TextField>(Rect::make(10, 100, 300, 30));
    other->setPlaceholder("Other field");
    screen->view()->addSubview(other);

    // A finger on the field, by its placeholder, as the runner taps it.
    EXPECT_EQ(ScreenInput::tap("Search printers"), InputResult::Done);
    EXPECT_TRUE(bar->isFirstResponder());
    EXPECT_EQ(ScreenInput::typeText("lob"), InputResult::Done);
    EXPECT_EQ(ScreenInput::typeText("by"), InputResult::Done);
    EXPECT_EQ(ScreenInput::deleteBackward(), InputResult::Done);
    EXPECT_EQ(ScreenInput::pressReturn(), InputResult::Done);
    // Another field takes the focus: the bar's editing ends.
    EXPECT_EQ(ScreenInput::tap("Other field"), InputResult::Done);
    EXPECT_FALSE(bar->isFirstResponder());
    // One line per typing call and not per key: "lob" is a single change, "by" makes it "lobby"
    // and the deletion "lobb". A change carries the full text, not the part that was added.
    EXPECT_EQ(takeLog(search->log),
              (CallLog{"begin", "change lob", "change lobby", "change lobb", "search", "end"}));
    EXPECT_EQ(bar->text(), "lobb");

    // The bar's own focus calls, and keys while it is not edited.
    EXPECT_TRUE(bar->becomeFirstResponder());
    EXPECT_TRUE(bar->becomeFirstResponder());  // already: nothing new
    EXPECT_TRUE(bar->resignFirstResponder());
    // With no field being edited the key has nowhere to go: the result says so, and the text and
    // the log stay as they were.
    EXPECT_EQ(ScreenInput::typeText("x"), InputResult::NoFirstResponder);
    // Asking for the focus twice returned true both times, yet there is one "begin".
    EXPECT_EQ(takeLog(search->log), (CallLog{"begin", "end"}));
    EXPECT_EQ(bar->text(), "lobb");
}

TEST_F(BarsTest, SettingTextOrPlaceholderTellsNoOne) {
    auto bar = showSearchBar();
    bar->setText("lobby");
    bar->setPlaceholder("Find a printer");
    EXPECT_EQ(bar->text(), "lobby");
    EXPECT_EQ(bar->placeholder(), "Find a printer");
    // The bar and its inner field hold the same text, so setting it on the bar must reach the
    // field too.
    EXPECT_EQ(bar->searchField()->text(), "lobby");
    ASSERT_TRUE(bar->becomeFirstResponder());
    // Throws away the "begin" from taking the focus, so the log is empty before the text is set
    // during editing.
    takeLog(search->log);
    bar->setText("");
    EXPECT_TRUE(search->log.empty());
    EXPECT_EQ(ScreenInput::typeText("a"), InputResult::Done);
    // "change a" and not "change lobbya": the silent clearing did take effect before the key
    // arrived.
    EXPECT_EQ(takeLog(search->log), CallLog{"change a"});
    bar->resignFirstResponder();
}

TEST_F(BarsTest, TheCancelButtonShowsAtTheRightNarrowsTheFieldAndReports) {
    auto bar = showSearchBar();
    // Both rectangles are kept to compare with later, since hiding the button has to bring back
    // exactly these.
    const Rect wide = bar->searchFieldBox();
    const Rect wideField = bar->searchField()->frame();
    EXPECT_FALSE(bar->showsCancelButton());
    EXPECT_EQ(ScreenInput::tap("Cancel"), InputResult::NotFound);
    // Bounds and not exact numbers: the box must lie within the bar's 320 points and be wider than
    // 280, which leaves its margins free to change.
    EXPECT_GE(wide.minX(), 0);
    EXPECT_LE(wide.maxX(), 320);
    EXPECT_GT(wide.width(), 280);
    // The field's text starts after the magnifier, inside the box.
    EXPECT_GT(wideField.minX(), wide.minX());
    EXPECT_EQ(wideField.maxX(), wide.maxX());

    // Animated, yet the frames are read right after: the layout has its final values at once and
    // does not wait for the animation.
    bar->setShowsCancelButton(true, true);
    EXPECT_TRUE(bar->showsCancelButton());
    const Rect narrow = bar->searchFieldBox();
    const Rect cancel = bar->cancelButton()->frame();
    EXPECT_LT(narrow.maxX(), wide.maxX());
    // The box ends at or before the button's left edge, so the two do not overlap, while the
    // button itself reaches the bar's right edge at 320.
    EXPECT_LE(narrow.maxX(), cancel.minX());
    EXPECT_EQ(cancel.maxX(), 320);
    EXPECT_EQ(bar->searchField()->frame().maxX(), narrow.maxX());
    EXPECT_EQ(ScreenInput::tap("Cancel"), InputResult::Done);
    EXPECT_EQ(takeLog(search->log), CallLog{"cancel"});

    bar->setShowsCancelButton(false, false);
    EXPECT_EQ(ScreenInput::tap("Cancel"), InputResult::NotFound);
    // Exactly the first layout again, so showing and hiding the button leaves no trace in the
    // geometry.
    EXPECT_EQ(bar->searchFieldBox(), wide);
    EXPECT_EQ(bar->searchField()->frame(), wideField);
    EXPECT_TRUE(search->log.empty());
}

TEST_F(BarsTest, InterfaceFilesMakeBothBarsWithTheirProperties) {
    // Declared before the bindings, which are given the addresses of these two pointers and fill
    // them during the load.
    std::shared_ptr<TabBar> tabBar;
    std::shared_ptr<SearchBar> searchBar;
    InterfaceBindings bindings;
    bindings.bindOutlet("tabBar", &tabBar);
    bindings.bindOutlet("searchBar", &searchBar);
    auto loaded = InterfaceLoader::loadText(R"({"objects": [{"class": "View", "children": [
        {"class": "SearchBar", "outlet": "searchBar", "frame": [0, 0, 320, 44],
         "properties": {"placeholder": "Search printers", "showsCancelButton": true, "tag": 5}},
        {"class": "TabBar", "outlet": "tabBar", "frame": [0, 431, 320, 49],
         "properties": {"tintColor": "#FF0000", "hidden": false}}]}]})",
                                            bindings);
    ASSERT_TRUE(loaded.ok()) << describeError(*loaded.error);
    ASSERT_TRUE(tabBar && searchBar);
    EXPECT_EQ(searchBar->placeholder(), "Search printers");
    EXPECT_TRUE(searchBar->showsCancelButton());
    EXPECT_EQ(searchBar->tag(), 5);
    // The button's place is worked out by layout, so that has to run before its frame is read; the
    // bar is in no window here that would do it.
    searchBar->layoutIfNeeded();
    EXPECT_EQ(searchBar->cancelButton()->frame().maxX(), 320);
    // Six hex digits give red, green and blue; the alpha is not written and comes out as 255,
    // fully opaque.
    EXPECT_EQ(tabBar->tintColor(), (Color{255, 0, 0, 255}));
    EXPECT_EQ(tabBar->frame(), Rect::make(0, 431, 320, 49));

    // A number for a text, a text for a yes or no, a colour by name, and a search bar's property
    // on a tab bar. The last value is well formed, so it is refused for the class it stands on.
    for (const char* bad :
         {R"({"objects": [{"class": "SearchBar", "properties": {"placeholder": 3}}]})",
          R"({"objects": [{"class": "SearchBar", "properties": {"showsCancelButton": "yes"}}]})",
          R"({"objects": [{"class": "TabBar", "properties": {"tintColor": "blue"}}]})",
          R"({"objects": [{"class": "TabBar", "properties": {"placeholder": "x"}}]})"}) {
        SCOPED_TRACE(bad);
        // Empty bindings are enough, since these texts name no outlets and so can fail only on
        // their properties.
        auto refused = InterfaceLoader::loadText(bad, InterfaceBindings{});
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error->code, static_cast<int>(InterfaceError::BadProperty));
    }
}

}  // namespace
