/*
 * Checks when a timer on the main loop fires, what ends it and how long its block lives, by
 * turning the loop through test time and counting firings.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Timer.h"
#include "tests/support/ManualClockFixture.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

class TimerTest : public lumora::test::ManualClockFixture {};

TEST_F(TimerTest, RepeatsUntilInvalidatedAndThenLetsGoOfItsBlock) {
    int fired = 0;
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    auto timer = Timer::scheduledTimer(30s, true, [&fired, held] { ++fired; });
    // Leaves the block's copy as the only owner, so `watch` expires exactly when the block is
    // destroyed.
    held.reset();
    EXPECT_TRUE(timer->isValid());
    EXPECT_EQ(timer->timeInterval(), Duration(30s));

    RunLoop::main().runFor(29s);
    EXPECT_EQ(fired, 0);
    // Runs from 29 s to 91 s, so the firing at 90 s still falls inside.
    RunLoop::main().runFor(62s);  // at 30, 60 and 90 s
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(watch.expired());  // what the block holds lives with the timer

    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    EXPECT_TRUE(watch.expired());
    RunLoop::main().runFor(120s);
    EXPECT_EQ(fired, 3);
    timer->invalidate();  // again: nothing to do
}

TEST_F(TimerTest, OneShotEndsAfterFiringAndALastHolderLettingGoStopsIt) {
    int once = 0;
    auto single = Timer::scheduledTimer(1s, false, [&] { ++once; });
    RunLoop::main().runFor(5s);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(single->isValid());

    int dropped = 0;
    auto gone = Timer::scheduledTimer(1s, true, [&] { ++dropped; });
    RunLoop::main().runFor(1s);
    EXPECT_EQ(dropped, 1);
    // The loop does not keep the timer alive: dropping the only pointer stops it.
    gone.reset();
    RunLoop::main().runFor(5s);
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(RunLoop::main().pendingCount(), 0u);
}

TEST_F(TimerTest, BlockMayInvalidateAndReleaseItsOwnTimer) {
    std::shared_ptr<Timer> timer;
    int fired = 0;
    timer = Timer::scheduledTimer(1s, true, [&] {
        ++fired;
        // The timer is ended and released while its own block runs, so the block must outlive both
        // calls.
        timer->invalidate();
        timer.reset();
    });
    RunLoop::main().runFor(3s);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer);
}

}  // namespace
