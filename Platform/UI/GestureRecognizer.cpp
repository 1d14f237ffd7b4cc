#include "Platform/UI/GestureRecognizer.h"

#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/View.h"

namespace platform {

LongPressGestureRecognizer::LongPressGestureRecognizer(Handler handler) : handler_(std::move(handler)) {
    assertMainThread();
}

LongPressGestureRecognizer::~LongPressGestureRecognizer() {
    if (timer_) timer_->invalidate();
}

void LongPressGestureRecognizer::touchBegan() {
    assertMainThread();
    if (timer_) timer_->invalidate();
    state_ = GestureRecognizerState::Possible;
    std::weak_ptr<LongPressGestureRecognizer> weak = weak_from_this();
    timer_ = Timer::scheduledTimer(seconds(duration_), false, [weak] {
        if (auto self = weak.lock()) self->fire();
    });
}

void LongPressGestureRecognizer::fire() {
    timer_.reset();
    if (state_ != GestureRecognizerState::Possible) return;
    auto self = shared_from_this();
    // The handler may let go of the view; it still hears its touch end.
    auto view = view_ ? view_->weak_from_this().lock() : nullptr;
    state_ = GestureRecognizerState::Began;
    if (handler_) handler_(*this);
    // The press has the finger now: the view's own touch ends, as the device
    // cancels it once a recogniser begins.
    if (view) view->touchesCancelled();
}

void LongPressGestureRecognizer::touchMoved() {
    assertMainThread();
    switch (state_) {
        case GestureRecognizerState::Possible:
            // A finger that wanders before the press is long enough is no press.
            if (timer_) timer_->invalidate();
            timer_.reset();
            state_ = GestureRecognizerState::Failed;
            break;
        case GestureRecognizerState::Began:
        case GestureRecognizerState::Changed: {
            auto self = shared_from_this();
            state_ = GestureRecognizerState::Changed;
            if (handler_) handler_(*this);
            break;
        }
        default:
            break;
    }
}

void LongPressGestureRecognizer::touchEnded() {
    assertMainThread();
    if (timer_) timer_->invalidate();
    timer_.reset();
    auto self = shared_from_this();
    if (state_ == GestureRecognizerState::Began || state_ == GestureRecognizerState::Changed) {
        state_ = GestureRecognizerState::Ended;
        if (handler_) handler_(*this);
    } else {
        state_ = GestureRecognizerState::Failed;
    }
    state_ = GestureRecognizerState::Possible;
}

}  // namespace platform
