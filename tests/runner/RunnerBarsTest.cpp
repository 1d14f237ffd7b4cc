// The runner over a screen with a tab bar and a search bar: `tab` chooses a
// tab as a finger would and says why when it cannot (a bar or an item off
// the screen among the reasons), a click chooses the tab under the pointer,
// and the search bar's field and Cancel button take the runner's taps,
// typing and clicks like any field and button. A navigation bar's buttons,
// those showing an image alone too, are listed by the name `tap` takes and
// taken by their number, that name and a point on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Foundation/MainBundle.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/SearchBar.h"
#include "Platform/UI/TabBar.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "tests/runner/RunnerRefusal.h"
#include "tests/runner/TargetFrames.h"
#include "tests/ui/UiTestFixture.h"
#include "tools/lumora-app/AppSession.h"

namespace lumora::test {
namespace {

using platform::Point;
using platform::Rect;

// Runs an AppSession's text commands and taps against bars built by hand, then compares what the
// session prints with what the bars reported. Delegates and button actions append to vectors, so
// the tests check the order and number of events as well as the outcome. Two fixtures share the
// pattern: base set-up first, then a resources folder, then a screen in the key window. Points to
// click are looked up by name in the session's target frames, which ties the listing to the taps.
// State carries over from step to step within a test, so the vectors are cleared before each new
// expectation.
struct ChosenTabs : platform::TabBarDelegate {
    std::vector<std::string> chosen;
    void tabBarDidSelectItem(platform::TabBar&, const std::shared_ptr<platform::TabBarItem>& item) override {
        chosen.push_back(item->title());
    }
};

// One string per callback, in the order they arrive. A change carries the text after it, so typing
// gives "change lobby" and emptying the field gives "change " with its trailing space, which the
// `search` test looks for.
struct SearchReports : platform::SearchBarDelegate {
    std::vector<std::string> reports;
    void searchBarTextDidBeginEditing(platform::SearchBar&) override { reports.push_back("begin"); }
    void searchBarTextDidEndEditing(platform::SearchBar&) override { reports.push_back("end"); }
    void searchBarTextDidChange(platform::SearchBar&, const std::string& text) override {
        reports.push_back("change " + text);
    }
    void searchBarSearchButtonClicked(platform::SearchBar&) override { reports.push_back("search"); }
    void searchBarCancelButtonClicked(platform::SearchBar&) override { reports.push_back("cancel"); }
};

// A screen with a search bar near the top and a tab bar from y 431 down, 320 points wide. The four
// tabs share that width, 80 points each, and the clicks in the tests rely on it.
class RunnerBarsTest : public UiTest {
protected:
    void SetUp() override {
        // The base goes first because the lines below already use app() and its key window.
        UiTest::SetUp();
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
        screen = std::make_shared<platform::ViewController>();
        app().keyWindow()->setRootViewController(screen);
        tabBar = std::make_shared<platform::TabBar>(Rect::make(0, 431, 320, platform::TabBar::kHeight));
        std::vector<std::shared_ptr<platform::TabBarItem>> items;
        for (const char* title : {"Providers", "Nearby", "Shortcuts", "Map"})
            items.push_back(std::make_shared<platform::TabBarItem>(title, "", "", 0));
        tabBar->setItems(items, false);
        // Selected before the delegate is set, so `tabs->chosen` starts empty and holds just what
        // the runner's commands and clicks bring about.
        tabBar->setSelectedItem(items[0]);
        tabBar->setDelegate(tabs);
        searchBar =
            std::make_shared<platform::SearchBar>(Rect::make(0, 20, 320, platform::SearchBar::kHeight));
        // The runner lists the empty field under this placeholder, so the tests use it as the
        // field's name in `type` and in middleOf.
        searchBar->setPlaceholder("Search printers");
        searchBar->setDelegate(search);
        screen->view()->addSubview(searchBar);
        screen->view()->addSubview(tabBar);
    }
    void TearDown() override {
        // The folder is set through a static call and would outlast this fixture if it were not
        // taken back here.
        platform::MainBundle::setResourcesFolder(std::nullopt);
        UiTest::TearDown();
    }

    // What one command printed first: its refusal, or the description.
    std::string firstLineOf(const std::string& command) {
        // Cleared first, so the front line belongs to this command and not to an earlier one. A
        // print of several lines is cut at its first newline; one without a newline is kept whole,
        // and no print at all gives an empty string.
        printed.clear();
        session.execute(command);
        return printed.empty() ? std::string() : printed.front().substr(0, printed.front().find('\n'));
    }
    // The middle of the target the browser face lists under `label`.
    Point middleOf(const std::string& label) {
        // A missing label fails the test without stopping it. The caller then gets (-1, -1), a
        // point off the screen's top left corner, and its own expectation on the tap reports the
        // rest.
        const auto at = middleOfTarget(session.targetFrames(), label);
        if (!at) ADD_FAILURE() << "no target " << label << " in " << session.targetFrames();
        return at.value_or(Point{-1, -1});
    }

    std::vector<std::string> printed;
    // Declared after `printed` on purpose: the callback writes into that vector, and members are
    // destroyed in reverse order, so the vector is still there for as long as the session is.
    app::AppSession session{[this](const std::string& line) { printed.push_back(line); }};
    std::shared_ptr<platform::ViewController> screen;
    std::shared_ptr<platform::TabBar> tabBar;
    std::shared_ptr<platform::SearchBar> searchBar;
    std::shared_ptr<ChosenTabs> tabs = std::make_shared<ChosenTabs>();
    std::shared_ptr<SearchReports> search = std::make_shared<SearchReports>();
};

TEST_F(RunnerBarsTest, TabAndAClickChooseATabAsAFingerWouldAndTheDescriptionMarksIt) {
    std::string description = session.describe();
    // The star follows the selected tab. SetUp chose "Providers", so it stands there until a
    // command moves it.
    EXPECT_NE(description.find("TabBar [Providers*] [Nearby] [Shortcuts] [Map]\n"), std::string::npos)
        << description;
    // The bracket before the kind closes the target's number: besides the summary line, a tab is
    // listed as a target of its own.
    EXPECT_NE(description.find("] TabBarButton \"Shortcuts\"\n"), std::string::npos) << description;

    session.execute("tab \"Nearby\"");
    EXPECT_EQ(tabBar->selectedItem()->title(), "Nearby");
    description = session.describe();
    EXPECT_NE(description.find("TabBar [Providers] [Nearby*] [Shortcuts] [Map]\n"), std::string::npos)
        << description;
    session.execute("tab Nearby");  // the chosen one again: told again
    EXPECT_FALSE(session.failed()) << "no step failed";

    // A click lands on the quarter of the bar under the pointer.
    EXPECT_TRUE(session.tapAt(middleOf("Map")));
    // x 165 lies in the third quarter, 160 to 240, so this chooses "Shortcuts"; y 471 is 40 points
    // below the bar's top.
    EXPECT_TRUE(session.tapAt(Point{160 + 5, 431 + 40}));
    // x 79 is just inside the first quarter, which ends at 80, and y 433 is 2 points below the top
    // edge: close to the limits, yet still "Providers".
    EXPECT_TRUE(session.tapAt(Point{79, 431 + 2}));
    // Five choices, five reports: "Nearby" is there twice because choosing the selected tab again
    // is reported too.
    EXPECT_EQ(tabs->chosen, (std::vector<std::string>{"Nearby", "Nearby", "Map", "Shortcuts", "Providers"}));
}

// The cases run in turn on one fixture: each spoils something, expects its refusal, and finds
// selection and delegate untouched.
TEST_F(RunnerBarsTest, TabSaysWhyItCannotChoose) {
    using Case = RunnerRefusal;
    // Declared outside the table so that the last case's lambda can fill it and the loop can
    // dismiss it afterwards.
    std::shared_ptr<platform::AlertView> alert;
    const std::vector<Case> cases = {
        {"no such tab", [] {}, "tab \"Printers\"",
         "! no tab \"Printers\" on the tab bar (\"Providers\", \"Nearby\", \"Shortcuts\", \"Map\")"},
        {"untouchable", [&] { tabBar->setUserInteractionEnabled(false); }, "tab Map",
         "! does not take touches"},
        {"hidden", [&] { tabBar->setHidden(true); }, "tab Map", "! no tab bar on screen"},
        {"gone", [&] { tabBar->removeFromSuperview(); }, "tab Map", "! no tab bar on screen"},
        {"under an alert",
         [&] {
             // The bar removed by the case before is not put back, so this also shows that an open
             // alert is named ahead of a missing tab bar.
             alert = std::make_shared<platform::AlertView>(
                 "Wait", "", std::weak_ptr<platform::AlertViewDelegate>{}, "OK", std::vector<std::string>{});
             alert->show();
         },
         "tab Map", "! an alert, popup or action sheet is open: answer it first"},
    };
    // The clean-up below restores visibility and touches but does not add the bar to the view
    // again, so a case that needs the bar must stand before "gone".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        EXPECT_EQ(firstLineOf(c.command), c.refusal);
        EXPECT_EQ(tabBar->selectedItem()->title(), "Providers");
        EXPECT_TRUE(tabs->chosen.empty());
        // Just the alert case sets the pointer. The alert is closed at once, without animation, so
        // that it is not left open when the test ends.
        if (alert) alert->dismissWithClickedButtonIndex(0, false);
        alert.reset();
        tabBar->setHidden(false);
        tabBar->setUserInteractionEnabled(true);
    }
}

TEST_F(RunnerBarsTest, NeitherTheTextNorTabReachesATabBarOffTheScreen) {
    struct Case {
        const char* what;
        Rect frame;
        // Whether the bar's summary line appears. It differs from a single tab being listed: in
        // the last case the bar is described while its "Map" target is left out.
        bool listed;
        std::string refusal;
    };
    // Taken from the application's screen and not written as a number, so the first two cases keep
    // their meaning on a screen of another height.
    const double bottom = app().screenBounds().maxY();
    // In the second case a strip of 2 points still shows, and the bar counts as off the screen all
    // the same. In the third the bar spans x 100 to 420, so "Map" has the quarter from 340 to 420.
    for (const Case& c : {
             Case{"below the screen's edge", Rect::make(0, bottom, 320, platform::TabBar::kHeight), false,
                  "! no tab bar on screen"},
             // As a sheet that kept its place when the tablet turned.
             Case{"but its top edge above the screen's edge",
                  Rect::make(0, bottom - 2, 320, platform::TabBar::kHeight), false, "! no tab bar on screen"},
             Case{"its last item past the right edge", Rect::make(100, 431, 320, platform::TabBar::kHeight),
                  true, "! tab \"Map\" is not on screen"},
         }) {
        SCOPED_TRACE(c.what);
        // Each case sets the whole frame, so nothing has to be undone between them.
        tabBar->setFrame(c.frame);
        const std::string description = session.describe();
        EXPECT_EQ(description.find("TabBar [") != std::string::npos, c.listed) << description;
        EXPECT_EQ(description.find("TabBarButton \"Map\""), std::string::npos) << description;
        EXPECT_EQ(firstLineOf("tab \"Map\""), c.refusal);
        // `tap` gives the same refusal in the three cases, whereas `tab` tells a bar out of sight
        // from an item out of sight.
        EXPECT_EQ(firstLineOf("tap \"Map\""), "! \"Map\" is not on screen");
        EXPECT_TRUE(tabs->chosen.empty());
    }
    // What the screen's edge leaves of it is still a person's to choose.
    EXPECT_EQ(firstLineOf("tab \"Providers\""), "== ViewController ==");
    // The last case's frame still holds, with the first quarter at x 100 to 180. "Providers" was
    // selected from the start, and choosing it is reported nonetheless.
    EXPECT_EQ(tabs->chosen, std::vector<std::string>{"Providers"});
}

TEST_F(RunnerBarsTest, TheSearchBarsFieldAndCancelButtonTakeTapsTypingAndClicks) {
    std::string description = session.describe();
    // The empty quotes are the bar's text; the placeholder is given apart from it.
    EXPECT_NE(description.find("SearchBar \"\" placeholder=\"Search printers\"\n"), std::string::npos)
        << description;
    EXPECT_NE(description.find("] TextField \"Search printers\"\n"), std::string::npos) << description;
    EXPECT_EQ(description.find("\"Cancel\""), std::string::npos) << "no cancel button while it is hidden";

    session.execute("type \"Search printers\" lobby");
    session.execute("return");
    EXPECT_FALSE(session.failed());
    // The typed word arrives as one change, not letter by letter. There is no "end" after
    // "search": the return key leaves the field in editing.
    EXPECT_EQ(search->reports, (std::vector<std::string>{"begin", "change lobby", "search"}));
    EXPECT_EQ(searchBar->text(), "lobby");

    searchBar->setShowsCancelButton(true, false);
    description = session.describe();
    EXPECT_NE(description.find("] Button \"Cancel\"\n"), std::string::npos) << description;
    search->reports.clear();
    // The same button by a click and then by name: one "cancel" for each, and nothing else
    // reported between them.
    EXPECT_TRUE(session.tapAt(middleOf("Cancel")));
    session.execute("tap \"Cancel\"");
    EXPECT_EQ(search->reports, (std::vector<std::string>{"cancel", "cancel"}));

    // A click on the field, once it is no longer edited, begins again.
    ASSERT_TRUE(searchBar->resignFirstResponder());
    // Cleared after the field gave up editing, so that whatever this reported stays out of the
    // comparison below.
    search->reports.clear();
    // The field is still found by its placeholder, although text was typed into it earlier.
    EXPECT_TRUE(session.tapAt(middleOf("Search printers")));
    EXPECT_TRUE(searchBar->isFirstResponder());
    EXPECT_EQ(search->reports, std::vector<std::string>{"begin"});
    searchBar->resignFirstResponder();
}

TEST_F(RunnerBarsTest, SearchPutsItsWordsInPlaceOfTheBarsTextAndPressesSearch) {
    searchBar->setText("old words");
    // The words need no quotes: what follows `search` is taken as one text, the space included.
    session.execute("search front desk");
    EXPECT_FALSE(session.failed());
    EXPECT_EQ(searchBar->text(), "front desk");
    // Stops the test on an empty list, since front() and back() below need at least one element.
    ASSERT_FALSE(search->reports.empty());
    EXPECT_EQ(search->reports.front(), "begin");
    EXPECT_EQ(search->reports.back(), "search");
    // Compares whole strings, so "change front desk" does not pass for the emptying; an entry with
    // nothing after the space must exist.
    EXPECT_NE(std::find(search->reports.begin(), search->reports.end(), "change "), search->reports.end())
        << "emptied first";
    searchBar->resignFirstResponder();

    // Without a search bar in sight it says so and changes nothing.
    searchBar->setHidden(true);
    search->reports.clear();
    EXPECT_EQ(firstLineOf("search lobby"), "! no search bar on screen");
    EXPECT_TRUE(search->reports.empty());
}

// A navigation stack whose screen has a button on each side of its bar.
class RunnerBarButtonsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
        screen = std::make_shared<platform::ViewController>();
        // Set before the navigation controller takes the screen, so the title is there when the
        // bar is first built from it.
        screen->navigationItem().title = "Providers";
        app().keyWindow()->setRootViewController(
            platform::NavigationController::withRootViewController(screen));
    }
    void TearDown() override {
        platform::MainBundle::setResourcesFolder(std::nullopt);
        UiTest::TearDown();
    }

    // Makes an image button when the title is empty and a titled one otherwise. Either way a tap
    // appends `side` to `tapped`, which tells the tests which button was taken and how often.
    std::shared_ptr<platform::BarButtonItem> counted(const std::string& title, const std::string& image,
                                                     const std::string& side) {
        // `side` is captured by value because the action is kept by the button and runs long after
        // this call has returned.
        const auto action = [this, side](platform::BarButtonItem&) { tapped.push_back(side); };
        return title.empty()
                   ? platform::BarButtonItem::withImage(platform::ResizableImage::named(image),
                                                        platform::BarButtonItemStyle::Plain, action)
                   : platform::BarButtonItem::withTitle(title, platform::BarButtonItemStyle::Plain, action);
    }
    std::vector<std::string> printed;
    app::AppSession session{[this](const std::string& line) { printed.push_back(line); }};
    std::shared_ptr<platform::ViewController> screen;
    std::vector<std::string> tapped;
};

TEST_F(RunnerBarButtonsTest, ABarButtonIsListedByTheNameTapTakesAndTakenByItsNumberThatNameAndAPoint) {
    struct Case {
        const char* side;
        const char* title;  // none: an image alone
        const char* image;
        std::string listed;
        std::string name;
    };
    for (const Case& c : {
             Case{"left", "", "btn_top_back_", "bar \"btn_top_back_\" (image)", "btn_top_back_"},
             Case{"right", "", "btn_top_refresh_", "bar \"btn_top_refresh_\" (image)", "btn_top_refresh_"},
             Case{"left", "Cancel", "", "bar \"Cancel\"", "Cancel"},
             Case{"right", "Done", "", "bar \"Done\"", "Done"},
         }) {
        SCOPED_TRACE(std::string(c.side) + " " + c.name);
        const bool left = std::string(c.side) == "left";
        // The other side holds a button of its own, which no way here takes.
        screen->navigationItem().leftBarButtonItem =
            left ? counted(c.title, c.image, "left") : counted("Back", "", "other");
        // Both sides are replaced on each pass, so no button of the pass before is left to take a
        // tap.
        screen->navigationItem().rightBarButtonItem =
            left ? counted("Edit", "", "other") : counted(c.title, c.image, "right");
        const std::string description = session.describe();
        // Each side has one button and the left one is listed first, so the left is target 1 and
        // the right target 2. For "Done" the line looked for is thus [2] bar "Done".
        const std::string number = left ? "1" : "2";
        EXPECT_NE(description.find("[" + number + "] " + c.listed + "\n"), std::string::npos) << description;

        const auto at = middleOfTarget(session.targetFrames(), c.name);
        // Must stop the test here, as `at` is dereferenced below.
        ASSERT_TRUE(at) << session.targetFrames();
        std::ostringstream pointLine;
        pointLine << "point " << at->x << " " << at->y;
        tapped.clear();
        // For "Done" these are `tap 2`, `tap "Done"` and `point` with the middle of its frame.
        for (const std::string& line : {"tap " + number, "tap \"" + c.name + "\"", pointLine.str()}) {
            // A number refers to the last description, so a fresh one is made before each command.
            session.describe();
            session.execute(line);
            EXPECT_FALSE(session.failed()) << line;
        }
        EXPECT_TRUE(session.tapAt(*at));
        // Three commands and one direct tap make four entries. A tap that missed, counted twice or
        // reached the "other" button would change the list.
        EXPECT_EQ(tapped, std::vector<std::string>(4, c.side));
    }
    // The title between them takes no tap.
    tapped.clear();
    // The middle of the bar's width, between the two buttons of the last pass. tapAt answers false
    // when nothing there takes the tap.
    EXPECT_FALSE(session.tapAt(Point{160, 40}));
    EXPECT_TRUE(tapped.empty());
}

}  // namespace
}  // namespace lumora::test
