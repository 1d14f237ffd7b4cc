// The container that turns the popup with the device.
#include <gtest/gtest.h>

#include <numbers>
#include <optional>
#include <vector>

#include "App/Kit/Widgets/UIRotatingView.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/Window.h"
#include "tests/ui/UiTestFixture.h"

namespace {

using lumora::UIRotatingView;
using platform::Device;
using platform::DeviceOrientation;
using platform::Rect;

// The current device is shared by the whole process, so its orientation and observers are reset on
// both sides of every test. Without this, a turn made in one test would decide the starting
// position of a view in the next.
class RotatingViewTest : public lumora::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Device::currentDevice().reset();
    }
    void TearDown() override {
        Device::currentDevice().reset();
        UiTest::TearDown();
    }
};

// Every row builds a new view from landscape left, so the expected angle shows the effect of one
// turn alone. Orientations without an angle of their own must keep the pi/2 already applied.
TEST_F(RotatingViewTest, TurnsWithKnownOrientationsOnly) {
    constexpr double pi = std::numbers::pi;
    struct Case {
        const char* name;
        DeviceOrientation to;
        double rotation;  // starting from landscape left (pi/2)
    };
    const std::vector<Case> cases = {
        {"portrait", DeviceOrientation::Portrait, 0},
        {"upside down", DeviceOrientation::PortraitUpsideDown, -pi},
        {"landscape left", DeviceOrientation::LandscapeLeft, pi / 2},
        {"landscape right", DeviceOrientation::LandscapeRight, -pi / 2},
        {"face up leaves it", DeviceOrientation::FaceUp, pi / 2},
        {"face down leaves it", DeviceOrientation::FaceDown, pi / 2},
        {"unknown leaves it", DeviceOrientation::Unknown, pi / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Device::currentDevice().setOrientation(DeviceOrientation::LandscapeLeft);
        auto view = std::make_shared<UIRotatingView>(Rect::make(0, 0, 320, 480));
        EXPECT_TRUE(view->firstRotation());
        // Added to a window, it takes the current orientation at once.
        app().keyWindow()->addSubview(view);
        EXPECT_DOUBLE_EQ(view->transform().rotation, pi / 2);
        EXPECT_FALSE(view->firstRotation());
        Device::currentDevice().setOrientation(c.to);
        EXPECT_DOUBLE_EQ(view->transform().rotation, c.rotation);
        // No time has run since the view joined the window, so its first rotation still counts as
        // running. A turn with a known angle adds a second animation, giving 2. Face up has no
        // angle, so 1 remains.
        const bool turned = UIRotatingView::rotationForOrientation(c.to).has_value();
        // Later turns animate over 0.3 s.
        EXPECT_EQ(view->runningAnimationNames().size(), turned ? 2u : 1u);
        platform::RunLoop::main().runFor(platform::seconds(0.35));
        EXPECT_TRUE(view->runningAnimationNames().empty());
        view->removeFromSuperview();
    }
}

TEST_F(RotatingViewTest, FirstChangeIsImmediateAndRemovalEndsObservation) {
    auto view = std::make_shared<UIRotatingView>(Rect::make(0, 0, 100, 100));
    EXPECT_TRUE(Device::currentDevice().isGeneratingDeviceOrientationNotifications());
    // The view observes the device from construction, before it has a window. Face up has no
    // angle, so it uses up the first rotation while the transform stays as it was.
    Device::currentDevice().setOrientation(DeviceOrientation::FaceUp);
    EXPECT_FALSE(view->firstRotation());  // any change counts
    EXPECT_TRUE(view->transform().isIdentity());

    auto second = std::make_shared<UIRotatingView>(Rect::make(0, 0, 100, 100));
    Device::currentDevice().setOrientation(DeviceOrientation::LandscapeRight);
    EXPECT_EQ(second->runningAnimationNames(), std::vector<std::string>{"rotation"});
    platform::RunLoop::main().runFor(platform::seconds(0.01));
    EXPECT_TRUE(second->runningAnimationNames().empty());  // 0 s for the first

    // Leaving a window is what stops the following. The other view was never in one, so it still
    // takes the portrait turn below and ends at 0.
    app().keyWindow()->addSubview(second);
    second->removeFromSuperview();
    Device::currentDevice().setOrientation(DeviceOrientation::Portrait);
    EXPECT_DOUBLE_EQ(second->transform().rotation, -std::numbers::pi / 2);  // no longer follows
    EXPECT_DOUBLE_EQ(view->transform().rotation, 0);
    // Notifications must stop once both views are gone, even though one of them never went through
    // a removal.
    view.reset();
    second.reset();
    EXPECT_FALSE(Device::currentDevice().isGeneratingDeviceOrientationNotifications());
}

}  // namespace
