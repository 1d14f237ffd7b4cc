#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Platform/Runtime/Timer.h"

namespace platform {

class View;

enum class GestureRecognizerState { Possible, Began, Changed, Ended, Cancelled, Failed };

// A long press: a finger held still on the view for minimumPressDuration
// (0.5 s on the runtime clock, a main-loop timer armed as the touch begins)
// begins it; the handler hears Began then, Changed for each move after it,
// and Ended when the finger lifts. A finger that moves or lifts before then
// fails it, and the handler hears nothing. When it begins, the view's own
// touch is cancelled (View::touchesCancelled), after the handler has run, as
// on the device. After each touch the state is Possible again. Main thread
// only.
class LongPressGestureRecognizer : public std::enable_shared_from_this<LongPressGestureRecognizer> {
public:
    using Handler = std::function<void(LongPressGestureRecognizer&)>;
    explicit LongPressGestureRecognizer(Handler handler);
    ~LongPressGestureRecognizer();

    double minimumPressDuration() const { return duration_; }
    void setMinimumPressDuration(double seconds) { duration_ = seconds; }
    GestureRecognizerState state() const { return state_; }
    // The view it is attached to (View::addGestureRecognizer); not owned.
    View* view() const { return view_; }

    // From the view's touch delivery (ScreenInput).
    void touchBegan();
    void touchMoved();
    void touchEnded();

private:
    friend class View;
    void fire();

    Handler handler_;
    double duration_ = 0.5;
    GestureRecognizerState state_ = GestureRecognizerState::Possible;
    View* view_ = nullptr;
    std::shared_ptr<Timer> timer_;
};

}  // namespace platform
