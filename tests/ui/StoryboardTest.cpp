// Storyboards: scenes, the initial navigation scene, static tables and the
// order in which segues run.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/MainBundle.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/Storyboard.h"
#include "Platform/UI/TableViewController.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/Window.h"
#include "tests/ui/UiTestFixture.h"

namespace {

using namespace platform;
using lumora::test::UiTest;

// Loads storyboards from a fixture folder and from inline text, shows their scenes in a real
// window and checks which calls a segue makes and in what order. The screens here write a line
// into one shared log whenever the platform calls them, and a test compares that log with an exact
// list after tapping, selecting or running a segue. The fixture registers the scene classes under
// the names the storyboards use, points the bundle at the fixtures and clears the log before a
// test body runs. From there a test loads a board, makes its initial navigation controller the
// window's root and drives it by touch or by code. The last tests feed in files that must be
// refused, or that load but fail once shown.
std::vector<std::string>& flowLog() {
    static std::vector<std::string> log;
    return log;
}

// The screen with the Accept and More buttons.
class FlowStart : public ViewController {
public:
    using ViewController::ViewController;
    // Static because the storyboard makes the screen itself, so a test sets the answer without
    // holding an instance. The value outlives a test, which is why SetUp puts it back to true.
    static inline bool allow = true;
    std::shared_ptr<Label> heading;

    // Logs the question before answering it, so a refusal still leaves its "should" line. A null
    // sender is written as "code", any other by its accessibility label: the Accept button gives
    // "should Accept from Accept".
    bool shouldPerformSegueWithIdentifier(const std::string& id, View* sender) override {
        flowLog().push_back("should " + id + " from " + (sender ? sender->accessibilityLabel() : "code"));
        return allow;
    }
    // Only declared here: the body casts to FlowDetail, which must be a complete type by then, so
    // it is defined below that class.
    void prepareForSegue(StoryboardSegue& segue, View*) override;

protected:
    // Hands over the address of the member, so the loader can fill heading when the scene's
    // interface is read. The string must match the outlet name in that interface.
    void bindInterface(InterfaceBindings& b) override { b.bindOutlet("heading", &heading); }
};

class FlowDetail : public ViewController {
public:
    // The constructor logs so that a test can tell when, and whether, a segue made its
    // destination.
    FlowDetail() { flowLog().push_back("detail made"); }
    // Read once, in viewDidLoad. Whoever sets it has to do so before the view loads, which makes
    // it a probe for how early prepareForSegue runs.
    bool showBackButton = false;

protected:
    void viewDidLoad() override {
        flowLog().push_back(std::string("detail load back=") + (showBackButton ? "yes" : "no"));
    }
    void viewDidAppear(bool) override { flowLog().push_back("detail appeared"); }
};

// The suffix needs two things: the destination is a FlowDetail and its view has not loaded. For
// Accept, which leads to a FlowChoice, the cast gives null and the line is plain "prepare Accept";
// for More it is "prepare More (not loaded)".
void FlowStart::prepareForSegue(StoryboardSegue& segue, View*) {
    auto detail = std::dynamic_pointer_cast<FlowDetail>(segue.destinationViewController());
    flowLog().push_back("prepare " + segue.identifier() +
                        (detail && !detail->isViewLoaded() ? " (not loaded)" : ""));
}

// The static table: its cells come from the storyboard, bound to its outlet.
class FlowChoice : public TableViewController {
public:
    // Filled from an outlet on a static cell's content, not from an interface file of the scene's
    // own.
    std::shared_ptr<TextView> enterpriseText;

    bool shouldPerformSegueWithIdentifier(const std::string& id, View* sender) override {
        flowLog().push_back("should " + id + " from " + (sender ? sender->accessibilityLabel() : "code"));
        return true;
    }
    void prepareForSegue(StoryboardSegue& segue, View*) override {
        // Only PushKVAC turns the back button on, so a FlowDetail reached by another segue logs
        // "back=no". The cast keeps a destination of another class untouched.
        if (segue.identifier() == "PushKVAC") {
            if (auto d = std::dynamic_pointer_cast<FlowDetail>(segue.destinationViewController()))
                d->showBackButton = true;
        }
        flowLog().push_back("prepare " + segue.identifier());
    }
    // Writes the row as section.row, so the first row of the second section reads "did select
    // 1.0". The log line comes before the deselection and so records the call itself.
    void tableViewDidSelectRowAtIndexPath(TableView& table, const IndexPath& ip) override {
        flowLog().push_back("did select " + std::to_string(ip.section) + "." + std::to_string(ip.row));
        table.deselectRowAtIndexPath(ip, true);
    }

protected:
    void bindInterface(InterfaceBindings& b) override { b.bindOutlet("enterpriseText", &enterpriseText); }
};

class StoryboardTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // A function-local static is initialised once per process, so the lambda registers the
        // classes before the first test and is skipped for the later ones in the same run. Those
        // later tests rely on the registrations staying in place.
        static bool registered = [] {
            // The factory passes its string on to the constructor FlowStart inherits from
            // ViewController. The other two factories ignore theirs, since those classes are built
            // without arguments.
            Storyboard::registerSceneClass(
                "FlowStart", [](const std::string& i) { return std::make_shared<FlowStart>(i); });
            Storyboard::registerSceneClass("FlowChoice",
                                           [](const std::string&) { return std::make_shared<FlowChoice>(); });
            Storyboard::registerSceneClass("FlowDetail",
                                           [](const std::string&) { return std::make_shared<FlowDetail>(); });
            return true;
        }();
        (void)registered;
        // Has to precede load(), which finds "Flow" by name in this folder. The setting belongs to
        // the process and not to the fixture, so TearDown takes it back.
        MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_UI_FIXTURES));
        // The log is a single static shared by the whole process; without this, lines left by an
        // earlier test would show up in the first take().
        flowLog().clear();
        FlowStart::allow = true;
    }
    void TearDown() override {
        MainBundle::setResourcesFolder(std::nullopt);
        UiTest::TearDown();
    }
    std::shared_ptr<Storyboard> load() {
        auto loaded = Storyboard::loadNamed("Flow");
        // EXPECT and not ASSERT, because ASSERT can only return from a void function. A failed
        // load is therefore recorded and a null board still returned. The error is dereferenced
        // only when there is one.
        EXPECT_TRUE(loaded.ok()) << (loaded.error ? describeError(*loaded.error) : "");
        return loaded.storyboard;
    }
    // The initial navigation shown as the window's root.
    std::shared_ptr<NavigationController> show(const std::shared_ptr<Storyboard>& board) {
        auto nav = std::dynamic_pointer_cast<NavigationController>(board->instantiateInitialViewController());
        EXPECT_NE(nav, nullptr);
        app().keyWindow()->setRootViewController(nav);
        return nav;
    }
    // Returns the lines gathered so far and empties the log, so the next comparison sees only what
    // happened since. Tests also call it with the result dropped, just to start from nothing.
    std::vector<std::string> take() { return lumora::test::takeLog(flowLog()); }
};

TEST_F(StoryboardTest, InitialSceneIsANavigationWithItsRootAndScenesAreNewEachTime) {
    auto board = load();
    ASSERT_TRUE(board);
    auto nav = show(board);
    ASSERT_EQ(nav->viewControllers().size(), 1u);
    auto start = std::dynamic_pointer_cast<FlowStart>(nav->topViewController());
    ASSERT_NE(start, nullptr);
    // Compares pointers: the screen refers back to the very board that made it, which is what lets
    // it find its segues later.
    EXPECT_EQ(start->storyboard(), board);
    EXPECT_EQ(start->storyboardIdentifier(), "Start");
    ASSERT_NE(start->heading, nullptr);  // the scene's interface file is bound
    EXPECT_EQ(start->heading->text(), "Terms");

    // The same identifier asked for twice must give two objects. A cached scene would carry state
    // from one showing to the next.
    auto a = board->instantiateViewControllerWithIdentifier("Detail");
    auto b = board->instantiateViewControllerWithIdentifier("Detail");
    EXPECT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(board->instantiateViewControllerWithIdentifier("detail"), nullptr);  // identifiers are exact
    EXPECT_EQ(board->instantiateViewControllerWithIdentifier(""), nullptr);
}

TEST_F(StoryboardTest, AButtonRunsItsSegueInThePlatformsOrder) {
    auto nav = show(load());
    // Drops whatever showing the navigation logged, so the next list holds the tap's lines alone.
    take();
    EXPECT_EQ(ScreenInput::tapTag(12), InputResult::Done);
    // The destination of a push is a static table scene, not a FlowDetail.
    EXPECT_EQ(take(), (std::vector<std::string>{"should Accept from Accept", "prepare Accept"}));
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_NE(std::dynamic_pointer_cast<FlowChoice>(nav->topViewController()), nullptr);

    // A refused segue makes nothing.
    nav->popViewControllerAnimated(false);
    FlowStart::allow = false;
    take();
    EXPECT_EQ(ScreenInput::tap("More"), InputResult::Done);
    // Just the question, with no "detail made" after it: the answer is taken before the
    // destination is constructed.
    EXPECT_EQ(take(), (std::vector<std::string>{"should More from More"}));
    EXPECT_EQ(nav->presentedViewController(), nullptr);

    // Allowed: made, prepared before its view loads, then presented.
    FlowStart::allow = true;
    EXPECT_EQ(ScreenInput::tap("More"), InputResult::Done);
    // The order is the point of the list. Preparing sits between construction and loading, the
    // window in which a screen can still be configured. "back=no" is the default, since
    // FlowStart's prepare leaves the flag alone.
    EXPECT_EQ(take(),
              (std::vector<std::string>{"should More from More", "detail made", "prepare More (not loaded)",
                                        "detail load back=no", "detail appeared"}));
    auto detail = app().topViewController();
    ASSERT_NE(std::dynamic_pointer_cast<FlowDetail>(detail), nullptr);
    // Asked by the stack's screen, presented by the stack, the context of
    // its layer: the stack shows it.
    EXPECT_EQ(nav->topViewController()->presentedViewController(), detail);
    EXPECT_EQ(detail->presentingViewController(), nav);
    EXPECT_EQ(nav->visibleViewController(), detail);
    EXPECT_EQ(detail->modalPresentationStyle(), ModalPresentationStyle::FormSheet);
    // On a phone a form sheet covers the window.
    EXPECT_EQ(detail->view()->frame(), app().keyWindow()->bounds());
}

TEST_F(StoryboardTest, AFormSheetIsCentred540By620OnATablet) {
    // Set before the storyboard is shown, so the sheet is laid out for the tablet's window from
    // the start.
    app().setDeviceProfile(*DeviceState::profileNamed("tablet"));
    auto nav = show(load());
    ASSERT_EQ(ScreenInput::tapTag(13), InputResult::Done);
    auto detail = app().topViewController();
    ASSERT_NE(detail, nullptr);
    // Centred in a 768 by 1024 window: (768 - 540) / 2 = 114 from the left and (1024 - 620) / 2 =
    // 202 from the top.
    EXPECT_EQ(detail->view()->frame(), Rect::make(114, 202, 540, 620));
    // Turned, it stays centred in the landscape window.
    EXPECT_TRUE(app().rotateToDeviceOrientation(DeviceOrientation::LandscapeLeft));
    // With the sides swapped to 1024 by 768 the size stays and only the origin moves: (1024 - 540)
    // / 2 = 242 and (768 - 620) / 2 = 74.
    EXPECT_EQ(detail->view()->frame(), Rect::make(242, 74, 540, 620));
}

TEST_F(StoryboardTest, StaticTableCellsAreBoundAndRowsStartTheirSegues) {
    auto nav = show(load());
    ASSERT_EQ(ScreenInput::tapTag(12), InputResult::Done);
    auto choice = std::dynamic_pointer_cast<FlowChoice>(nav->topViewController());
    ASSERT_NE(choice, nullptr);
    // ASSERT because the next line dereferences it; the outlet is bound only if the static cells
    // were built and matched to this controller.
    ASSERT_NE(choice->enterpriseText, nullptr);
    EXPECT_EQ(choice->enterpriseText->text(), "Print at work");
    auto table = choice->tableView();
    EXPECT_EQ(table->style(), TableViewStyle::Grouped);
    ASSERT_EQ(table->numberOfSections(), 2u);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1u);
    EXPECT_EQ(table->numberOfRowsInSection(1), 2u);
    // The quotes are part of what is searched for, so a longer text that merely contains the word
    // does not count as a match.
    EXPECT_NE(app().describeScreen().find("\"Enterprise\""), std::string::npos);

    // A row without a segue is only selected.
    take();
    EXPECT_EQ(ScreenInput::tap("Enable enterprise"), InputResult::Done);
    // No "should" and no "prepare" line: without a segue the tap goes straight to the delegate,
    // and the stack keeps its two screens.
    EXPECT_EQ(take(), (std::vector<std::string>{"did select 0.0"}));
    EXPECT_EQ(nav->viewControllers().size(), 2u);

    // By reuse identifier: the segue runs before the delegate hears of the
    // row, and prepare reaches the destination before it loads.
    EXPECT_EQ(ScreenInput::selectRow(IndexPath{1, 0}), InputResult::Done);
    // "back=yes" is the proof that prepare ran first: the flag it set was already there when
    // viewDidLoad read it. "did select" comes last, after the new screen has appeared.
    EXPECT_EQ(take(), (std::vector<std::string>{"should PushKVAC from Enable access control", "detail made",
                                                "prepare PushKVAC", "detail load back=yes", "detail appeared",
                                                "did select 1.0"}));
    ASSERT_EQ(nav->viewControllers().size(), 3u);
    // Back to the table, leaving two screens, so the push below can be checked by the count
    // returning to three.
    nav->popViewControllerAnimated(false);

    // By index path.
    EXPECT_EQ(ScreenInput::tap("Details"), InputResult::Done);
    auto log = take();
    // front() on an empty vector is undefined, so an empty log has to stop the test here.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "should ShowDetail from Details");
    EXPECT_EQ(nav->viewControllers().size(), 3u);
}

TEST_F(StoryboardTest, ASegueRunFromCodeIsNotAskedFirst) {
    auto nav = show(load());
    // Set to refuse on purpose: if the code path asked, the segue would be stopped and the push
    // below would not happen.
    FlowStart::allow = false;
    take();
    EXPECT_TRUE(nav->topViewController()->performSegueWithIdentifier("Accept"));
    // Only the preparation is logged. The same segue started by its button logs a "should" line
    // before it.
    EXPECT_EQ(take(), (std::vector<std::string>{"prepare Accept"}));
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    // The top screen is now the pushed FlowChoice, so this asks a storyboard scene for a segue it
    // does not have. The answer is false, not a failure of the program.
    EXPECT_FALSE(nav->topViewController()->performSegueWithIdentifier("Nope"));
    auto plain = std::make_shared<ViewController>();
    EXPECT_FALSE(plain->performSegueWithIdentifier("Accept"));  // not made by a storyboard
}

TEST_F(StoryboardTest, StrictFilesAreRefusedWithTheirReason) {
    // One valid scene, reused where the scene itself is not at issue, so that a case is refused
    // for the reason it names.
    const std::string detail = R"({"identifier": "D", "class": "FlowDetail"})";
    struct Case {
        const char* name;
        std::string text;
        StoryboardError error;
    };
    // Malformed covers text that breaks the format, BadReference a name that leads nowhere usable.
    // A navigation scene whose root is itself counts as the latter although the name exists. Two
    // segues both called "s" are a Duplicate even though one is a push and the other modal.
    const std::vector<Case> cases = {
        {"not JSON", "{", StoryboardError::Malformed},
        {"unknown top key", R"({"initialScene": "D", "scenes": [)" + detail + R"(], "extra": 1})",
         StoryboardError::Malformed},
        {"no scenes", R"({"initialScene": "D", "scenes": []})", StoryboardError::Malformed},
        {"unknown scene key",
         R"({"initialScene": "D", "scenes": [{"identifier": "D", "class": "FlowDetail", "nib": "x"}]})",
         StoryboardError::Malformed},
        {"unknown class", R"({"initialScene": "D", "scenes": [{"identifier": "D", "class": "Nobody"}]})",
         StoryboardError::UnknownClass},
        {"initial scene missing", R"({"initialScene": "X", "scenes": [)" + detail + "]}",
         StoryboardError::BadReference},
        {"root missing",
         R"({"initialScene": "N", "scenes": [{"identifier": "N", "class": "NavigationController", "root": "X"}]})",
         StoryboardError::BadReference},
        {"root is itself",
         R"({"initialScene": "N", "scenes": [{"identifier": "N", "class": "NavigationController", "root": "N"}]})",
         StoryboardError::BadReference},
        {"segue to nowhere",
         R"({"initialScene": "D", "scenes": [{"identifier": "D", "class": "FlowDetail", "segues": [{"identifier": "s", "kind": "push", "destination": "X"}]}]})",
         StoryboardError::BadReference},
        {"unknown segue kind",
         R"({"initialScene": "D", "scenes": [{"identifier": "D", "class": "FlowDetail", "segues": [{"identifier": "s", "kind": "popover", "destination": "D"}]}]})",
         StoryboardError::Malformed},
        {"push with a presentation",
         R"({"initialScene": "D", "scenes": [{"identifier": "D", "class": "FlowDetail", "segues": [{"identifier": "s", "kind": "push", "presentation": "formSheet", "destination": "D"}]}]})",
         StoryboardError::Malformed},
        {"trigger naming two things",
         R"({"initialScene": "D", "scenes": [{"identifier": "D", "class": "FlowDetail", "segues": [{"identifier": "s", "kind": "push", "destination": "D", "trigger": {"tag": 1, "cell": [0, 0]}}]}]})",
         StoryboardError::Malformed},
        {"two scenes one name", R"({"initialScene": "D", "scenes": [)" + detail + "," + detail + "]}",
         StoryboardError::Duplicate},
        {"two segues one name",
         R"({"initialScene": "D", "scenes": [{"identifier": "D", "class": "FlowDetail", "segues": [{"identifier": "s", "kind": "push", "destination": "D"}, {"identifier": "s", "kind": "modal", "destination": "D"}]}]})",
         StoryboardError::Duplicate},
        {"static table with an interface",
         R"({"initialScene": "D", "scenes": [{"identifier": "D", "class": "TableViewController", "interface": "X", "staticTable": {"sections": [{"cells": [{"class": "TableViewCell"}]}]}}]})",
         StoryboardError::Malformed},
    };
    for (const auto& c : cases) {
        // Adds the case's name to a failure message; without it all rows would fail at the same
        // place with nothing to tell them apart.
        SCOPED_TRACE(c.name);
        auto loaded = Storyboard::loadText(c.text);
        // Must hold before the error is dereferenced below. A failure here ends the whole test, so
        // later cases are not tried.
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.storyboard, nullptr);
        EXPECT_EQ(loaded.error->domain, "Storyboard");
        EXPECT_EQ(loaded.error->code, static_cast<int>(c.error));
    }
    // A name is not a path: stepping up, naming a subfolder, an empty name and a name with no file
    // all give the same NotFound.
    for (const char* name : {"../Flow", "Storyboards/Flow", "", "Missing"}) {
        SCOPED_TRACE(name);
        auto loaded = Storyboard::loadNamed(name);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error->code, static_cast<int>(StoryboardError::NotFound));
    }
}

TEST_F(StoryboardTest, AStaticCellThatBreaksTheOutletRulesLeavesAnEmptyTableAndTheError) {
    // The cell's outlet names something FlowChoice does not offer.
    auto loaded =
        Storyboard::loadText(R"({"initialScene": "C", "scenes": [{"identifier": "C", "class": "FlowChoice",
        "staticTable": {"sections": [{"cells": [{"class": "TableViewCell", "outlet": "nothing"}]}]}}]})");
    // The load succeeds, since the file is well formed and its class is known. Whether the outlet
    // exists depends on the controller, so it comes out only when the scene's interface is built.
    ASSERT_TRUE(loaded.ok());
    auto choice =
        std::dynamic_pointer_cast<FlowChoice>(loaded.storyboard->instantiateInitialViewController());
    ASSERT_NE(choice, nullptr);
    app().keyWindow()->setRootViewController(choice);
    ASSERT_TRUE(choice->interfaceError());
    EXPECT_EQ(choice->interfaceError()->domain, "InterfaceLoader");
    EXPECT_EQ(choice->enterpriseText, nullptr);
    // The file lists one cell, yet none is shown: a broken outlet drops the static rows instead of
    // leaving a half-bound table.
    EXPECT_EQ(choice->tableView()->numberOfRowsInSection(0), 0u);
}

}  // namespace
