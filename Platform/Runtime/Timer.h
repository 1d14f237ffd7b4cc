#pragma once

#include <functional>
#include <memory>

#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform {

// A timer on a run loop that someone holds: it runs its block every interval
// (once, when it does not repeat) until it is invalidated or the last holder
// lets go of it. The block, and whatever it holds, stays alive until then:
// a screen a timer's block holds lives as long as the timer.
//
// Made, fired, invalidated and released on the loop's thread.
class Timer {
public:
    // On the given loop; without one, on the main loop.
    static std::shared_ptr<Timer> scheduledTimer(Duration interval, bool repeats, std::function<void()> block,
                                                 std::shared_ptr<RunLoop> loop = nullptr);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Stops it for good and lets go of the block; a second call changes nothing.
    void invalidate();
    bool isValid() const { return static_cast<bool>(block_); }
    Duration timeInterval() const { return interval_; }
    bool repeats() const { return repeats_; }

private:
    Timer(Duration interval, bool repeats, std::function<void()> block, std::shared_ptr<RunLoop> loop);
    void fire();

    Duration interval_;
    bool repeats_;
    std::function<void()> block_;
    std::weak_ptr<RunLoop> loop_;
    TimerId id_ = 0;
};

}  // namespace platform
