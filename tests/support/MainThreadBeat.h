#pragma once

#include <algorithm>
#include <chrono>
#include <memory>

#include "Platform/Runtime/Timer.h"

namespace lumora::test {

// The largest gap between the turns of a main-thread timer that beats
// every 50 ms while it lives: how long the main thread was held.
class MainThreadBeat {
public:
    MainThreadBeat()
        : last_(std::chrono::steady_clock::now()),
          timer_(platform::Timer::scheduledTimer(platform::milliseconds(50), true, [this] { beat(); })) {}
    ~MainThreadBeat() { timer_->invalidate(); }
    std::chrono::steady_clock::duration longestGap() {
        beat();
        return longest_;
    }

private:
    void beat() {
        const auto now = std::chrono::steady_clock::now();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    std::chrono::steady_clock::time_point last_;
    std::chrono::steady_clock::duration longest_{};
    std::shared_ptr<platform::Timer> timer_;
};

}  // namespace lumora::test
