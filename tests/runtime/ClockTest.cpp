/*
 * Checks the runtime's time sources and the waits built on them. The first tests read the system
 * clock and drive manual clocks by hand. The ClockWaitTest cases then sleep and wait on the
 * fixture's manual clock, which jumps to the next deadline once the main thread waits, so minutes
 * of clock time cost almost no real time.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Condition.h"
#include "Platform/Runtime/Runtime.h"
#include "tests/support/ManualClockFixture.h"

using namespace platform;
using namespace std::chrono_literals;

TEST(Duration, SecondsHelperConvertsProtocolValues) {
    struct Case {
        // 0.3 and 0.1 have no exact binary form, yet each must equal its literal exactly, with no
        // tolerance.
        double s;
        Duration expected;
    } cases[] = {{0.3, 300ms}, {5, 5s}, {0.1, 100ms}, {1.0, 1s}, {0.2, 200ms}, {40, 40s}, {0, 0ns}};
    for (const auto& c : cases) EXPECT_EQ(seconds(c.s), c.expected) << c.s;
    static_assert(seconds(1.5) == 1500ms);
}

TEST(SystemClockTest, IsTheDefaultAndMovesForward) {
    auto clock = Runtime::clockPtr();
    ASSERT_TRUE(clock->isRealTime());
    EXPECT_EQ(Runtime::manualClock(), nullptr);
    MonoTime a = Runtime::now();
    MonoTime b = Runtime::now();
    // Two reads may fall on the same tick, so equal times are allowed.
    EXPECT_LE(a, b);
}

TEST(ManualClockTest, AdvanceMovesMonotonicAndWallTimeTogether) {
    ManualClock clock(WallTime(std::chrono::hours(1000)));
    MonoTime m0 = clock.now();
    EXPECT_EQ(clock.wallNow(), WallTime(std::chrono::hours(1000)));
    clock.advance(90s);
    EXPECT_EQ(clock.now() - m0, 90s);
    EXPECT_EQ(clock.wallNow(), WallTime(std::chrono::hours(1000)) + 90s);
    clock.advance(-5s);  // time never runs backwards
    // m0 now lies 90 s in the past, so elapsed time must stay at 90 s.
    clock.advanceTo(m0);
    EXPECT_EQ(clock.elapsed(), 90s);
    // The target is a point in time, not a step: from 90 s this adds only 10 s.
    clock.advanceTo(m0 + 100s);
    EXPECT_EQ(clock.elapsed(), 100s);
}

TEST(ManualClockTest, ScopedClockIsInstalledAndRestored) {
    auto before = Runtime::clockPtr();
    {
        lumora::test::ScopedManualClock scoped(false);
        EXPECT_EQ(Runtime::manualClock(), &scoped.clock());
        EXPECT_EQ(&Runtime::clock(), &scoped.clock());
    }
    EXPECT_EQ(Runtime::clockPtr(), before);
    EXPECT_EQ(Runtime::manualClock(), nullptr);
}

class ClockWaitTest : public lumora::test::ManualClockFixture {};

TEST_F(ClockWaitTest, MainThreadSleepJumpsExactlyToItsDeadline) {
    auto realStart = std::chrono::steady_clock::now();
    Runtime::sleepFor(std::chrono::minutes(5));
    EXPECT_EQ(elapsed(), std::chrono::minutes(5));
    Runtime::sleepUntil(Runtime::now() - 1s);  // a past deadline returns at once
    EXPECT_EQ(elapsed(), std::chrono::minutes(5));
    // Real time, with slack for a slow machine, but far below the five minutes slept.
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, 10s);
}

TEST_F(ClockWaitTest, ConditionWaitTimesOutOnTheClock) {
    std::mutex m;
    Condition cond;
    std::unique_lock<std::mutex> lk(m);
    bool ready = false;
    // Nothing sets `ready`, so the wait ends at its deadline and returns the predicate's last
    // value.
    EXPECT_FALSE(cond.waitFor(lk, seconds(5), [&] { return ready; }));
    EXPECT_EQ(elapsed(), 5s);
    ready = true;
    EXPECT_TRUE(cond.waitFor(lk, seconds(5), [&] { return ready; }));
    EXPECT_EQ(elapsed(), 5s);  // a true predicate does not wait
}
