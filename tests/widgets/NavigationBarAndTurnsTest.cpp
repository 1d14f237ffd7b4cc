// The application's navigation bar (its buttons exclusive-touch as a set)
// and the banner that follows the device's turns on tablets.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "App/Kit/Widgets/LMNavigationBar.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/Window.h"
#include "tests/widgets/BannerText.h"
#include "tests/widgets/WidgetsFixture.h"

namespace lumora::test {
namespace {

using namespace platform;

class NavigationBarAndTurnsTest : public WidgetsTest {
protected:
    // Two screens on a stack; the top one has a "Done" button.
    std::shared_ptr<NavigationController> stack(int& backs, int& dones) {
        // The handlers hold references to the caller's counters, while the window goes on holding
        // the stack after this returns. No button may be tapped once those counters are out of
        // scope.
        auto nav = NavigationController::withRootViewController(std::make_shared<ViewController>());
        auto top = std::make_shared<ViewController>();
        top->navigationItem().leftBarButtonItem = BarButtonItem::withTitle(
            "Back", BarButtonItemStyle::Plain, [&backs](BarButtonItem&) { ++backs; });
        top->navigationItem().rightBarButtonItem = BarButtonItem::withTitle(
            "Done", BarButtonItemStyle::Plain, [&dones](BarButtonItem&) { ++dones; });
        nav->pushViewController(top, false);
        // The stack has to be in the key window before the taps, which look for buttons by title
        // on the screen. The push above is not animated, so the top screen's buttons are in place
        // at once.
        app().keyWindow()->setRootViewController(nav);
        return nav;
    }
    void useTablet() { app().setDeviceProfile(*DeviceState::profileNamed("tablet")); }
};

TEST_F(NavigationBarAndTurnsTest, TwoFingersOnTheBarRunOneButtonOnly) {
    // The plain bar runs first as the contrast: there both fingers count, so dones and backs are 1
    // and the later single tap brings backs to 2. On the adopted bar only Done, named first, runs;
    // backs stays 0 and the single tap makes it 1.
    for (bool adopted : {false, true}) {
        SCOPED_TRACE(adopted ? "application bar" : "plain bar");
        int backs = 0;
        int dones = 0;
        auto nav = stack(backs, dones);
        if (adopted) LMNavigationBar::adopt(*nav);
        EXPECT_EQ(ScreenInput::tapTogether("Done", "Back"), InputResult::Done);
        EXPECT_EQ(dones, 1);
        EXPECT_EQ(backs, adopted ? 0 : 1);
        // One finger still works.
        EXPECT_EQ(ScreenInput::tap("Back"), InputResult::Done);
        EXPECT_EQ(backs, adopted ? 1 : 2);
    }
}

// A banner keeps to the bottom edge across a tablet's turns, as wide as
// its host, and a message that takes more lines upright than turned (shown
// turned) is read whole both ways.
TEST_F(NavigationBarAndTurnsTest, TabletBannerStaysOnTheBottomEdgeAcrossTurns) {
    // Set before any banner is made, since a banner made on a phone does not watch the device at
    // all.
    useTablet();
    const std::string longer(
        "The print service did not answer in time. Check that the device is connected to the Internet and "
        "try "
        "again; your files are kept on the device and nothing was sent to the printer. Ask the desk for help "
        "when it happens again, and tell them the time of the job and the printer you chose for it, so that "
        "they find it.");
    // The short message must keep its height through each turn. The longer one wraps into a
    // different number of lines as the width changes, so its height may change and only its edges
    // and readability are checked.
    for (const std::string& message : {std::string("Saved"), longer}) {
        SCOPED_TRACE(message);
        // Each pass starts turned. The pass before ends in LandscapeRight, so this is a real turn
        // for the second message too.
        ASSERT_EQ(ScreenInput::rotate(DeviceOrientation::LandscapeLeft), InputResult::Done);
        auto screen = std::make_shared<ViewController>();
        app().keyWindow()->setRootViewController(screen);
        auto banner = NotificationView::showNotificationTypeWithTimerDelegateShowView(
            message, NotificationViewType::Success, false, {}, screen->view());
        // Runs time past the end of the slide, so the height taken next is that of the banner at
        // rest.
        step(NotificationView::kSlideSeconds + 0.1);
        const double height = banner->view()->frame().height();
        for (auto turn :
             {DeviceOrientation::Portrait, DeviceOrientation::LandscapeRight, DeviceOrientation::Portrait}) {
            ASSERT_EQ(ScreenInput::rotate(turn), InputResult::Done);
            step(0.1);
            // The banner lies inside the host view, so its frame is measured in the host's own
            // coordinates and is compared with bounds, not with the host's frame.
            const Rect host = screen->view()->bounds();
            const Rect strip = banner->view()->frame();
            EXPECT_EQ(strip.minX(), host.minX());
            EXPECT_EQ(strip.width(), host.width());
            if (message == "Saved") {
                EXPECT_EQ(strip.height(), height);
            }
            EXPECT_EQ(strip.maxY(), host.maxY());
            EXPECT_TRUE(readsWhole(*banner));
        }
        // Once the banner is gone nothing hears the turns any more.
        banner->close();
        step(NotificationView::kSlideSeconds + 0.1);
        // The weak pointer is taken before the test lets go of its own reference. If it has
        // expired afterwards, neither the view tree, a timer nor the turn notifications still hold
        // the banner. The turn that follows then runs with no banner left to hear it, and the
        // device must have stopped generating notifications.
        std::weak_ptr<NotificationView> gone = banner;
        banner.reset();
        EXPECT_TRUE(gone.expired());
        EXPECT_EQ(ScreenInput::rotate(DeviceOrientation::LandscapeRight), InputResult::Done);
        step(0.1);
        EXPECT_FALSE(Device::currentDevice().isGeneratingDeviceOrientationNotifications());
    }
}

// Making the banner is enough for this check; it is never shown. It is kept in a variable so that
// it is still alive when the device is asked.
TEST_F(NavigationBarAndTurnsTest, PhoneBannerDoesNotWatchTheDevice) {
    auto banner = std::make_shared<NotificationView>();
    EXPECT_FALSE(Device::currentDevice().isGeneratingDeviceOrientationNotifications());
}

}  // namespace
}  // namespace lumora::test
