// A finger on a view step by step and the long press that watches it: the
// press fires after its duration on the runtime clock and not a moment
// before, a finger that moves first fires nothing, and the view's own touch
// is cancelled once the press has it; a tap on a view that handles touches
// is a touch that begins and ends. Pinching a scroll view zooms the view its
// delegate gives, within the scale's bounds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/GestureRecognizer.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "tests/ui/UiTestFixture.h"

namespace lumora::test {
namespace {

using platform::GestureRecognizerState;
using platform::InputResult;
using platform::LongPressGestureRecognizer;
using platform::Rect;
using platform::ScreenInput;

// A view that follows a finger itself, as a drawing pad or a photo cell does:
// a touch that ends on it toggles it.
class TouchPad : public platform::View {
public:
    TouchPad(Rect frame, CallLog& log) : View(frame), log_(log) {}
    bool handlesTouches() const override { return true; }
    void touchesBegan() override { log_.push_back("began"); }
    void touchesMoved() override { log_.push_back("moved"); }
    void touchesEnded() override {
        log_.push_back("ended");
        on = !on;
    }
    void touchesCancelled() override { log_.push_back("cancelled"); }
    bool on = false;

private:
    CallLog& log_;
};

const char* pressStateName(GestureRecognizerState s) {
    switch (s) {
        case GestureRecognizerState::Possible:
            return "possible";
        case GestureRecognizerState::Began:
            return "began";
        case GestureRecognizerState::Changed:
            return "changed";
        case GestureRecognizerState::Ended:
            return "ended";
        case GestureRecognizerState::Cancelled:
            return "cancelled";
        case GestureRecognizerState::Failed:
            return "failed";
    }
    return "?";
}

void holdFor(double seconds) {
    platform::RunLoop::main().runFor(platform::seconds(seconds));
}

class TouchTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        screen = std::make_shared<platform::ViewController>();
        app().keyWindow()->setRootViewController(screen);
        pad = std::make_shared<TouchPad>(Rect::make(20, 100, 200, 200), log);
        pad->setAccessibilityLabel("Pad");
        pad->setTag(31);
        // A label inside it: a finger that lands there reaches the pad.
        auto inner = std::make_shared<platform::View>(Rect::make(10, 10, 50, 20));
        inner->setAccessibilityLabel("Inner");
        pad->addSubview(inner);
        screen->view()->addSubview(pad);
        press = std::make_shared<LongPressGestureRecognizer>([this](LongPressGestureRecognizer& r) {
            log.push_back(std::string("press ") + pressStateName(r.state()));
        });
        pad->addGestureRecognizer(press);
    }

    CallLog log;
    std::shared_ptr<platform::ViewController> screen;
    std::shared_ptr<TouchPad> pad;
    std::shared_ptr<LongPressGestureRecognizer> press;
};

TEST_F(TouchTest, AHeldFingerFiresThePressAtItsDurationAndCancelsTheViewsTouch) {
    EXPECT_EQ(press->view(), pad.get());
    EXPECT_EQ(press->minimumPressDuration(), 0.5);
    EXPECT_EQ(ScreenInput::touchDown("Inner"), InputResult::Done);
    EXPECT_EQ(takeLog(log), (CallLog{"began"}));
    EXPECT_EQ(ScreenInput::touchDownTag(31), InputResult::Blocked) << "one finger at a time";
    holdFor(0.49);
    EXPECT_TRUE(log.empty()) << "not yet at 0.49 s";
    EXPECT_EQ(press->state(), GestureRecognizerState::Possible);
    holdFor(0.01);
    // The handler first, then the view's touch ends as cancelled.
    EXPECT_EQ(takeLog(log), (CallLog{"press began", "cancelled"}));
    EXPECT_EQ(press->state(), GestureRecognizerState::Began);
    // The press has the finger: moves reach it alone, and the end too.
    EXPECT_EQ(ScreenInput::touchMove(), InputResult::Done);
    EXPECT_EQ(ScreenInput::touchUp(), InputResult::Done);
    EXPECT_EQ(takeLog(log), (CallLog{"press changed", "press ended"}));
    EXPECT_EQ(press->state(), GestureRecognizerState::Possible);
    EXPECT_FALSE(pad->on);
    EXPECT_EQ(ScreenInput::touchMove(), InputResult::NotFound) << "no finger is down";
    EXPECT_EQ(ScreenInput::touchUp(), InputResult::NotFound);

    // The next touch starts afresh, with a duration of its own.
    press->setMinimumPressDuration(1.0);
    EXPECT_EQ(ScreenInput::touchDownTag(31), InputResult::Done);
    holdFor(0.99);
    EXPECT_EQ(takeLog(log), (CallLog{"began"}));
    holdFor(0.01);
    EXPECT_EQ(takeLog(log), (CallLog{"press began", "cancelled"}));
    EXPECT_EQ(ScreenInput::touchUp(), InputResult::Done);
    EXPECT_EQ(takeLog(log), (CallLog{"press ended"}));
}

TEST_F(TouchTest, AFingerThatMovesOrLiftsBeforeTheDurationFiresNothingAndEndsOnTheView) {
    EXPECT_EQ(ScreenInput::touchDown("Pad"), InputResult::Done);
    holdFor(0.3);
    EXPECT_EQ(ScreenInput::touchMove(), InputResult::Done);
    EXPECT_EQ(press->state(), GestureRecognizerState::Failed);
    holdFor(2);
    EXPECT_EQ(ScreenInput::touchUp(), InputResult::Done);
    EXPECT_EQ(takeLog(log), (CallLog{"began", "moved", "ended"}));
    EXPECT_EQ(press->state(), GestureRecognizerState::Possible);
    EXPECT_TRUE(pad->on);

    EXPECT_EQ(ScreenInput::touchDown("Pad"), InputResult::Done);
    holdFor(0.49);
    EXPECT_EQ(ScreenInput::touchUp(), InputResult::Done);
    holdFor(2);
    EXPECT_EQ(takeLog(log), (CallLog{"began", "ended"}));
    EXPECT_FALSE(pad->on);
}

TEST_F(TouchTest, ATapOnAViewThatHandlesTouchesIsATouchThatBeginsAndEnds) {
    for (bool expected : {true, false, true}) {
        EXPECT_EQ(ScreenInput::tap("Inner"), InputResult::Done);
        EXPECT_EQ(pad->on, expected);
        EXPECT_EQ(ScreenInput::tapOnView(*pad), InputResult::Done);
        EXPECT_EQ(pad->on, !expected);
        EXPECT_EQ(ScreenInput::tapTag(31), InputResult::Done);
        EXPECT_EQ(pad->on, expected);
    }
    holdFor(2);
    CallLog touches;
    for (int i = 0; i < 9; ++i) touches.insert(touches.end(), {"began", "ended"});
    EXPECT_EQ(log, touches) << "no press, and no touch left open";
}

TEST_F(TouchTest, AFingerFindsOnlyViewsThatTakeTouchesAndNotThroughADisabledOne) {
    auto plain = std::make_shared<platform::View>(Rect::make(0, 400, 50, 50));
    plain->setAccessibilityLabel("Plain");
    screen->view()->addSubview(plain);
    EXPECT_EQ(ScreenInput::touchDown("Plain"), InputResult::NoEffect);
    EXPECT_EQ(ScreenInput::touchDown("Nowhere"), InputResult::NotFound);
    EXPECT_EQ(ScreenInput::touchDown(""), InputResult::NotFound);

    // A recogniser alone makes a view take a finger.
    int fired = 0;
    plain->addGestureRecognizer(
        std::make_shared<LongPressGestureRecognizer>([&](LongPressGestureRecognizer&) { ++fired; }));
    EXPECT_EQ(ScreenInput::touchDown("Plain"), InputResult::Done);
    holdFor(0.5);
    EXPECT_EQ(ScreenInput::touchUp(), InputResult::Done);
    EXPECT_EQ(fired, 2);  // began, ended

    pad->setUserInteractionEnabled(false);
    EXPECT_EQ(ScreenInput::touchDown("Inner"), InputResult::NotInteractive);
    EXPECT_EQ(ScreenInput::tap("Inner"), InputResult::NotInteractive);
    EXPECT_TRUE(log.empty());
}

TEST_F(TouchTest, ARecognizerMovesToTheViewItIsAddedToAndOutlivesItSafely) {
    auto other = std::make_shared<platform::View>(Rect::make(0, 0, 10, 10));
    other->addGestureRecognizer(press);
    EXPECT_EQ(press->view(), other.get());
    EXPECT_TRUE(pad->gestureRecognizers().empty());
    other.reset();
    EXPECT_EQ(press->view(), nullptr);
}

// Gives the view to zoom, or none.
class ZoomDelegate : public platform::ScrollViewDelegate {
public:
    std::shared_ptr<platform::View> zoomed;
    int zooms = 0;
    std::shared_ptr<platform::View> viewForZoomingInScrollView(platform::ScrollView&) override {
        return zoomed;
    }
    void scrollViewDidZoom(platform::ScrollView&) override { ++zooms; }
};

class ZoomTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        screen = std::make_shared<platform::ViewController>();
        app().keyWindow()->setRootViewController(screen);
        scroll = std::make_shared<platform::ScrollView>(Rect::make(0, 0, 320, 400));
        scroll->setTag(40);
        scroll->setContentSize({300, 200});
        scroll->setMinimumZoomScale(1);
        scroll->setMaximumZoomScale(3);
        photo = std::make_shared<platform::View>(Rect::make(0, 0, 300, 200));
        scroll->addSubview(photo);
        scroll->setDelegate(zoom);
        screen->view()->addSubview(scroll);
    }
    // Where the zoomed view is drawn: scaled about its centre.
    Rect drawn() const {
        const Rect f = photo->frame();
        const double s = photo->transform().scaleX;
        return Rect::make(f.midX() - s * f.width() / 2, f.midY() - s * f.height() / 2, s * f.width(),
                          s * f.height());
    }

    std::shared_ptr<ZoomDelegate> zoom = std::make_shared<ZoomDelegate>();
    std::shared_ptr<platform::ViewController> screen;
    std::shared_ptr<platform::ScrollView> scroll;
    std::shared_ptr<platform::View> photo;
};

TEST_F(ZoomTest, APinchZoomsTheDelegatesViewBetweenTheBoundsFromItsCorner) {
    zoom->zoomed = photo;
    struct Step {
        double factor;
        double scale;
        int zooms;  // told so far
    };
    const std::vector<Step> steps = {
        {2, 2, 1},      // in
        {2, 3, 2},      // past the maximum: held at it
        {1.5, 3, 2},    // at the maximum already: nothing to tell
        {0.5, 1.5, 3},  // out
        {0.1, 1, 4},    // past the minimum
        {0.5, 1, 4},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.factor);
        EXPECT_EQ(ScreenInput::pinch(40, step.factor), InputResult::Done);
        EXPECT_DOUBLE_EQ(scroll->zoomScale(), step.scale);
        EXPECT_EQ(zoom->zooms, step.zooms);
        EXPECT_EQ(photo->transform(), platform::ViewTransform::scale(step.scale, step.scale));
        EXPECT_EQ(scroll->contentSize(), (platform::Size{300 * step.scale, 200 * step.scale}));
        const Rect at = drawn();
        EXPECT_NEAR(at.minX(), 0, 1e-9);
        EXPECT_NEAR(at.minY(), 0, 1e-9);
        EXPECT_NEAR(at.width(), 300 * step.scale, 1e-9);
    }

    // The program's zoom is held within the bounds as well; zooming out
    // brings an offset past the content's end back to it.
    scroll->setZoomScale(3);
    scroll->setContentOffset({580, 0});
    scroll->setZoomScale(0.2);
    EXPECT_EQ(scroll->zoomScale(), 1);
    EXPECT_EQ(scroll->contentOffset(), (platform::Point{0, 0}));
    EXPECT_NE(app().describeScreen().find("ScrollView (content 300x200, offset 0,0) #40"), std::string::npos);
    scroll->setZoomScale(2.5);
    EXPECT_NE(app().describeScreen().find("ScrollView (content 750x500, offset 0,0) (zoom 2.5) #40"),
              std::string::npos)
        << app().describeScreen();
}

TEST_F(ZoomTest, WithoutAViewToZoomOrRoomBetweenTheBoundsNothingZooms) {
    EXPECT_EQ(ScreenInput::pinch(40, 2), InputResult::NoEffect);
    scroll->setZoomScale(2);
    EXPECT_EQ(scroll->zoomScale(), 1);
    EXPECT_EQ(photo->transform(), platform::ViewTransform::identity());
    EXPECT_EQ(scroll->contentSize(), (platform::Size{300, 200}));
    EXPECT_EQ(zoom->zooms, 0);

    zoom->zoomed = photo;
    scroll->setMaximumZoomScale(1);
    EXPECT_EQ(ScreenInput::pinch(40, 2), InputResult::NoEffect);
    EXPECT_EQ(ScreenInput::pinch(41, 2), InputResult::NotFound);
    scroll->setMaximumZoomScale(3);
    EXPECT_EQ(ScreenInput::pinch(40, 0), InputResult::NoEffect);
    EXPECT_EQ(scroll->zoomScale(), 1);
    EXPECT_EQ(zoom->zooms, 0);
}

}  // namespace
}  // namespace lumora::test
