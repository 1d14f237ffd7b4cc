// Device profiles and rotation, the split view and popovers.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/SplitViewController.h"
#include "Platform/UI/TabBar.h"
#include "Platform/UI/Window.h"
#include "tests/ui/UiTestFixture.h"

namespace {

using namespace platform;
using lumora::test::frameInWindow;
using lumora::test::UiTest;

using Log = lumora::test::CallLog;

// Drives an application through device turns, sheets, split panes and popovers, and checks the
// frames, callbacks and descriptions that result. Most of the screens under test are controllers
// that append their callbacks to one log owned by the fixture, and take() empties that log, so an
// expectation sees only what happened since the previous take. The usual path is to choose a
// device profile, install a root controller, drop the start-up entries and then turn the device.
// Table-driven loops reset the application for each case when the outcome depends on the starting
// orientation. The split and popover fixtures build on the rotation fixture and share its log.
std::string name(InterfaceOrientation o) {
    switch (o) {
        case InterfaceOrientation::Portrait:
            return "portrait";
        case InterfaceOrientation::PortraitUpsideDown:
            return "upside-down";
        case InterfaceOrientation::LandscapeLeft:
            return "landscape-left";
        case InterfaceOrientation::LandscapeRight:
            return "landscape-right";
    }
    // A value outside the four enumerators ends up here; without this return the function would
    // run off its end, which is undefined for a non-void function.
    return "?";
}

// Logs its rotation and appearance callbacks, with its view's size at
// will-animate (the new bounds must be in place by then).
class Turning : public ViewController {
public:
    // The defaults permit every turn, so a test passes a mask or false only where the controller
    // has to refuse. The log is kept by reference and must outlive the controller.
    Turning(std::string n, Log& log, InterfaceOrientationMask mask = InterfaceOrientationMaskAll,
            bool autorotate = true)
        : name_(std::move(n)), log_(log), mask_(mask), autorotate_(autorotate) {
        // The title comes from the member because n has already been moved from. Navigation bars
        // then show this name, which is what the description checks search for.
        setTitle(name_);
    }
    bool shouldAutorotate() const override { return autorotate_; }
    InterfaceOrientationMask supportedInterfaceOrientations() const override { return mask_; }

protected:
    void willRotateToInterfaceOrientation(InterfaceOrientation to, double) override {
        // No size is recorded at this stage; only the animate entry vouches for the bounds.
        log_.push_back(name_ + " will " + name(to));
    }
    void willAnimateRotationToInterfaceOrientation(InterfaceOrientation to, double) override {
        // The frame is read during the callback itself, so the entry shows the layout at that
        // moment and not the final one. The casts drop fractions: a view of 1024 by 768 points is
        // logged as "1024x768".
        auto s = view()->frame().size;
        log_.push_back(name_ + " animate " + name(to) + " " + std::to_string(static_cast<int>(s.width)) +
                       "x" + std::to_string(static_cast<int>(s.height)));
    }
    void didRotateFromInterfaceOrientation(InterfaceOrientation from) override {
        // This entry names the orientation that was left, while the other two rotation entries
        // name the one being entered. A turn from upright therefore ends in "did from portrait".
        log_.push_back(name_ + " did from " + name(from));
    }
    void viewWillAppear(bool) override { log_.push_back(name_ + " willAppear"); }
    void viewDidDisappear(bool) override { log_.push_back(name_ + " didDisappear"); }
    void didReceiveMemoryWarning() override { log_.push_back(name_ + " memory"); }

private:
    std::string name_;
    // A reference, so several controllers write into one sequence and their relative order can be
    // compared.
    Log& log_;
    InterfaceOrientationMask mask_;
    bool autorotate_;
};

// Holds the log that the controllers of a test share. The split and popover fixtures inherit it
// along with take().
class RotationTest : public UiTest {
protected:
    // Hands over the entries so far and leaves the log empty. Two calls in a row therefore give
    // the entries and then nothing, so a result needed twice has to be stored.
    Log take() { return lumora::test::takeLog(log); }
    Log log;
};

// Switches profile under a root that is already installed, so the window and the root view have to
// be resized and not merely created at the right size.
TEST_F(RotationTest, ScreenBoundsFollowTheDeviceProfile) {
    struct Case {
        const char* profile;
        Rect bounds;
        UserInterfaceIdiom idiom;
    };
    // The three profiles are applied one after another without a reset, so each one must fully
    // replace the bounds and idiom of the one before.
    for (const auto& c : {Case{"phone480", Rect::make(0, 0, 320, 480), UserInterfaceIdiom::Phone},
                          Case{"phone568", Rect::make(0, 0, 320, 568), UserInterfaceIdiom::Phone},
                          Case{"tablet", Rect::make(0, 0, 768, 1024), UserInterfaceIdiom::Pad}}) {
        SCOPED_TRACE(c.profile);
        auto root = std::make_shared<ViewController>();
        app().keyWindow()->setRootViewController(root);
        // The result of profileNamed is dereferenced directly, so the name has to be one it knows.
        app().setDeviceProfile(*DeviceState::profileNamed(c.profile));
        EXPECT_EQ(app().screenBounds(), c.bounds);
        // Screen, window and root view must agree; a profile change that reached only the screen
        // would fail here or on the next line.
        EXPECT_EQ(app().keyWindow()->frame(), c.bounds);
        EXPECT_EQ(root->view()->frame(), c.bounds);
        EXPECT_EQ(app().userInterfaceIdiom(), c.idiom);
        // The idiom is asked of the application and of the device object, since callers can use
        // either and the two must not drift apart.
        EXPECT_EQ(Device::currentDevice().userInterfaceIdiom(), c.idiom);
        EXPECT_EQ(Device::currentDevice().model(), c.idiom == UserInterfaceIdiom::Pad ? "iPad" : "iPhone");
        EXPECT_EQ(app().screenScale(), 2.0);
    }
    // Bounds fixed by hand stay until the next profile.
    app().setScreenBounds(Rect::make(0, 0, 100, 200));
    EXPECT_EQ(app().screenBounds(), Rect::make(0, 0, 100, 200));
    app().setDeviceProfile(*DeviceState::profileNamed("phone480"));
    // The hand-set 100 by 200 must be gone: choosing a profile again restores the bounds of that
    // profile.
    EXPECT_EQ(app().screenBounds(), Rect::make(0, 0, 320, 480));
}

// Puts two logging controllers in one stack, so an entry from the covered "root" would show that a
// callback went to the wrong screen.
TEST_F(RotationTest, ControllersHearTheRotationInOrderWithTheNewBoundsInPlace) {
    app().setDeviceProfile(*DeviceState::profileNamed("tablet"));
    auto top = std::make_shared<Turning>("top", log);
    auto nav = NavigationController::withRootViewController(std::make_shared<Turning>("root", log));
    nav->pushViewController(top, false);
    app().keyWindow()->setRootViewController(nav);
    // Drops the appearance entries from installing the stack, so the next take holds the rotation
    // alone.
    take();
    std::vector<InterfaceOrientation> posted;
    auto observer = NotificationCenter::defaultCenter().addObserver(
        Application::didChangeStatusBarOrientationNotification, [&](const Notification& n) {
            // The payload comes as a pointer and is tested first, so a notification without an
            // orientation adds nothing and the count below would show the gap.
            if (const auto* o = n.payload<InterfaceOrientation>()) posted.push_back(*o);
        });

    // An assertion and not an expectation, because every check that follows presumes that the turn
    // took place.
    ASSERT_TRUE(app().rotateToDeviceOrientation(DeviceOrientation::LandscapeLeft));
    // Only the shown screen of the stack hears it; the device's left is the
    // interface's right.
    EXPECT_EQ(take(), (Log{"top will landscape-right", "top animate landscape-right 1024x768",
                           "top did from portrait"}));
    EXPECT_EQ(app().interfaceOrientation(), InterfaceOrientation::LandscapeRight);
    // The controller reports the orientation of the interface, while the device two checks on
    // keeps its own name for the same position: LandscapeRight here, LandscapeLeft there.
    EXPECT_EQ(top->interfaceOrientation(), InterfaceOrientation::LandscapeRight);
    EXPECT_EQ(Device::currentDevice().orientation(), DeviceOrientation::LandscapeLeft);
    EXPECT_EQ(app().screenBounds(), Rect::make(0, 0, 1024, 768));
    // The bar keeps its height of 20 and takes the new width, 1024 instead of 768.
    EXPECT_EQ(app().statusBarFrame(), Rect::make(0, 0, 1024, 20));
    // Comparing the whole vector also proves that one turn posts exactly one notification.
    EXPECT_EQ(posted, std::vector<InterfaceOrientation>{InterfaceOrientation::LandscapeRight});

    // Face up says nothing about the interface; the same orientation again
    // changes nothing.
    EXPECT_FALSE(app().rotateToDeviceOrientation(DeviceOrientation::FaceUp));
    EXPECT_FALSE(app().rotateToDeviceOrientation(DeviceOrientation::LandscapeLeft));
    EXPECT_TRUE(take().empty());
    // Still the single entry from the first turn, so the two refused turns posted nothing.
    EXPECT_EQ(posted.size(), 1u);

    // A memory warning reaches the shown screens too.
    app().receiveMemoryWarning();
    // The covered "root" logs memory warnings as well, so its absence here shows that it was not
    // told.
    EXPECT_EQ(take(), (Log{"top memory"}));
}

// A turn needs the consent of the deciding screen, through its mask and its autorotate answer, and
// of the list the application declares. Each row varies these and states whether the interface
// turns.
TEST_F(RotationTest, TheScreenAtTheTopDecidesWhetherTheInterfaceTurns) {
    struct Case {
        const char* name;
        const char* profile;
        // Zero is a marker of this table and not a mask handed to a controller: it selects a plain
        // controller that answers with the platform's default.
        InterfaceOrientationMask mask;
        bool autorotate;
        DeviceOrientation to;
        bool turns;
        // What the application declares it supports (nothing: no list).
        std::optional<InterfaceOrientationMask> declared = std::nullopt;
    };
    // The default-mask rows show that the device kind matters: upside down is refused on the phone
    // and accepted on the tablet. In the last row the screen allows only landscape and the
    // application only portrait, so no orientation satisfies both and the interface stays.
    const Case cases[] = {
        {"phone, portrait only", "phone568", InterfaceOrientationMaskPortrait, true,
         DeviceOrientation::LandscapeLeft, false},
        {"phone, no autorotation", "phone568", InterfaceOrientationMaskAll, false,
         DeviceOrientation::LandscapeLeft, false},
        {"phone, default mask, upside down", "phone568", 0, true, DeviceOrientation::PortraitUpsideDown,
         false},
        {"phone, default mask, landscape", "phone568", 0, true, DeviceOrientation::LandscapeRight, true},
        {"tablet, default mask, upside down", "tablet", 0, true, DeviceOrientation::PortraitUpsideDown, true},
        {"tablet, landscape only", "tablet", InterfaceOrientationMaskLandscape, true,
         DeviceOrientation::LandscapeRight, true},
        // The application's own list bounds every screen's answer.
        {"phone, default mask, the application upright", "phone480", 0, true,
         DeviceOrientation::LandscapeLeft, false, InterfaceOrientationMaskPortrait},
        {"phone, every orientation, the application upright", "phone568", InterfaceOrientationMaskAll, true,
         DeviceOrientation::LandscapeRight, false, InterfaceOrientationMaskPortrait},
        {"tablet, default mask, the application every way", "tablet", 0, true,
         DeviceOrientation::LandscapeLeft, true, InterfaceOrientationMaskAll},
        {"tablet, landscape only, the application upright", "tablet", InterfaceOrientationMaskLandscape, true,
         DeviceOrientation::LandscapeLeft, false, InterfaceOrientationMaskPortrait},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The check below compares with Portrait, so each case has to start upright and not where
        // the previous one ended.
        app().reset();
        app().setDeviceProfile(*DeviceState::profileNamed(c.profile));
        // An empty optional means that the application declares no list, and then the screen's
        // answer alone counts.
        app().setSupportedInterfaceOrientations(c.declared);
        std::shared_ptr<ViewController> root;
        // Only the second branch creates a controller that logs, which matters for the last check
        // of the loop.
        if (c.mask == 0)
            root = std::make_shared<ViewController>();  // the platform's default mask
        else
            root = std::make_shared<Turning>("root", log, c.mask, c.autorotate);
        app().keyWindow()->setRootViewController(root);
        take();
        EXPECT_EQ(app().rotateToDeviceOrientation(c.to), c.turns);
        // This tests only that the interface left portrait, not where it went, so one boolean
        // serves landscape and upside-down rows alike.
        EXPECT_EQ(app().interfaceOrientation() != InterfaceOrientation::Portrait, c.turns);
        // Silence is expected if nothing turned or if the plain controller, which does not log, is
        // the root. The upside-down tablet row turns with mask 0 and stays silent; the
        // landscape-only tablet row turns with a logging root and must leave entries.
        EXPECT_EQ(take().empty(), !c.turns || c.mask == 0);
    }
    // A full-screen presented screen decides over the root.
    app().reset();
    // The root allows every orientation, so the refusal below can only come from the portrait-only
    // screen presented over it.
    auto root = std::make_shared<Turning>("root", log, InterfaceOrientationMaskAll);
    app().keyWindow()->setRootViewController(root);
    root->presentViewController(std::make_shared<Turning>("modal", log, InterfaceOrientationMaskPortrait),
                                false);
    EXPECT_FALSE(app().rotateToDeviceOrientation(DeviceOrientation::LandscapeLeft));
}

// When the screen that decides changes (a sheet comes or goes), the
// interface turns to the device's orientation if the new one allows it, stays
// otherwise if the new one allows where it is, and else turns to an
// orientation the new one allows, as the device does; every screen is then
// laid out for the orientation the interface is in, the covered ones too.
TEST_F(RotationTest, ASheetThatComesOrGoesTurnsTheInterfaceToTheDevice) {
    // The two masks belong to the screen below and to the sheet. Whichever of the two is on top
    // decides, so each row gives one result for the time the sheet is up and one for after.
    struct Case {
        const char* name;
        const char* profile;
        InterfaceOrientationMask root;
        InterfaceOrientationMask sheet;
        // Whether the sheet is up before the device turns.
        bool sheetFirst;
        // The interface while the sheet is up, and after it went.
        InterfaceOrientation whileUp;
        InterfaceOrientation after;
    };
    const auto portrait = InterfaceOrientation::Portrait;
    // The device is turned to LandscapeLeft in every case, and the interface's name for that
    // position is LandscapeRight.
    const auto landscape = InterfaceOrientation::LandscapeRight;
    // In the first row the portrait-only sheet is already up when the device turns, so the
    // interface stays portrait. Dismissing it leaves the root to decide, which allows everything,
    // and the interface catches up with the device: landscape.
    const Case cases[] = {
        {"an upright sheet goes: the tablet turns", "tablet", InterfaceOrientationMaskAll,
         InterfaceOrientationMaskPortrait, true, portrait, landscape},
        {"an upright sheet comes over a turned tablet: it turns upright", "tablet",
         InterfaceOrientationMaskAll, InterfaceOrientationMaskPortrait, false, portrait, landscape},
        // Gone, the sheet leaves an upright screen to decide: upright again.
        {"a sheet that turns comes: the tablet turns", "tablet", InterfaceOrientationMaskPortrait,
         InterfaceOrientationMaskAll, false, landscape, portrait},
        {"the screen below does not allow it: it stays", "tablet", InterfaceOrientationMaskPortrait,
         InterfaceOrientationMaskPortrait, false, portrait, portrait},
        {"a phone's sheet that turns comes", "phone568", InterfaceOrientationMaskPortrait,
         InterfaceOrientationMaskAllButUpsideDown, false, landscape, portrait},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app().reset();
        app().setDeviceProfile(*DeviceState::profileNamed(c.profile));
        auto root = std::make_shared<Turning>("root", log, c.root);
        app().keyWindow()->setRootViewController(root);
        auto sheet = std::make_shared<Turning>("sheet", log, c.sheet);
        // The order decides what is tested: with the sheet up first it answers the device's turn
        // itself, otherwise the root answers and the sheet's arrival triggers a second decision.
        if (c.sheetFirst) {
            ASSERT_TRUE(root->presentViewController(sheet, false));
        }
        // The result is not checked because it differs by row: a portrait-only screen on top
        // refuses this turn, one that allows everything accepts it.
        app().rotateToDeviceOrientation(DeviceOrientation::LandscapeLeft);
        if (!c.sheetFirst) {
            ASSERT_TRUE(root->presentViewController(sheet, false));
        }
        EXPECT_EQ(app().interfaceOrientation(), c.whileUp);
        // Compared with the current screen bounds and not with fixed numbers, so the check holds
        // for both profiles and both orientations.
        EXPECT_EQ(sheet->view()->frame(), app().screenBounds());
        root->dismissViewController(false);
        EXPECT_EQ(app().interfaceOrientation(), c.after);
        // Ties the orientation to the geometry: 1024 by 768 must go with landscape and 768 by 1024
        // with portrait, so a changed name without changed bounds fails.
        EXPECT_EQ(app().screenBounds().width() > app().screenBounds().height(), isLandscape(c.after));
        // The root was covered while the interface turned, so this catches a screen that comes
        // back with the layout it had before the sheet.
        EXPECT_EQ(root->view()->frame(), app().screenBounds());
    }
}

// Runs the same tablet turn under different system versions, because the version decides whether
// the screen's own bounds turn or only the root view does.
TEST_F(RotationTest, BoundsFollowTheOrientationFromSystemEightOn) {
    struct Case {
        const char* version;
        Rect screen;
        Rect rootView;
        Rect statusBar;
    };
    // "10.3" sorts before "8.0" as text, so this row fails if versions are compared as strings
    // instead of number by number. "7.10" has a two-digit minor part and must still count as older
    // than 8.
    const Case cases[] = {
        {"8.0", Rect::make(0, 0, 1024, 768), Rect::make(0, 0, 1024, 768), Rect::make(0, 0, 1024, 20)},
        {"10.3", Rect::make(0, 0, 1024, 768), Rect::make(0, 0, 1024, 768), Rect::make(0, 0, 1024, 20)},
        // Before "8.0" the screen stays upright and only the root view turns.
        {"7.1", Rect::make(0, 0, 768, 1024), Rect::make(0, 0, 1024, 768), Rect::make(0, 0, 20, 1024)},
        {"7.10", Rect::make(0, 0, 768, 1024), Rect::make(0, 0, 1024, 768), Rect::make(0, 0, 20, 1024)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        app().reset();
        app().setDeviceProfile(*DeviceState::profileNamed("tablet"));
        // The version is set after the reset and before the root is installed and turned, so the
        // whole layout of the case happens under it.
        DeviceState::setSystemVersion(c.version);
        auto root = std::make_shared<ViewController>();
        app().keyWindow()->setRootViewController(root);
        ASSERT_TRUE(app().rotateToDeviceOrientation(DeviceOrientation::LandscapeRight));
        EXPECT_EQ(app().screenBounds(), c.screen);
        // The window follows the screen, not the root view. Under 7.1 it stays 768 by 1024 while
        // the root view inside it becomes 1024 by 768.
        EXPECT_EQ(app().keyWindow()->frame(), c.screen);
        EXPECT_EQ(root->view()->frame(), c.rootView);
        // Under the older versions the bar is given in upright screen coordinates, so in landscape
        // it is a strip 20 wide and 1024 high along one side.
        EXPECT_EQ(app().statusBarFrame(), c.statusBar);
        ASSERT_EQ(ScreenInput::rotate(DeviceOrientation::Portrait), InputResult::Done);
        // Back in portrait the result is the same for every version, so nothing of the turned
        // layout may linger.
        EXPECT_EQ(root->view()->frame(), Rect::make(0, 0, 768, 1024));
    }
}

// Prepares a tablet split view with a logging screen in each pane. It is not installed here, so a
// test can still change its settings, its delegate or the profile before the first appearance.
class SplitTest : public RotationTest {
protected:
    void SetUp() override {
        // The base fixture has to be set up before the application is used on the next line.
        RotationTest::SetUp();
        app().setDeviceProfile(*DeviceState::profileNamed("tablet"));
        // Each pane is a navigation stack around a logging screen. The log therefore names the
        // inner screens, while frames and parents are checked on the stacks.
        master = NavigationController::withRootViewController(std::make_shared<Turning>("master", log));
        detail = NavigationController::withRootViewController(std::make_shared<Turning>("detail", log));
        split = std::make_shared<SplitViewController>();
        // The order carries the meaning: the first controller becomes the master and the second
        // the detail.
        split->setViewControllers({master, detail});
    }
    std::shared_ptr<NavigationController> master;
    std::shared_ptr<NavigationController> detail;
    std::shared_ptr<SplitViewController> split;
};

// Records what the split view tells its delegate in a log of its own, so these entries do not mix
// with the appearance entries of the fixture.
struct SplitRecorder : SplitViewControllerDelegate {
    Log log;
    // The item from the latest hide call. It stays null until the master is hidden by a turn,
    // since starting out hidden makes no such call.
    std::shared_ptr<BarButtonItem> button;
    // Left empty, the delegate gives no opinion and the split view applies its own setting; false
    // insists on keeping the master visible.
    std::optional<bool> hide;
    std::optional<bool> splitViewControllerShouldHideViewController(SplitViewController&, ViewController&,
                                                                    InterfaceOrientation) override {
        return hide;
    }
    void splitViewControllerWillHideViewController(SplitViewController&, ViewController& vc,
                                                   std::shared_ptr<BarButtonItem> item) override {
        // Logs the class of the pane, which is the navigation stack and not the screen within it,
        // hence "hide NavigationController".
        log.push_back("hide " + vc.className());
        button = item;
    }
    void splitViewControllerWillShowViewController(SplitViewController&, ViewController& vc) override {
        log.push_back("show " + vc.className());
    }
};

// With the master allowed in portrait both panes stay visible through the turn, so only their
// sizes change and no pane appears or disappears.
TEST_F(SplitTest, MasterAndDetailSideBySideWhenTheMasterShowsInPortrait) {
    split->setShowsMasterInPortrait(true);
    app().keyWindow()->setRootViewController(split);
    // Both panes appear and both are on screen.
    EXPECT_EQ(take(), (Log{"master willAppear", "detail willAppear"}));
    EXPECT_TRUE(split->isMasterShown());
    EXPECT_EQ(master->view()->frame(), Rect::make(0, 0, 320, 1024));
    // The master takes 320 points and one point separates the panes, so the detail starts at 321
    // and gets 768 - 321 = 447.
    EXPECT_EQ(detail->view()->frame(), Rect::make(321, 0, 447, 1024));
    // With two panes showing, the split view itself counts as the top screen, not either of the
    // panes.
    EXPECT_EQ(app().topViewController(), split);
    const std::string screen = app().describeScreen();
    // Position 0 means that the description begins with the master's bar; the detail's bar may
    // come anywhere after it.
    EXPECT_EQ(screen.find("NavigationBar \"master\""), 0u) << screen;
    EXPECT_NE(screen.find("NavigationBar \"detail\""), std::string::npos) << screen;

    // Rotation reaches both panes and the detail takes the new width.
    ASSERT_TRUE(app().rotateToDeviceOrientation(DeviceOrientation::LandscapeLeft));
    // The callbacks run phase by phase across both panes: both are warned before either is laid
    // out, and both are laid out before either is told it is done. The detail's width is 1024 -
    // 321 = 703.
    EXPECT_EQ(take(), (Log{"master will landscape-right", "detail will landscape-right",
                           "master animate landscape-right 320x768", "detail animate landscape-right 703x768",
                           "master did from portrait", "detail did from portrait"}));
}

// A sheet presented by a screen inside a pane has to be found by the application even though the
// split view is the root.
TEST_F(SplitTest, ASheetThatAPanePresentsIsTheTopScreenUntilDismissed) {
    split->setShowsMasterInPortrait(true);
    app().keyWindow()->setRootViewController(split);
    auto sheet = NavigationController::withRootViewController(std::make_shared<Turning>("sheet", log));
    sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    ASSERT_TRUE(detail->topViewController()->presentViewController(sheet, false));
    // The search goes through the sheet's navigation stack to the screen it shows, so the stack
    // itself is not the answer.
    EXPECT_EQ(app().topViewController(), sheet->topViewController());
    EXPECT_NE(app().describeScreen().find("NavigationBar \"sheet\""), std::string::npos);
    // The sheet's inner screen asks for the dismissal, not the presenter; the request must still
    // take down the stack that was presented.
    sheet->topViewController()->dismissViewController(false);
    EXPECT_EQ(app().topViewController(), split);
}

// A tablet's sheet is placed for the new orientation whoever presented it:
// the root stack's screen, or either pane of a split view pushed on that
// stack (the panes are not the stack's visible child, so only a search
// through both finds what they present).
TEST_F(RotationTest, ATurnCentresATabletsSheetWhoeverPresentedIt) {
    // Names the screen that presents the sheet. The two pane values also cause the split view to
    // be pushed.
    enum class By { Dashboard, Master, Detail };
    struct Case {
        const char* name;
        By by;
        DeviceOrientation from;
        DeviceOrientation to;
        ModalPresentationStyle style;
    };
    const DeviceOrientation portrait = DeviceOrientation::Portrait;
    const DeviceOrientation landscape = DeviceOrientation::LandscapeLeft;
    const auto form = ModalPresentationStyle::FormSheet;
    // Each presenter is tried in both directions, since a sheet may be centred when presented and
    // yet keep its old place after a turn.
    const Case cases[] = {
        {"dashboard, to landscape", By::Dashboard, portrait, landscape, form},
        {"dashboard, to portrait", By::Dashboard, landscape, portrait, form},
        {"master, to landscape", By::Master, portrait, landscape, form},
        {"master, to portrait", By::Master, landscape, portrait, form},
        {"detail, to landscape", By::Detail, portrait, landscape, form},
        {"detail, to portrait", By::Detail, landscape, portrait, form},
        // A page sheet is as high as the window it lies in, not as the one
        // it was presented in.
        {"dashboard, page sheet, to landscape", By::Dashboard, portrait, landscape,
         ModalPresentationStyle::PageSheet},
        {"dashboard, page sheet, to portrait", By::Dashboard, landscape, portrait,
         ModalPresentationStyle::PageSheet},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app().reset();
        app().setDeviceProfile(*DeviceState::profileNamed("tablet"));
        // A turn to the orientation already held returns false, so asserting it for the portrait
        // cases would fail them at the start.
        if (c.from != portrait) {
            ASSERT_TRUE(app().rotateToDeviceOrientation(c.from));
        }
        auto dashboard = std::make_shared<Turning>("dashboard", log);
        auto root = NavigationController::withRootViewController(dashboard);
        app().keyWindow()->setRootViewController(root);
        auto master = NavigationController::withRootViewController(std::make_shared<Turning>("master", log));
        auto detail = NavigationController::withRootViewController(std::make_shared<Turning>("detail", log));
        auto split = std::make_shared<SplitViewController>();
        // Keeps the master on screen in portrait, so it can present or keep a sheet in both
        // orientations.
        split->setShowsMasterInPortrait(true);
        split->setViewControllers({master, detail});
        std::shared_ptr<ViewController> presenter = dashboard;
        if (c.by != By::Dashboard) {
            root->pushViewController(split, false);
            // The presenter is the screen inside the chosen pane, which is the deepest place a
            // sheet can come from in this arrangement.
            presenter = (c.by == By::Master ? master : detail)->topViewController();
        }
        // The sheet's screen keeps a tab bar at its foot, as the printer
        // selection does.
        auto content = std::make_shared<ViewController>();
        // The bar is positioned from whatever size the view has before it becomes a sheet, so it
        // touches the foot at the start and only resizing can part them.
        const Rect made = content->view()->bounds();
        auto bar = std::make_shared<TabBar>(
            Rect::make(0, made.height() - TabBar::kHeight, made.width(), TabBar::kHeight));
        // Flexible width stretches the bar with its parent, and the flexible top margin absorbs
        // changes in height, so the bar stays at the bottom edge.
        bar->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleTopMargin);
        content->view()->addSubview(bar);
        auto sheet = NavigationController::withRootViewController(content);
        sheet->setModalPresentationStyle(c.style);
        ASSERT_TRUE(presenter->presentViewController(sheet, false));

        ASSERT_TRUE(app().rotateToDeviceOrientation(c.to));
        // Read after the turn, because the expected placement depends on the new window size.
        const Rect window = app().keyWindow()->bounds();
        EXPECT_EQ(window.width() > window.height(), c.to == landscape);
        // A form sheet keeps 540 by 620 in both orientations. A page sheet is 768 wide and takes
        // the window's height, so turning to landscape shrinks it from 1024 to 768.
        const Size size = c.style == form ? Size{540, 620} : Size{768, window.height()};
        const Rect frame = sheet->view()->frame();
        // Centring a form sheet in 1024 by 768 gives x = (1024 - 540) / 2 = 242 and y = (768 -
        // 620) / 2 = 74. A page sheet in the same window starts at 128, 0.
        EXPECT_EQ(frame, Rect::make((window.width() - size.width) / 2, (window.height() - size.height) / 2,
                                    size.width, size.height));
        // The bar's own frame is relative to its parent, so it is converted to window coordinates
        // before it is compared with the sheet.
        const Rect tabs = frameInWindow(*bar);
        EXPECT_DOUBLE_EQ(tabs.minX(), frame.minX());
        EXPECT_DOUBLE_EQ(tabs.maxX(), frame.maxX());
        EXPECT_DOUBLE_EQ(tabs.maxY(), frame.maxY());
        // The bar could match a sheet that itself lies partly off the screen, so it is also held
        // against the window's edges.
        EXPECT_GE(tabs.minX(), 0);
        EXPECT_LE(tabs.maxX(), window.width());
        EXPECT_LE(tabs.maxY(), window.height());
        // The sheet must still be found as the top screen after the turn, whichever screen
        // presented it.
        EXPECT_EQ(app().topViewController(), content);
    }
}

// Follows the master through a whole cycle with the default setting: hidden at the start, shown by
// landscape, hidden again by portrait and then reached through the button.
TEST_F(SplitTest, TheMasterHidesInPortraitAndTheDelegateGetsTheButton) {
    auto recorder = std::make_shared<SplitRecorder>();
    split->setSplitDelegate(recorder);
    app().keyWindow()->setRootViewController(split);
    EXPECT_FALSE(split->isMasterShown());
    EXPECT_EQ(detail->view()->frame(), Rect::make(0, 0, 768, 1024));
    // The hidden master must not be told that it appears, so only the detail logs.
    EXPECT_EQ(take(), (Log{"detail willAppear"}));

    ASSERT_TRUE(app().rotateToDeviceOrientation(DeviceOrientation::LandscapeLeft));
    // The log holds just this entry, which also shows that starting out hidden did not call the
    // delegate; only changes are reported.
    EXPECT_EQ(recorder->log, (Log{"show NavigationController"}));
    EXPECT_TRUE(split->isMasterShown());
    EXPECT_EQ(master->view()->frame(), Rect::make(0, 0, 320, 768));
    // Stored because take() empties the log and the search needs both ends of the same vector.
    auto turned = take();
    // A search and not a comparison, since the rotation callbacks of the panes are in the same
    // log.
    EXPECT_NE(std::find(turned.begin(), turned.end(), "master willAppear"), turned.end());

    ASSERT_TRUE(app().rotateToDeviceOrientation(DeviceOrientation::Portrait));
    EXPECT_EQ(recorder->log, (Log{"show NavigationController", "hide NavigationController"}));
    EXPECT_FALSE(split->isMasterShown());
    turned = take();
    EXPECT_NE(std::find(turned.begin(), turned.end(), "master didDisappear"), turned.end());
    // The button shows the master in a popover.
    ASSERT_NE(recorder->button, nullptr);
    EXPECT_TRUE(recorder->button->tap());
    ASSERT_EQ(app().visiblePopovers().size(), 1u);
    // The popover shows the same navigation stack that served as the pane, not a copy of it.
    EXPECT_EQ(app().visiblePopovers().front()->contentViewController(), master);

    // The delegate may keep the master in portrait.
    recorder->hide = false;
    // The device is upright and the setting says hide, yet the master is shown: the delegate's
    // false outranks the split view's own setting.
    split->setShowsMasterInPortrait(false);
    EXPECT_TRUE(split->isMasterShown());
}

// Replacing the detail while the split view is on screen must move three things together: the
// callbacks, the parent links and the view hierarchy.
TEST_F(SplitTest, ANewDetailOnScreenAppearsAndTheOldOneDisappears) {
    app().keyWindow()->setRootViewController(split);
    take();
    auto next = NavigationController::withRootViewController(std::make_shared<Turning>("next", log));
    split->setDetailViewController(next);
    // The old pane is told that it has gone before the new one is told that it is coming.
    EXPECT_EQ(take(), (Log{"detail didDisappear", "next willAppear"}));
    EXPECT_EQ(detail->parentViewController(), nullptr);
    EXPECT_EQ(next->parentViewController(), split);
    EXPECT_EQ(next->view()->superview(), split->view().get());
    // The old view must be out of the hierarchy as well; otherwise it would remain under the new
    // one although its controller has no parent.
    EXPECT_EQ(detail->view()->superview(), nullptr);
}

TEST_F(SplitTest, OnAPhoneTheMasterFillsTheScreen) {
    // Replaces the tablet profile from the fixture before the split view is installed, so its
    // first layout is already that of a phone.
    app().setDeviceProfile(*DeviceState::profileNamed("phone568"));
    app().keyWindow()->setRootViewController(split);
    EXPECT_EQ(master->view()->frame(), Rect::make(0, 0, 320, 568));
    // The detail is not among the shown children, which fits the log on the next line: it gets no
    // appearance callback.
    EXPECT_EQ(split->shownChildViewControllers(), std::vector<std::shared_ptr<ViewController>>{master});
    EXPECT_EQ(take(), (Log{"master willAppear"}));
}

// Counts the questions and the notices separately, so a test can tell a refused dismissal from a
// completed one and from one that was never asked about.
struct PopoverRecorder : PopoverControllerDelegate {
    bool allow = true;
    int asked = 0;
    int dismissed = 0;
    bool popoverControllerShouldDismissPopover(PopoverController&) override {
        // Counted before the answer is returned, so refusals are included.
        ++asked;
        return allow;
    }
    void popoverControllerDidDismissPopover(PopoverController&) override { ++dismissed; }
};

// Adds nothing to the rotation fixture; it groups the popover tests under their own name.
class PopoverTest : public RotationTest {};

// Takes one popover through its life: refused, presented, shielding the screen below, kept by its
// delegate, dismissed, and the screen below usable again.
TEST_F(PopoverTest, APopoverFromARectTakesInputUntilATapOutsideDismissesIt) {
    app().setDeviceProfile(*DeviceState::profileNamed("tablet"));
    auto base = std::make_shared<ViewController>();
    auto below = std::make_shared<Button>(Rect::make(0, 0, 100, 40));
    below->setTitleForState("Below", ControlStateNormal);
    base->view()->addSubview(below);
    app().keyWindow()->setRootViewController(base);

    auto content = std::make_shared<Turning>("content", log);
    auto inside = std::make_shared<Button>(Rect::make(0, 0, 100, 40));
    inside->setTitleForState("Inside", ControlStateNormal);
    int insideTaps = 0;
    // The counter is captured by reference, so taps during the test change the local variable.
    inside->addAction(ControlEventTouchUpInside, [&](Control&) { ++insideTaps; });
    content->view()->addSubview(inside);
    auto popover = std::make_shared<PopoverController>(content);
    auto recorder = std::make_shared<PopoverRecorder>();
    popover->setDelegate(recorder);
    popover->setBackgroundColor(Color::fromRgb(255, 255, 255));
    EXPECT_EQ(popover->popoverArrowDirection(), PopoverArrowDirectionUnknown);
    // An empty set of arrow directions leaves no way to place the popover, so presenting fails
    // even though the rectangle and view are the same as in the successful call.
    EXPECT_FALSE(popover->presentPopoverFromRect(Rect::make(11, -55, 50, 50), base->view(), 0, true));

    take();
    // Left and down are allowed. The order of preference puts down before left, so the arrow
    // points down whatever order the flags are written in.
    ASSERT_TRUE(popover->presentPopoverFromRect(Rect::make(11, -55, 50, 50), base->view(),
                                                PopoverArrowDirectionLeft | PopoverArrowDirectionDown, true));
    EXPECT_EQ(take(), (Log{"content willAppear"}));
    EXPECT_TRUE(popover->isPopoverVisible());
    EXPECT_EQ(popover->popoverArrowDirection(),
              PopoverArrowDirectionDown);  // the first allowed of up, down, left, right
    EXPECT_EQ(popover->presentedFromRect(), Rect::make(11, -55, 50, 50));
    EXPECT_EQ(popover->presentedInView(), base->view());
    const std::string screen = app().describeScreen();
    // The arrow, the source rectangle and the background colour all appear in the popover's
    // heading line, with the content indented below it.
    EXPECT_NE(
        screen.find(
            "Popover arrow=down from=[11,-55,50,50] (background #FFFFFFFF)\n  View\n    Button \"Inside\""),
        std::string::npos)
        << screen;

    // Only the popover's content takes taps.
    EXPECT_EQ(ScreenInput::tap("Below"), InputResult::PopoverOpen);
    EXPECT_EQ(ScreenInput::tap("Inside"), InputResult::Done);
    EXPECT_EQ(insideTaps, 1);

    // The delegate may keep it; then it goes and the delegate hears of it.
    recorder->allow = false;
    // The delegate refuses, so the tap has no effect; this is the first of the two questions
    // counted below.
    EXPECT_EQ(ScreenInput::tapOutsidePopover(), InputResult::NoEffect);
    EXPECT_TRUE(popover->isPopoverVisible());
    recorder->allow = true;
    EXPECT_EQ(ScreenInput::tapOutsidePopover(), InputResult::Done);
    // Two questions but one notice: the refused attempt was asked about and not reported as a
    // dismissal.
    EXPECT_EQ(recorder->asked, 2);
    EXPECT_EQ(recorder->dismissed, 1);
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(take(), (Log{"content didDisappear"}));
    EXPECT_EQ(ScreenInput::tap("Below"), InputResult::Done);
    // Without an open popover there is nothing to tap outside of, which is told apart from a
    // refused dismissal.
    EXPECT_EQ(ScreenInput::tapOutsidePopover(), InputResult::NotFound);
}

// The delegate hears of dismissals by the user only. Code that calls the dismissal itself already
// knows, so it gets neither the question nor the notice.
TEST_F(PopoverTest, TheProgramsDismissalIsNotToldAndABarItemCanAnchorIt) {
    auto content = NavigationController::withRootViewController(std::make_shared<Turning>("settings", log));
    auto popover = std::make_shared<PopoverController>(content);
    auto recorder = std::make_shared<PopoverRecorder>();
    popover->setDelegate(recorder);
    auto item = BarButtonItem::withTitle("Settings", BarButtonItemStyle::Plain, {});
    ASSERT_TRUE(popover->presentPopoverFromBarButtonItem(item, PopoverArrowDirectionAny, false));
    // Every direction is allowed here, and up comes first in the order of preference.
    EXPECT_EQ(popover->popoverArrowDirection(), PopoverArrowDirectionUp);
    EXPECT_EQ(popover->presentedFromBarButtonItem(), item);
    EXPECT_NE(
        app().describeScreen().find("Popover arrow=up from=item \"Settings\"\n  NavigationBar \"settings\""),
        std::string::npos);
    popover->dismissPopoverAnimated(true);
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_TRUE(app().visiblePopovers().empty());
    // Neither counter can go below zero, so a sum of zero proves that both are zero.
    EXPECT_EQ(recorder->asked + recorder->dismissed, 0);
}

}  // namespace
