// Scroll views, page and segmented controls, touch sequences, exclusive
// touch, bar details, table decorations and text view links.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/InterfaceLoader.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PageControl.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/TableViewController.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/Window.h"
#include "tests/ui/UiTestFixture.h"

namespace {

using namespace platform;
using lumora::test::CallLog;
using lumora::test::takeLog;
using lumora::test::UiTest;

// Plays user gestures against scroll views, controls, tables and text views, and checks the
// events, values and descriptions they produce. A test builds its views, places them in a window
// through a fixture helper where they need to be on screen, and then acts on them through the
// simulated input, which finds its target by tag, title or position. Delegates and control actions
// write what they hear into local logs or counters, which are compared with the expected sequence.
// Input results tell apart a missing target, one that refuses input and one where nothing changed.
// The last test builds similar views from interface text and checks their properties.
struct ScrollRecorder : ScrollViewDelegate {
    CallLog log;
    std::vector<Point> offsets;
    void scrollViewWillBeginDragging(ScrollView&) override { log.push_back("begin"); }
    void scrollViewDidScroll(ScrollView& s) override {
        log.push_back("scroll");
        offsets.push_back(s.contentOffset());
    }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
        log.push_back(decelerate ? "end drag, decelerating" : "end drag");
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { log.push_back("end decelerating"); }
};

// Input and descriptions work on what the window shows, so a view under test has to be placed on a
// screen first.
class ScrollingTest : public UiTest {
protected:
    // A screen showing the view, as the window's root.
    std::shared_ptr<ViewController> show(const std::shared_ptr<View>& v) {
        // The view is wrapped in a plain controller, so a control can be tested without a
        // controller of its own. The controller is returned for tests that need it.
        auto screen = std::make_shared<ViewController>();
        screen->view()->addSubview(v);
        app().keyWindow()->setRootViewController(screen);
        return screen;
    }
};

TEST_F(ScrollingTest, APagingDragSettlesOnTheNearestPageInTheDevicesOrder) {
    auto scroll = std::make_shared<ScrollView>(Rect::make(0, 0, 320, 300));
    // The simulated input addresses the view by this tag, and the description ends with it as
    // "#7".
    scroll->setTag(7);
    // Three pages of 320 points. The largest offset is 960 - 320 = 640, and the content is exactly
    // as high as the view, so there is no vertical room.
    scroll->setContentSize({960, 300});
    scroll->setPagingEnabled(true);
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setShowsVerticalScrollIndicator(false);
    auto recorder = std::make_shared<ScrollRecorder>();
    scroll->setDelegate(recorder);
    show(scroll);
    EXPECT_NE(
        app().describeScreen().find("ScrollView (content 960x300, offset 0,0) (paging) (no indicators) #7"),
        std::string::npos);

    // 200 points is past half a page: it settles on page 2.
    EXPECT_EQ(ScreenInput::scroll(7, 200, 0), InputResult::Done);
    // The first "scroll" is the drag itself and the second is the settling on a page, which falls
    // between the end of the drag and the end of the deceleration.
    EXPECT_EQ(recorder->log,
              (CallLog{"begin", "scroll", "end drag, decelerating", "scroll", "end decelerating"}));
    // The drag reaches 200, and 200 / 320 = 0.625 rounds up to one page, so the view settles at
    // 320.
    EXPECT_EQ(recorder->offsets, (std::vector<Point>{{200, 0}, {320, 0}}));

    // 100 points back is less than half: it returns to page 2, and a drag
    // past the end stops at the last page.
    takeLog(recorder->log);
    // The log and the offsets are separate records, so both are cleared before the next gesture is
    // compared.
    recorder->offsets.clear();
    ASSERT_EQ(ScreenInput::scroll(7, -100, 0), InputResult::Done);
    // The drag goes from 320 to 220, and 220 / 320 is about 0.69, nearer to one page than to none,
    // so the view returns to 320.
    EXPECT_EQ(recorder->offsets, (std::vector<Point>{{220, 0}, {320, 0}}));
    ASSERT_EQ(ScreenInput::scroll(7, 5000, 40), InputResult::Done);
    // 320 + 5000 is far beyond the content, so the drag is held at 640; the 40 points downwards
    // are lost for want of room.
    EXPECT_EQ(scroll->contentOffset(), (Point{640, 0}));  // no vertical room either

    // Without paging the offset stays where the drag left it; the
    // program's own move is told but not clamped.
    scroll->setPagingEnabled(false);
    ASSERT_EQ(ScreenInput::scroll(7, -130, 0), InputResult::Done);
    // 640 - 130 = 510 is not a multiple of 320, which shows that no page settling took place.
    EXPECT_EQ(scroll->contentOffset(), (Point{510, 0}));
    takeLog(recorder->log);
    scroll->setContentOffset({-10, 0});
    // A move by the program reports only the scroll itself, without the drag and deceleration
    // callbacks of a gesture.
    EXPECT_EQ(recorder->log, (CallLog{"scroll"}));
    scroll->setContentOffset({-10, 0});
    EXPECT_EQ(recorder->log.size(), 1u);  // no move, no call
    scroll->setScrollEnabled(false);
    // A view that exists but may not scroll gives NoEffect, whereas the unknown tag on the next
    // line gives NotFound.
    EXPECT_EQ(ScreenInput::scroll(7, 10, 0), InputResult::NoEffect);
    EXPECT_EQ(ScreenInput::scroll(8, 10, 0), InputResult::NotFound);
}

TEST_F(ScrollingTest, PageAndSegmentedControlsReportTheUsersChoice) {
    auto pages = std::make_shared<PageControl>(Rect::make(0, 300, 320, 20));
    pages->setHidesForSinglePage(true);
    // The hiding rule was switched on before the count was set, so the count has to apply it, and
    // the count of 3 below has to undo it.
    pages->setNumberOfPages(1);
    EXPECT_TRUE(pages->isHidden());
    pages->setNumberOfPages(3);
    EXPECT_FALSE(pages->isHidden());
    pages->setCurrentPage(7);
    // Pages count from zero, so 7 is pulled back to 2, the last of three.
    EXPECT_EQ(pages->currentPage(), 2);
    // Returned to the first page before the action is attached, so only the user's taps can be
    // counted below.
    pages->setCurrentPage(0);
    int pageChanges = 0;
    pages->addAction(ControlEventValueChanged, [&](Control&) { ++pageChanges; });
    pages->setTag(3);

    auto units = std::make_shared<SegmentedControl>(std::vector<std::string>{"Kilometers", "Miles"});
    units->setTag(4);
    units->setSelectedSegmentIndex(0);
    std::vector<int> chosen;
    units->addAction(ControlEventValueChanged, [&](Control& c) {
        // The cast relies on this action being attached to a segmented control alone.
        chosen.push_back(static_cast<SegmentedControl&>(c).selectedSegmentIndex());
    });
    auto root = std::make_shared<View>(Rect::make(0, 0, 320, 568));
    root->addSubview(pages);
    root->addSubview(units);
    show(root);
    // The description counts from one, so page 0 of 3 reads "1/3". The star in the next check
    // marks the selected segment.
    EXPECT_NE(app().describeScreen().find("PageControl 1/3 #3"), std::string::npos);
    EXPECT_NE(app().describeScreen().find("SegmentedControl [\"Kilometers\"*|\"Miles\"] #4"),
              std::string::npos);

    // Each tap moves one page on, from 0 to 1 and then to 2. The third tap finds no further page
    // and does not wrap round to the first.
    EXPECT_EQ(ScreenInput::tapTag(3), InputResult::Done);
    EXPECT_EQ(ScreenInput::tapTag(3), InputResult::Done);
    EXPECT_EQ(ScreenInput::tapTag(3), InputResult::NoEffect);  // already on the last page
    EXPECT_EQ(pages->currentPage(), 2);
    // Three taps but two changes: a tap that moves nothing sends no event.
    EXPECT_EQ(pageChanges, 2);

    EXPECT_EQ(ScreenInput::selectSegment(4, 1), InputResult::Done);
    EXPECT_EQ(ScreenInput::selectSegment(4, 1), InputResult::Done);  // the same segment again reports nothing
    // There are only segments 0 and 1. The control was found but index 2 does not exist, hence
    // NoEffect and not NotFound.
    EXPECT_EQ(ScreenInput::selectSegment(4, 2), InputResult::NoEffect);
    EXPECT_EQ(chosen, std::vector<int>{1});
    units->setEnabled(false);
    // The control as a whole is disabled, so even a valid segment is refused.
    EXPECT_EQ(ScreenInput::selectSegment(4, 0), InputResult::NotInteractive);
    units->setSelectedSegmentIndex(9);
    // An index beyond the segments clears the selection instead of being pulled back to the last
    // one, unlike the page control above. The program may do this although the control is
    // disabled.
    EXPECT_EQ(units->selectedSegmentIndex(), SegmentedControl::NoSegment);
}

// A person names a segment by its title, or points at it: the first
// segment can be chosen as well as the last (the control's middle is the
// boundary, so a tap at its centre would always choose the second).
TEST_F(ScrollingTest, ASegmentIsChosenByItsTitleOrThePointUnderTheFinger) {
    auto units = std::make_shared<SegmentedControl>(std::vector<std::string>{"Kilometers", "Miles"});
    units->setFrame(Rect::make(10, 100, 300, 40));
    units->setAccessibilityLabel("Distance unit");
    // Starts on the second segment, so choosing "Kilometers" is a real change and is reported.
    units->setSelectedSegmentIndex(1);
    std::vector<int> chosen;
    units->addAction(ControlEventValueChanged, [&](Control& c) {
        chosen.push_back(static_cast<SegmentedControl&>(c).selectedSegmentIndex());
    });
    auto root = std::make_shared<View>(Rect::make(0, 0, 320, 568));
    root->addSubview(units);
    show(root);
    EXPECT_EQ(ScreenInput::tap("Kilometers"), InputResult::Done);
    EXPECT_EQ(ScreenInput::tap("Miles"), InputResult::Done);
    // The title is matched against the segments, so an unknown one finds nothing and does not fall
    // back to some segment.
    EXPECT_EQ(ScreenInput::tap("Furlongs"), InputResult::NotFound);
    EXPECT_EQ(chosen, (std::vector<int>{0, 1}));

    struct Case {
        // Points are relative to the control and not to the screen; its frame starts at x = 10,
        // yet x = 0 is already inside it.
        double x, y;
        int segment;
    };
    // Two segments share 300 points, so each is 150 wide. The left edge belongs to a segment and
    // the right edge does not: 149.9 is segment 0, 150 is segment 1, and 300 is outside. The same
    // holds for the height, where 40 is already below the control.
    for (const Case c :
         {Case{0, 20, 0}, Case{149.9, 20, 0}, Case{150, 20, 1}, Case{299.9, 39.9, 1},
          Case{300, 20, SegmentedControl::NoSegment}, Case{-0.1, 20, SegmentedControl::NoSegment},
          Case{10, 40, SegmentedControl::NoSegment}}) {
        EXPECT_EQ(units->segmentAtPoint(Point{c.x, c.y}), c.segment) << c.x << "," << c.y;
    }
}

// A segment disabled on its own refuses the user whichever way it is
// chosen, shows so in the description, and keeps the others choosable; a
// momentary control's actions read the pressed segment, cleared after them.
TEST_F(ScrollingTest, ASegmentDisabledOnItsOwnRefusesTheUserAndAMomentaryOneReportsThePressedSegment) {
    auto copies = std::make_shared<SegmentedControl>(std::vector<std::string>{"-", "+"});
    copies->setFrame(Rect::make(10, 100, 100, 30));
    copies->setTag(5);
    // A momentary control keeps no selection, so its actions are the only place where the pressed
    // segment can be read.
    copies->setMomentary(true);
    std::vector<int> pressed;
    copies->addAction(ControlEventValueChanged, [&](Control& c) {
        pressed.push_back(static_cast<SegmentedControl&>(c).selectedSegmentIndex());
    });
    auto root = std::make_shared<View>(Rect::make(0, 0, 320, 568));
    root->addSubview(copies);
    show(root);
    // The search text ends in a line break, so anything added after the tag would fail the check.
    EXPECT_NE(app().describeScreen().find("SegmentedControl [\"-\"|\"+\"] #5\n"), std::string::npos)
        << "every segment enabled: the description as before";

    copies->setEnabledForSegmentAtIndex(false, 0);
    copies->setEnabledForSegmentAtIndex(false, 7);  // no such segment: nothing changes
    EXPECT_FALSE(copies->isEnabledForSegmentAtIndex(0));
    EXPECT_TRUE(copies->isEnabledForSegmentAtIndex(1));
    // Asking about an index that does not exist, too large or negative, answers false instead of
    // failing.
    EXPECT_FALSE(copies->isEnabledForSegmentAtIndex(2));
    EXPECT_FALSE(copies->isEnabledForSegmentAtIndex(-1));
    EXPECT_NE(app().describeScreen().find("SegmentedControl [\"-\" (disabled)|\"+\"] #5\n"),
              std::string::npos)
        << app().describeScreen();

    // The same refusal is tried three ways: directly on the control, by tag and index, and by
    // title.
    EXPECT_FALSE(copies->userSelectSegment(0));
    EXPECT_EQ(ScreenInput::selectSegment(5, 0), InputResult::NotInteractive);
    EXPECT_EQ(ScreenInput::tap("-"), InputResult::NotInteractive);
    // Disabled and missing stay distinct: segment 0 exists and is not interactive, segment 2 does
    // not exist and has no effect.
    EXPECT_EQ(ScreenInput::selectSegment(5, 2), InputResult::NoEffect);
    EXPECT_TRUE(pressed.empty());

    EXPECT_EQ(ScreenInput::tap("+"), InputResult::Done);
    EXPECT_EQ(ScreenInput::selectSegment(5, 1), InputResult::Done);  // momentary: every press reports
    EXPECT_EQ(pressed, (std::vector<int>{1, 1}));
    // The actions read 1 both times, yet nothing remains selected, so the clearing must come after
    // the actions have run.
    EXPECT_EQ(copies->selectedSegmentIndex(), SegmentedControl::NoSegment);

    copies->setEnabledForSegmentAtIndex(true, 0);
    EXPECT_EQ(ScreenInput::selectSegment(5, 0), InputResult::Done);
    EXPECT_EQ(pressed.back(), 0);
    // New segments start enabled: a disabled one does not outlive its segment.
    copies->setEnabledForSegmentAtIndex(false, 1);
    // Shrinking to one segment removes the disabled second one; adding it again must not bring
    // back the old disabled state.
    copies->setItems({"-"});
    copies->setItems({"-", "+"});
    EXPECT_TRUE(copies->isEnabledForSegmentAtIndex(1));
}

// Feeds whole touch sequences to one button and compares the events it sends, with its highlight
// at the moment of each event.
TEST_F(ScrollingTest, ATouchReportsDragsReleasesAndCancels) {
    auto button = std::make_shared<Button>(Rect::make(0, 0, 86, 64));
    button->setTitleForState("Email", ControlStateNormal);
    CallLog log;
    // Builds an action for a given label. The label pointer is copied into the returned action,
    // while the log is captured by reference and so must outlast the button's use in this test.
    auto note = [&](const char* what) {
        return [&log, what](Control& c) {
            // The highlight is read while the event is being sent, so the entry shows whether the
            // button changed its look before or after calling its actions.
            log.push_back(std::string(what) + (static_cast<Button&>(c).isHighlighted() ? " (lit)" : ""));
        };
    };
    button->addAction(ControlEventTouchDown, note("down"));
    button->addAction(ControlEventTouchDragExit, note("exit"));
    button->addAction(ControlEventTouchDragEnter, note("enter"));
    button->addAction(ControlEventTouchUpInside, note("up inside"));
    button->addAction(ControlEventTouchUpOutside, note("up outside"));
    button->addAction(ControlEventTouchCancel, note("cancel"));
    show(button);

    using S = TouchStep;
    struct Case {
        const char* name;
        std::vector<TouchStep> steps;
        InputResult result;
        CallLog calls;
    };
    // In "out and release" the second outside step adds no entry, since only crossing the edge
    // counts. The highlight goes on at down and enter, and is already off when exit, either
    // release or cancel is reported.
    const std::vector<Case> cases = {
        {"tap", {S::Down, S::Up}, InputResult::Done, {"down (lit)", "up inside"}},
        {"out and release",
         {S::Down, S::DragOutside, S::DragOutside, S::Up},
         InputResult::Done,
         {"down (lit)", "exit", "up outside"}},
        {"out and back",
         {S::Down, S::DragOutside, S::DragInside, S::Up},
         InputResult::Done,
         {"down (lit)", "exit", "enter (lit)", "up inside"}},
        {"cancelled", {S::Down, S::Cancel}, InputResult::Done, {"down (lit)", "cancel"}},
        {"release without a touch", {S::Up}, InputResult::NoEffect, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScreenInput::touch("Email", c.steps), c.result);
        EXPECT_EQ(takeLog(log), c.calls);
        // Whatever way a touch ends, the button must be neither lit nor tracking, or the next case
        // would start from a stale state.
        EXPECT_FALSE(button->isHighlighted());
        EXPECT_FALSE(button->isTracking());
    }
    button->setEnabled(false);
    EXPECT_EQ(ScreenInput::touch("Email", {S::Down, S::Up}), InputResult::NotInteractive);
    // The refused touch sent no event at all, not even the initial down.
    EXPECT_TRUE(log.empty());
}

// Taps two buttons at once, first as ordinary views and then with the second one marked as
// exclusive.
TEST_F(ScrollingTest, AnExclusiveTouchViewTakesTheOnlyTouch) {
    auto a = std::make_shared<Button>(Rect::make(0, 0, 50, 30));
    a->setTitleForState("Left", ControlStateNormal);
    auto b = std::make_shared<Button>(Rect::make(60, 0, 50, 30));
    b->setTitleForState("Right", ControlStateNormal);
    int left = 0;
    int right = 0;
    a->addAction(ControlEventTouchUpInside, [&](Control&) { ++left; });
    b->addAction(ControlEventTouchUpInside, [&](Control&) { ++right; });
    auto root = std::make_shared<View>(Rect::make(0, 0, 320, 100));
    root->addSubview(a);
    root->addSubview(b);
    show(root);
    EXPECT_EQ(ScreenInput::tapTogether("Left", "Right"), InputResult::Done);
    // Without exclusivity both touches count, so each button has been pressed once.
    EXPECT_EQ(left + right, 2);
    // From here on the right button cannot share input with a touch that is already on another
    // view.
    b->setExclusiveTouch(true);
    EXPECT_EQ(ScreenInput::tapTogether("Left", "Right"), InputResult::Done);
    // The left button gets its second press while the right one stays at one, so the exclusive
    // view loses the touch when another view was touched first. The combined tap still reports
    // Done.
    EXPECT_EQ(left, 2);
    EXPECT_EQ(right, 1);
}

TEST_F(ScrollingTest, BarTitleViewOpaqueBarsAndPatternBackgrounds) {
    auto screen = std::make_shared<ViewController>();
    screen->setTitle("Home");
    auto logo = std::make_shared<ImageView>();
    logo->setAccessibilityLabel("KV_Lumora_enterprise_logo_");
    // The title view is set next to an ordinary title; both are expected in the description, so
    // one does not suppress the other.
    screen->navigationItem().titleView = logo;
    auto nav = NavigationController::withRootViewController(screen);
    // Translucent is the default, so the description mentions the bar's state here only because
    // the next line turns it off.
    EXPECT_TRUE(nav->isNavigationBarTranslucent());
    nav->setNavigationBarTranslucent(false);
    app().keyWindow()->setRootViewController(nav);
    app().keyWindow()->setBackgroundPatternImage("bkg_full_");
    screen->view()->setBackgroundPatternImage("bkg_full_");
    const std::string shown = app().describeScreen();
    EXPECT_EQ(shown.find("NavigationBar \"Home\" title=<ImageView [KV_Lumora_enterprise_logo_]> (opaque)\n"),
              0u)
        << shown;
    EXPECT_NE(shown.find("View (pattern bkg_full_)"), std::string::npos) << shown;
    // The window and the screen's view carry patterns of their own. The view's is looked for in
    // the description, the window's is read back directly.
    EXPECT_EQ(app().keyWindow()->backgroundPatternImage(), std::optional<std::string>("bkg_full_"));
}

// Two sections; the second has a header view of the screen's own and a row
// with a switch as its accessory.
class Settings : public TableViewController {
public:
    // Owned by the controller and not by a cell, so the switch outlives any cell and a test can
    // see where it currently sits.
    std::shared_ptr<Switch> toggle = std::make_shared<Switch>();
    std::size_t numberOfSectionsInTableView(TableView&) override { return 2; }
    std::size_t tableViewNumberOfRowsInSection(TableView&, std::size_t) override { return 1; }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        // A new cell is made for every request, so the switch is handed over to the latest cell of
        // the second section.
        auto cell = std::make_shared<TableViewCell>();
        cell->textLabel().setText(ip.section == 0 ? "Contact support" : "Dropbox");
        if (ip.section == 1) {
            toggle->setFrame(Rect::make(0, 0, 51, 31));
            // The disclosure mark is set on purpose beside an accessory view, so the test can show
            // that the view takes its place.
            cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
            cell->setAccessoryView(toggle);
            // The row can still be selected, but it is not highlighted when that happens.
            cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        }
        return cell;
    }
    // Applies to both sections, so the first one keeps 30 points of space even though it supplies
    // no header view.
    std::optional<double> tableViewHeightForHeaderInSection(TableView&, std::size_t) override { return 30; }
    std::shared_ptr<View> tableViewViewForHeaderInSection(TableView&, std::size_t section) override {
        if (section != 1) return nullptr;
        auto header = std::make_shared<View>();
        header->setAccessibilityLabel("Linked accounts");
        return header;
    }
};

// Checks the vertical stacking of a table with all its decorations, then the place of an accessory
// view and the look of a selected row.
TEST_F(ScrollingTest, TableDecorationsAccessoryViewsAndSelectionStyle) {
    auto settings = std::make_shared<Settings>();
    auto table = settings->tableView();
    table->setFrame(Rect::make(0, 0, 320, 480));
    // One point wide on purpose: the table has to stretch it to its own 320 points while keeping
    // the height of 60.
    auto header = std::make_shared<View>(Rect::make(0, 0, 1, 60));
    auto footer = std::make_shared<View>(Rect::make(0, 0, 1, 20));
    table->setTableHeaderView(header);
    table->setTableFooterView(footer);
    app().keyWindow()->setRootViewController(settings);
    // Set again after the controller became the root, so the sums below rest on a table of 320 by
    // 480 whatever installing it did to the frame.
    table->setFrame(Rect::make(0, 0, 320, 480));
    table->reloadData();

    // Header 60, no header view for section 0 (30 of space), the row, then
    // section 1's own header view, its row, the footer.
    EXPECT_EQ(header->frame(), Rect::make(0, 0, 320, 60));
    auto first = table->cellForRowAtIndexPath({0, 0});
    auto second = table->cellForRowAtIndexPath({1, 0});
    // Both cells are used through their pointers below, so the test stops here if either is
    // missing.
    ASSERT_TRUE(first && second);
    // Table header 60 plus section space 30 puts the first row at 90.
    EXPECT_EQ(first->frame().minY(), 90);
    // Rows are 44 high, so the first ends at 134, and the 30 points of the next header bring the
    // second row to 164.
    EXPECT_EQ(second->frame().minY(), 164);
    // 164 + 44 = 208 is where the footer starts; its 20 points then give the content height of 228
    // on the next line.
    EXPECT_EQ(footer->frame(), Rect::make(0, 208, 320, 20));
    EXPECT_EQ(table->contentSize().height, 228);

    // The accessory view is positioned by the cell's layout, so this has to run before its frame
    // is checked.
    second->layoutIfNeeded();
    EXPECT_EQ(settings->toggle->superview(), second.get());
    // Centred in the row, (44 - 31) / 2 = 6.5, and 10 points from the right edge, 320 - 10 - 51 =
    // 259.
    EXPECT_EQ(settings->toggle->frame(), Rect::make(259, 6.5, 51, 31));
    EXPECT_EQ(ScreenInput::selectRow({1, 0}), InputResult::Done);
    const std::string shown = app().describeScreen();
    // The accessory view replaces the disclosure mark; the row is selected
    // but not highlighted.
    EXPECT_NE(shown.find("TableViewCell 1.0 (selected, unhighlighted)"), std::string::npos) << shown;
    EXPECT_NE(shown.find("View [Linked accounts]"), std::string::npos) << shown;
    second->setAccessoryView(nullptr);
    // Clearing the accessory detaches the switch from the cell; the switch itself lives on in the
    // controller.
    EXPECT_EQ(settings->toggle->superview(), nullptr);
}

TEST_F(ScrollingTest, ATextViewThatDetectsLinksOpensThemThroughTheApplication) {
    auto text = std::make_shared<TextView>(Rect::make(80, 45, 240, 100));
    // The text mixes the awkward cases: a full stop directly after one link, a comma after the
    // other, and a mail address that contains the same domain.
    text->setText("Read https://example.org/terms. Or see www.example.org, or mail x@example.org");
    text->setScrollEnabled(false);
    show(text);
    EXPECT_TRUE(text->detectedLinks().empty());
    // Detection is off by default, so the link text is there but cannot be tapped, and nothing is
    // opened.
    EXPECT_EQ(ScreenInput::tapLink("https://example.org/terms"), InputResult::NotFound);
    text->setDetectsLinks(true);
    // The full stop and the comma are left out of the links, the second is kept as written without
    // a scheme, and the mail address is not taken for a link.
    EXPECT_EQ(text->detectedLinks(),
              (std::vector<std::string>{"https://example.org/terms", "www.example.org"}));
    // "(fixed)" stands for the disabled scrolling and "(links)" for the detection that was just
    // switched on.
    EXPECT_NE(app().describeScreen().find("(fixed) (links)"), std::string::npos);
    EXPECT_EQ(ScreenInput::tapLink("www.example.org"), InputResult::Done);
    EXPECT_EQ(app().openedUrls(), std::vector<std::string>{"http://www.example.org"});
}

// Loads views from interface text, with names connecting the text to variables and actions in the
// program, and then checks that unusable property values are refused.
TEST_F(ScrollingTest, InterfaceFilesNameTheNewViewsAndTheirProperties) {
    InterfaceBindings bindings;
    std::shared_ptr<ScrollView> scroll;
    std::shared_ptr<PageControl> pages;
    std::shared_ptr<SegmentedControl> units;
    std::shared_ptr<TextView> text;
    // The binding is given the address of the variable and fills it during loading, so the
    // variables have to outlive the load.
    bindings.bindOutlet("scrollView", &scroll);
    bindings.bindOutlet("pageControl", &pages);
    bindings.bindOutlet("units", &units);
    bindings.bindOutlet("text", &text);
    int released = 0;
    // One action name serves three different events of the segmented control in the text below.
    bindings.bindAction("normal", [&](View&) { ++released; });
    auto loaded = InterfaceLoader::loadText(R"({"objects": [{"class": "View", "children": [
        {"class": "ScrollView", "outlet": "scrollView", "properties": {"pagingEnabled": true,
            "showsHorizontalScrollIndicator": false, "scrollsToTop": false, "contentSize": [640, 200], "exclusiveTouch": true}},
        {"class": "PageControl", "outlet": "pageControl", "properties": {"numberOfPages": 3, "hidesForSinglePage": true}},
        {"class": "SegmentedControl", "outlet": "units", "properties": {"segments": ["Kilometers", "Miles"], "selectedSegmentIndex": 1},
            "actions": {"touchUpOutside": "normal", "touchDragExit": "normal", "touchCancel": "normal"}},
        {"class": "TextView", "outlet": "text", "properties": {"scrollEnabled": false, "detectsLinks": true,
            "backgroundPatternImage": "bkg_full_"}}]}]})",
                                            bindings);
    // The error is only looked at when the assertion fails, which is when there is one to
    // describe.
    ASSERT_TRUE(loaded.ok()) << describeError(*loaded.error);
    EXPECT_TRUE(scroll->isPagingEnabled());
    EXPECT_FALSE(scroll->showsHorizontalScrollIndicator());
    EXPECT_FALSE(scroll->scrollsToTop());
    // The two-number array in the text becomes width and height, in that order.
    EXPECT_EQ(scroll->contentSize(), (Size{640, 200}));
    EXPECT_TRUE(scroll->isExclusiveTouch());
    EXPECT_EQ(pages->numberOfPages(), 3);
    EXPECT_TRUE(pages->hidesForSinglePage());
    EXPECT_EQ(units->items(), (std::vector<std::string>{"Kilometers", "Miles"}));
    EXPECT_EQ(units->selectedSegmentIndex(), 1);
    EXPECT_TRUE(units->hasActionsFor(ControlEventTouchUpOutside | ControlEventTouchDragExit |
                                     ControlEventTouchCancel));
    EXPECT_FALSE(text->isScrollEnabled());
    EXPECT_TRUE(text->detectsLinks());
    EXPECT_EQ(text->backgroundPatternImage(), std::optional<std::string>("bkg_full_"));

    // Each text breaks one rule: a size with a single number, segment titles that are not strings,
    // and a negative number of pages.
    for (const char* bad :
         {R"({"objects": [{"class": "ScrollView", "properties": {"contentSize": [1]}}]})",
          R"({"objects": [{"class": "SegmentedControl", "properties": {"segments": [1, 2]}}]})",
          R"({"objects": [{"class": "PageControl", "properties": {"numberOfPages": -1}}]})"}) {
        SCOPED_TRACE(bad);
        auto refused = InterfaceLoader::loadText(bad, InterfaceBindings{});
        // Asserted first, because the next line reads the error, which exists only when loading
        // was refused.
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error->code, static_cast<int>(InterfaceError::BadProperty));
    }
}

}  // namespace
