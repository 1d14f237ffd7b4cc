// Layout that holds without the screens' help: autoresizing masks, when a
// screen lays out, and the top inset it lays out under.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/Autoresizing.h"
#include "Platform/UI/InterfaceLoader.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/SplitViewController.h"
#include "Platform/UI/Window.h"
#include "tests/ui/UiTestFixture.h"

namespace {

using namespace platform;
using lumora::test::CallLog;
using lumora::test::UiTest;

// Logs its appearance and layout callbacks and keeps what each laying out
// saw: the view's size and the top inset.
class Laying : public ViewController {
public:
    // The parameter has been moved from by the time the body runs, so the title is taken from the
    // member. The log is held by reference and belongs to the test, which must keep it for as long
    // as the screen can still call back.
    Laying(std::string name, CallLog& log) : name_(std::move(name)), log_(log) { setTitle(name_); }
    int layouts = 0;
    // Starts at a value no inset has, so a screen that was not laid out cannot pass for one laid
    // out with an inset of 0, which some placements expect.
    double seenTop = -1;
    Size seenSize;

protected:
    void viewWillAppear(bool) override { log_.push_back(name_ + " willAppear"); }
    void viewDidAppear(bool) override { log_.push_back(name_ + " didAppear"); }
    // Takes a snapshot as a laying out begins. Tests compare it with the live inset later: if the
    // two differ, the inset changed and no laying out followed.
    void viewWillLayoutSubviews() override {
        ++layouts;
        seenTop = topLayoutGuideLength();
        seenSize = view()->bounds().size;
        log_.push_back(name_ + " willLayout");
    }
    void viewDidLayoutSubviews() override { log_.push_back(name_ + " didLayout"); }

private:
    std::string name_;
    CallLog& log_;
};

class LayoutTest : public UiTest {
protected:
    std::shared_ptr<Laying> screen(const std::string& name) { return std::make_shared<Laying>(name, log); }
    // Hands back the entries so far and empties the log, so the next call returns what happened in
    // between.
    CallLog take() { return lumora::test::takeLog(log); }
    CallLog log;
};

TEST_F(LayoutTest, AutoresizingSharesTheChangeAmongTheFlexibleParts) {
    // A 20x20 view 20 points from the top left of a 100x100 superview (60
    // points of margin on the far sides), which grows to 140x140 or shrinks
    // to 60x60; each axis follows its own bits.
    struct Case {
        const char* name;
        std::uint32_t mask;
        Size to;
        Rect frame;
    };
    const std::uint32_t left = ViewAutoresizingFlexibleLeftMargin, width = ViewAutoresizingFlexibleWidth,
                        right = ViewAutoresizingFlexibleRightMargin, top = ViewAutoresizingFlexibleTopMargin,
                        height = ViewAutoresizingFlexibleHeight,
                        bottom = ViewAutoresizingFlexibleBottomMargin;
    const Size grown{140, 140};
    // The change is split by the size each flexible part had. Growing by 40 with left margin and
    // width free, 20:20, gives 20 to both: x 40, width 40. All across, 20:20:60, gives 8, 8 and
    // 24: x 28, width 28. Shrinking by 40 with both margins free, 20:60, takes 10 from the left: x
    // 10. Width alone would come to 20 - 40 and stops at 0.
    const Case cases[] = {
        {"none: pinned to the top left", ViewAutoresizingNone, grown, Rect::make(20, 20, 20, 20)},
        {"left margin: pinned to the right", left, grown, Rect::make(60, 20, 20, 20)},
        {"width", width, grown, Rect::make(20, 20, 60, 20)},
        {"right margin: as pinned to the left", right, grown, Rect::make(20, 20, 20, 20)},
        {"top margin: pinned to the bottom", top, grown, Rect::make(20, 60, 20, 20)},
        {"height", height, grown, Rect::make(20, 20, 20, 60)},
        {"bottom margin", bottom, grown, Rect::make(20, 20, 20, 20)},
        // Two or three parts share in proportion: 20:20, 20:60, 20:20:60.
        {"left margin and width", left | width, grown, Rect::make(40, 20, 40, 20)},
        {"both margins", left | right, grown, Rect::make(30, 20, 20, 20)},
        {"width and right margin", width | right, grown, Rect::make(20, 20, 30, 20)},
        {"all across", left | width | right, grown, Rect::make(28, 20, 28, 20)},
        {"all down", top | height | bottom, grown, Rect::make(20, 28, 20, 28)},
        {"width and height", width | height, grown, Rect::make(20, 20, 60, 60)},
        {"margins on both axes", left | right | top | bottom, grown, Rect::make(30, 30, 20, 20)},
        {"shrinking margins", left | right, Size{60, 60}, Rect::make(10, 20, 20, 20)},
        {"shrinking below nothing", width, Size{60, 60}, Rect::make(20, 20, 0, 20)},
        {"the other axis unchanged", width | height, Size{140, 100}, Rect::make(20, 20, 60, 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = std::make_shared<View>(Rect::make(0, 0, 100, 100));
        auto child = std::make_shared<View>(Rect::make(20, 20, 20, 20));
        child->setAutoresizingMask(c.mask);
        parent->addSubview(child);
        // The superview also moves to 5, 5, which must leave the child alone: what counts is the
        // change of size. The line after next does the same sum from the two sizes, without views,
        // and has to agree.
        parent->setFrame(Rect{{5, 5}, c.to});
        EXPECT_EQ(child->frame(), c.frame);
        EXPECT_EQ(autoresizedFrame(Rect::make(20, 20, 20, 20), c.mask, {100, 100}, c.to), c.frame);
    }
    // Flexible parts that measured nothing share equally.
    EXPECT_EQ(autoresizedFrame(Rect::make(100, 0, 0, 10), width | right, {100, 10}, {140, 10}),
              Rect::make(100, 0, 20, 10));
}

TEST_F(LayoutTest, AutoresizingCascadesOnlyWhereSuperviewsAllowIt) {
    auto parent = std::make_shared<View>(Rect::make(0, 0, 100, 100));
    auto child = std::make_shared<View>(Rect::make(0, 0, 100, 50));
    auto grandchild = std::make_shared<View>(Rect::make(10, 10, 80, 30));
    child->setAutoresizingMask(ViewAutoresizingFlexibleWidth);
    grandchild->setAutoresizingMask(ViewAutoresizingFlexibleWidth);
    child->addSubview(grandchild);
    parent->addSubview(child);
    EXPECT_TRUE(parent->autoresizesSubviews());

    parent->setFrame(Rect::make(0, 0, 200, 100));
    // Width is the only flexible part on both levels, so the margins stay: the child goes from 100
    // to 200 and the grandchild, with 10 on either side, from 80 to 180. One call on the top
    // superview reaches both.
    EXPECT_EQ(child->frame(), Rect::make(0, 0, 200, 50));
    EXPECT_EQ(grandchild->frame(), Rect::make(10, 10, 180, 30));
    EXPECT_TRUE(child->needsLayout());

    // A moved superview moves nothing inside it.
    parent->setFrame(Rect::make(30, 30, 200, 100));
    EXPECT_EQ(child->frame(), Rect::make(0, 0, 200, 50));

    // The switch governs a view's subviews, not the view itself: the child still follows its
    // superview to 300, while the grandchild stays at 180.
    child->setAutoresizesSubviews(false);
    parent->setFrame(Rect::make(0, 0, 300, 100));
    EXPECT_EQ(child->frame(), Rect::make(0, 0, 300, 50));
    EXPECT_EQ(grandchild->frame(), Rect::make(10, 10, 180, 30)) << "its superview keeps it";
}

TEST_F(LayoutTest, InterfaceFilesGiveAnyViewAMask) {
    InterfaceBindings none;
    auto loaded = InterfaceLoader::loadText(R"({"objects": [{"class": "View", "frame": [0, 0, 320, 480],
        "children": [{"class": "Label", "frame": [20, 400, 280, 40],
                      "properties": {"autoresizingMask": ["flexibleWidth", "flexibleTopMargin"]}},
                     {"class": "View", "frame": [0, 0, 10, 10], "properties": {"autoresizingMask": []}}]}]})",
                                            none);
    ASSERT_TRUE(loaded.ok()) << loaded.error->description;
    auto root = loaded.objects.front();
    const auto& label = root->subviews().at(0);
    EXPECT_EQ(label->autoresizingMask(), ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleTopMargin);
    EXPECT_EQ(label->frame(), Rect::make(20, 400, 280, 40)) << "the file's frame, not stretched from nothing";
    EXPECT_EQ(root->subviews().at(1)->autoresizingMask(), ViewAutoresizingNone);
    // The width grows by 160, from 280 to 440. The height shrinks by 160 and the flexible top
    // margin takes all of it, from 400 to 240, so 40 points remain below the label: 480 - 400 - 40
    // before, 320 - 240 - 40 now.
    root->setFrame(Rect::make(0, 0, 480, 320));
    EXPECT_EQ(label->frame(), Rect::make(20, 240, 440, 40))
        << "keeps to the bottom, as wide as the view less 40";

    // An unknown name beside a known one, a bare string instead of a list, and a list holding a
    // number. The first shows that a good name does not save the rest of the mask.
    for (const char* bad : {R"(["flexibleWidth", "stretchy"])", R"("flexibleWidth")", R"([1])"}) {
        SCOPED_TRACE(bad);
        auto broken = InterfaceLoader::loadText(
            std::string(R"({"objects": [{"class": "View", "properties": {"autoresizingMask": )") + bad +
                "}}]}",
            none);
        ASSERT_FALSE(broken.ok());
        EXPECT_EQ(broken.error->code, static_cast<int>(InterfaceError::BadProperty));
    }
}

TEST_F(LayoutTest, AScreenLaysOutOnceAsItAppearsAndNotAgainWhileNothingChanges) {
    app().setDeviceProfile(*DeviceState::profileNamed("phone480"));
    auto root = screen("root");
    app().keyWindow()->setRootViewController(root);
    // Setting the root runs the whole appearance before it returns, so the log is complete here.
    // The laying out falls between the two callbacks, which gives a screen its size and inset
    // before viewDidAppear.
    EXPECT_EQ(take(), (CallLog{"root willAppear", "root willLayout", "root didLayout", "root didAppear"}));
    EXPECT_EQ(root->seenSize, (Size{320, 480}));
    EXPECT_EQ(root->seenTop, 20);

    // Five calls that could cause a laying out but change nothing: describing the screen, two
    // requests with nothing pending, showing a status bar that is already shown, and setting the
    // frame the view has.
    app().describeScreen();
    root->layoutViewIfNeeded();
    app().keyWindow()->layoutIfNeeded();
    app().setStatusBarHidden(false);
    root->view()->setFrame(root->view()->frame());
    EXPECT_TRUE(take().empty());

    // A screen set aside lets its view go: the view no longer lays it out.
    auto old = root->view();
    // The local pointer keeps the former view alive past this line, so the test can resize it and
    // show that the screen no longer hears of it.
    root->setView(std::make_shared<View>(Rect::make(0, 0, 320, 480)));
    old->setFrame(Rect::make(0, 0, 10, 10));
    old->layoutIfNeeded();
    EXPECT_TRUE(take().empty());
}

TEST_F(LayoutTest, AScreenOnScreenLaysOutAgainWhenItsSizeOrInsetChanges) {
    app().setDeviceProfile(*DeviceState::profileNamed("tablet"));
    auto top = screen("top");
    auto nav = NavigationController::withRootViewController(top);
    app().keyWindow()->setRootViewController(nav);
    auto inner = std::make_shared<View>(Rect::make(0, 100, 50, 50));
    top->view()->addSubview(inner);
    // Settles anything adding the subview left pending, so that the first step's count is its own.
    top->layoutViewIfNeeded();
    struct Step {
        const char* name;
        std::function<void()> change;
        bool laysOut;
        Size size;
        double inset;
    };
    // Steps run in order and build on one another, so moving or removing one changes where the
    // later ones start. The inset is the status bar's 20 plus the navigation bar's 44: 64 with
    // both, 20 without the navigation bar, 0 without either. Size and inset are given for steps
    // that lay nothing out as well, where they must stay as they were.
    const Step steps[] = {
        {"rotation", [] { ScreenInput::rotate(DeviceOrientation::LandscapeLeft); }, true, {1024, 768}, 64},
        {"the same orientation",
         [] { ScreenInput::rotate(DeviceOrientation::LandscapeLeft); },
         false,
         {1024, 768},
         64},
        {"the bar hidden", [&] { nav->setNavigationBarHidden(true); }, true, {1024, 768}, 20},
        {"the bar hidden again", [&] { nav->setNavigationBarHidden(true); }, false, {1024, 768}, 20},
        {"the status bar hidden", [&] { app().setStatusBarHidden(true); }, true, {1024, 768}, 0},
        {"the status bar shown", [&] { app().setStatusBarHidden(false); }, true, {1024, 768}, 20},
        {"the bar shown", [&] { nav->setNavigationBarHidden(false); }, true, {1024, 768}, 64},
        {"a new frame from its container",
         [&] { nav->view()->setFrame(Rect::make(0, 0, 1024, 700)); },
         true,
         {1024, 700},
         64},
        {"a subview moved", [&] { inner->setFrame(Rect::make(10, 100, 50, 50)); }, false, {1024, 700}, 64},
        {"rotation back", [] { ScreenInput::rotate(DeviceOrientation::Portrait); }, true, {768, 1024}, 64},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const int before = top->layouts;
        step.change();
        // At once: no drawing or description has to come first.
        EXPECT_EQ(top->layouts, before + (step.laysOut ? 1 : 0));
        EXPECT_EQ(top->seenSize, step.size);
        EXPECT_EQ(top->seenTop, step.inset);
        EXPECT_EQ(top->topLayoutGuideLength(), step.inset);
        // Describing the screen runs a layout pass; if the step had left another laying out
        // pending, the count would go up here.
        app().describeScreen();
        EXPECT_EQ(top->layouts, before + (step.laysOut ? 1 : 0)) << "and once only";
    }
    // A subview that changed size lays the screen out at the next pass.
    inner->setFrame(Rect::make(10, 100, 60, 60));
    // Counted after the resize, so the laying out expected below must come from the pass. Had the
    // resize caused it at once, the count would not rise any more.
    const int before = top->layouts;
    app().describeScreen();
    EXPECT_EQ(top->layouts, before + 1);
}

TEST_F(LayoutTest, AStackPutsItsScreensInPlaceBeforeTheyAppear) {
    auto root = screen("root");
    auto nav = NavigationController::withRootViewController(root);
    app().keyWindow()->setRootViewController(nav);
    take();
    const int rootLayouts = root->layouts;

    auto pushed = screen("pushed");
    nav->pushViewController(pushed, true);
    // The push is animated, yet its callbacks are done when it returns, so the log can be read at
    // once. No entry tells of the root going away, because these screens do not log disappearing.
    EXPECT_EQ(take(),
              (CallLog{"pushed willAppear", "pushed willLayout", "pushed didLayout", "pushed didAppear"}));
    EXPECT_EQ(pushed->layouts, 1);
    EXPECT_EQ(pushed->seenTop, 64) << "its first laying out is already under the bars";

    // Back: nothing changed for the root, which keeps its layout.
    nav->popViewControllerAnimated(true);
    EXPECT_EQ(take(), (CallLog{"root willAppear", "root didAppear"}));
    EXPECT_EQ(root->layouts, rootLayouts);
    EXPECT_EQ(root->seenTop, 64);

    // Its inset changed while it was away: it lays out on the way back.
    nav->pushViewController(pushed, false);
    // Hides the bar while the pushed screen is on top. That one lays out at once; the root, off
    // screen, still has the layout made for 64 until the pop brings it back under 20.
    nav->setNavigationBarHidden(true);
    nav->popViewControllerAnimated(false);
    EXPECT_EQ(root->layouts, rootLayouts + 1);
    EXPECT_EQ(root->seenTop, 20);
    // The pushed screen came back to the place it had: only the bar made it
    // lay out again.
    EXPECT_EQ(take(),
              (CallLog{"pushed willAppear", "pushed didAppear", "pushed willLayout", "pushed didLayout",
                       "root willAppear", "root willLayout", "root didLayout", "root didAppear"}));
}

TEST_F(LayoutTest, RotationLaysOutTheScreensASheetCovers) {
    app().setDeviceProfile(*DeviceState::profileNamed("tablet"));
    auto below = screen("below");
    app().keyWindow()->setRootViewController(NavigationController::withRootViewController(below));
    auto inSheet = screen("sheet");
    auto sheet = NavigationController::withRootViewController(inSheet);
    sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    below->presentViewController(sheet, false);
    // The sheet's stack has a navigation bar but lies clear of the status bar, so its screen sees
    // 44 and not 64.
    EXPECT_EQ(inSheet->seenSize, (Size{540, 620}));
    EXPECT_EQ(inSheet->seenTop, 44);
    take();
    const int sheetLayouts = inSheet->layouts;

    ASSERT_EQ(ScreenInput::rotate(DeviceOrientation::LandscapeLeft), InputResult::Done);
    EXPECT_EQ(below->seenSize, (Size{1024, 768})) << "covered, and still laid out for the new bounds";
    // Centred in the new bounds: (1024 - 540) / 2 = 242 and (768 - 620) / 2 = 74. The sheet moved
    // without changing size, so its screen has no reason to lay out.
    EXPECT_EQ(sheet->view()->frame(), Rect::make(242, 74, 540, 620));
    EXPECT_EQ(inSheet->layouts, sheetLayouts) << "the sheet kept its size and inset";
    const int belowLayouts = below->layouts;
    sheet->dismissViewController(false);
    // The screen below was already laid out during the rotation, so uncovering it finds nothing
    // changed.
    EXPECT_EQ(below->layouts, belowLayouts);
}

TEST_F(LayoutTest, SplitPanesLayOutUnderTheirOwnBars) {
    app().setDeviceProfile(*DeviceState::profileNamed("tablet"));
    // Turned before the screens are built, so their first laying out already happens in landscape,
    // where the master pane shows.
    ASSERT_TRUE(app().rotateToDeviceOrientation(DeviceOrientation::LandscapeLeft));
    auto master = screen("master");
    auto detail = screen("detail");
    auto split = std::make_shared<SplitViewController>();
    split->setViewControllers({NavigationController::withRootViewController(master),
                               NavigationController::withRootViewController(detail)});
    auto main = NavigationController::withRootViewController(split);
    // With its own bar hidden the outer stack adds nothing, and the 64 in either pane is the
    // status bar plus the bar of that pane's own stack.
    main->setNavigationBarHidden(true);
    app().keyWindow()->setRootViewController(main);
    EXPECT_EQ(master->seenSize, (Size{320, 768}));
    // The master takes 320 and the detail starts from 321: one point between the panes belongs to
    // neither.
    EXPECT_EQ(detail->seenSize, (Size{1024 - 321, 768}));
    EXPECT_EQ(master->seenTop, 64);
    EXPECT_EQ(detail->seenTop, 64);

    // Upright the master goes and the detail takes the whole width.
    ASSERT_EQ(ScreenInput::rotate(DeviceOrientation::Portrait), InputResult::Done);
    EXPECT_FALSE(split->isMasterShown());
    EXPECT_EQ(detail->seenSize, (Size{768, 1024}));
    EXPECT_EQ(detail->seenTop, 64);
}

// Where a screen lies, and what its inset is there.
struct Placement {
    const char* name;
    // Builds the screens around `shown` (the screen whose inset counts).
    std::function<void(Application&, const std::shared_ptr<ViewController>&)> build;
    double phone;
    double tablet;
};

// The builders are returned and run after this function has ended, so those that use the helpers
// below capture them by copy; a reference would point at locals that are gone.
std::vector<Placement> placements() {
    auto inStack = [](const std::shared_ptr<ViewController>& vc) {
        return NavigationController::withRootViewController(vc);
    };
    auto sheetOver = [](Application& app, std::shared_ptr<ViewController> sheet) {
        auto below = std::make_shared<ViewController>();
        app.keyWindow()->setRootViewController(below);
        sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
        below->presentViewController(sheet, false);
    };
    auto popoverOf = [](Application& app, std::shared_ptr<ViewController> content) {
        auto below = std::make_shared<ViewController>();
        app.keyWindow()->setRootViewController(below);
        auto popover = std::make_shared<PopoverController>(std::move(content));
        popover->presentPopoverFromRect(Rect::make(0, 0, 10, 10), below->view(), PopoverArrowDirectionAny,
                                        false);
    };
    // The numbers are sums: 20 where the status bar lies over the screen's view, plus 44 where its
    // stack shows a navigation bar. A stack in a form sheet so has 20 + 44 = 64 on a phone and 0 +
    // 44 on a tablet, and one in a popover has 44 on both.
    return {
        {"alone in the window",
         [](Application& app, const auto& vc) { app.keyWindow()->setRootViewController(vc); }, 20, 20},
        {"in a stack",
         [=](Application& app, const auto& vc) { app.keyWindow()->setRootViewController(inStack(vc)); }, 64,
         64},
        {"in a stack without its bar",
         [=](Application& app, const auto& vc) {
             auto nav = inStack(vc);
             nav->setNavigationBarHidden(true);
             app.keyWindow()->setRootViewController(nav);
         },
         20, 20},
        {"pushed",
         [=](Application& app, const auto& vc) {
             auto nav = inStack(std::make_shared<ViewController>());
             app.keyWindow()->setRootViewController(nav);
             nav->pushViewController(vc, true);
         },
         64, 64},
        {"back after a push and a pop",
         [=](Application& app, const auto& vc) {
             auto nav = inStack(vc);
             app.keyWindow()->setRootViewController(nav);
             nav->pushViewController(std::make_shared<ViewController>(), true);
             nav->popViewControllerAnimated(true);
         },
         64, 64},
        {"pushed before its stack was presented",
         [=](Application& app, const auto& vc) {
             auto below = std::make_shared<ViewController>();
             app.keyWindow()->setRootViewController(below);
             auto nav = inStack(std::make_shared<ViewController>());
             // Loads the stack's view while it is in no window, so the push that follows comes
             // before any status bar lies over it. The screen's last laying out must still see the
             // full 64 once the stack is presented.
             nav->view();
             nav->pushViewController(vc, false);
             below->presentViewController(nav, false);
         },
         64, 64},
        // A tablet's form sheet lies clear of the status bar; a phone's covers
        // the whole window.
        {"in a stack in a form sheet", [=](Application& app, const auto& vc) { sheetOver(app, inStack(vc)); },
         64, 44},
        {"a form sheet", [=](Application& app, const auto& vc) { sheetOver(app, vc); }, 20, 0},
        // A popover's screens lie outside the window.
        {"in a stack in a popover", [=](Application& app, const auto& vc) { popoverOf(app, inStack(vc)); },
         44, 44},
        {"a popover", [=](Application& app, const auto& vc) { popoverOf(app, vc); }, 0, 0},
    };
}

TEST_F(LayoutTest, TheInsetCountsTheBarsAboveTheViewOnEveryProfile) {
    struct OnDevice {
        const char* profile;
        bool landscape;
    };
    for (const OnDevice device : {OnDevice{"phone480", false}, OnDevice{"phone568", false},
                                  OnDevice{"tablet", false}, OnDevice{"tablet", true}}) {
        for (const auto& placement : placements()) {
            SCOPED_TRACE(std::string(device.profile) + (device.landscape ? " landscape, " : ", ") +
                         placement.name);
            // The rounds share one app, so it is reset first. Profile and rotation come before the
            // screens, which are then laid out for the right device from the start.
            app().reset();
            app().setDeviceProfile(*DeviceState::profileNamed(device.profile));
            if (device.landscape) {
                ASSERT_TRUE(app().rotateToDeviceOrientation(DeviceOrientation::LandscapeLeft));
            }
            auto shown = screen("shown");
            placement.build(app(), shown);
            const double expected = DeviceState::current().isPad() ? placement.tablet : placement.phone;
            EXPECT_EQ(shown->topLayoutGuideLength(), expected);
            EXPECT_EQ(shown->seenTop, expected) << "its last laying out saw it";
            // Makes sure the placement really brought the screen up; one that stayed away might
            // still report a matching inset, such as the 0 of a popover.
            EXPECT_EQ(shown->appearanceState(), AppearanceState::Appeared);
        }
    }
}

}  // namespace
