#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"

namespace lumora::test {

// Installs a fresh ManualClock for its lifetime and puts the previous clock
// back afterwards. The main loop is emptied on both ends, so that timers and
// calls one test leaves behind never run inside the next.
class ScopedManualClock {
public:
    explicit ScopedManualClock(bool autoAdvance = true)
        : previous_(platform::Runtime::clockPtr()), clock_(std::make_shared<platform::ManualClock>()) {
        clock_->setAutoAdvance(autoAdvance);
        platform::RunLoop::main().discardPending();
        platform::Runtime::setClock(clock_);
    }
    ~ScopedManualClock() {
        platform::RunLoop::main().discardPending();
        platform::Runtime::setClock(previous_);
    }
    ScopedManualClock(const ScopedManualClock&) = delete;
    ScopedManualClock& operator=(const ScopedManualClock&) = delete;

    platform::ManualClock& clock() { return *clock_; }

private:
    std::shared_ptr<platform::Clock> previous_;
    std::shared_ptr<platform::ManualClock> clock_;
};

// A test whose time runs on a ManualClock that auto-advances: waits of the
// whole flow, nested ones included, complete without real sleeping. Objects
// that own threads (queues) should be test members or locals so they are gone
// before TearDown restores the clock.
class ManualClockFixture : public ::testing::Test {
protected:
    void SetUp() override { scoped_ = std::make_unique<ScopedManualClock>(true); }
    void TearDown() override { scoped_.reset(); }

    platform::ManualClock& clock() { return scoped_->clock(); }
    // Time that has passed on the manual clock since the test began.
    platform::Duration elapsed() { return clock().elapsed(); }

private:
    std::unique_ptr<ScopedManualClock> scoped_;
};

// Moves a hand-driven clock on by one second at a time until `done` holds or
// `limitSeconds` have passed; answers the seconds moved. After each second
// it gives the other threads up to `settle` of real time to see it (a loop
// that watches sockets looks at the clock every few milliseconds), so that
// a one-second slice of theirs ends with each step.
inline int stepSecondsUntil(platform::ManualClock& clock, const std::atomic<bool>& done, int limitSeconds,
                            std::chrono::milliseconds settle = std::chrono::milliseconds(100)) {
    int moved = 0;
    while (!done.load() && moved < limitSeconds) {
        clock.advance(platform::seconds(1));
        ++moved;
        const auto until = std::chrono::steady_clock::now() + settle;
        while (!done.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    }
    return moved;
}

}  // namespace lumora::test
