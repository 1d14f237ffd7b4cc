/*
 * Pins down how the main run loop orders its work on a manual clock: posted calls, one-shot and
 * repeating timers, nested runs, stop requests and file descriptor sources. Each test queues work,
 * turns the loop with runFor(), runUntil() or run(), and compares a log or counter with the
 * elapsed test time. Callbacks run on the test's own thread while the loop turns, so what they
 * share with the test needs no lock.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "tests/support/ManualClockFixture.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

class RunLoopTest : public lumora::test::ManualClockFixture {
protected:
    RunLoop& loop() { return RunLoop::main(); }
    std::vector<std::string> log;
};

}  // namespace

TEST_F(RunLoopTest, PostedCallsRunInOrderAndLaterPostsWaitForTheNextTurn) {
    loop().post([&] {
        log.push_back("a");
        loop().post([&] { log.push_back("c"); });
    });
    loop().post([&] { log.push_back("b"); });
    loop().runFor(0s);  // exactly one turn: "c" was posted during it
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(loop().pendingCount(), 1u);
    loop().runFor(0s);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(loop().pendingCount(), 0u);
}

TEST_F(RunLoopTest, TimersFireInDueOrderWithTiesInCreationOrder) {
    // Creation order differs from due order on purpose: "zero" is created last but fires first,
    // while tie1 and tie2, both due at 0.2 s, keep the order they were created in.
    struct Case {
        const char* name;
        double delay;
    } cases[] = {{"late", 0.5}, {"tie1", 0.2}, {"early", 0.1}, {"tie2", 0.2}, {"zero", 0}};
    for (const auto& c : cases)
        loop().performAfter(seconds(c.delay), [&, n = std::string(c.name)] { log.push_back(n); });
    loop().runFor(1s);
    EXPECT_EQ(log, (std::vector<std::string>{"zero", "early", "tie1", "tie2", "late"}));
    // The run lasts its full second although the last timer was due at 0.5 s.
    EXPECT_EQ(elapsed(), 1s);
}

TEST_F(RunLoopTest, DelayedCallDoesNotFireEarly) {
    bool fired = false;
    loop().performAfter(seconds(0.1), [&] { fired = true; });
    loop().runFor(seconds(0.09));
    EXPECT_FALSE(fired);
    // The two runs add up to exactly 0.1 s, so a timer due at the very end of a run still fires in
    // it.
    loop().runFor(seconds(0.01));
    EXPECT_TRUE(fired);
}

TEST_F(RunLoopTest, RepeatingTimerFiresEachIntervalUnderTheManualClock) {
    std::vector<Duration> at;
    TimerId id = loop().addTimer(seconds(0.3), true, [&] { at.push_back(elapsed()); });
    loop().runFor(1s);
    // The next firing would be at 1200 ms, beyond the run of 1 s.
    EXPECT_EQ(at, (std::vector<Duration>{300ms, 600ms, 900ms}));
    loop().cancelTimer(id);
    loop().runFor(1s);
    EXPECT_EQ(at.size(), 3u);
    EXPECT_EQ(loop().pendingCount(), 0u);
}

TEST_F(RunLoopTest, WorkWithinAHorizonCountsPostsAndOneShotsButNotRepeatingTimers) {
    // Stays alive through all the checks below, so each false answer also shows that it is not
    // counted.
    const TimerId ticking = loop().addTimer(seconds(0.01), true, [] {});
    EXPECT_FALSE(loop().hasWorkWithin(1s)) << "a repeating timer never ends: it is not work to wait for";

    const TimerId soon = loop().performAfter(seconds(0.5), [] {});
    // The horizon is inclusive: a call due in 0.5 s is missed at 0.499 s and counted at 0.5 s.
    EXPECT_FALSE(loop().hasWorkWithin(seconds(0.499)));
    EXPECT_TRUE(loop().hasWorkWithin(seconds(0.5)));
    loop().cancelTimer(soon);
    EXPECT_FALSE(loop().hasWorkWithin(1s));

    loop().post([] {});
    EXPECT_TRUE(loop().hasWorkWithin(0s));
    loop().runFor(0s);
    EXPECT_FALSE(loop().hasWorkWithin(1s));
    loop().cancelTimer(ticking);
}

TEST_F(RunLoopTest, RepeatingTimerCancelledFromItsOwnCallbackStops) {
    int fires = 0;
    // Declared before the timer and captured by reference, because the callback needs the value
    // that addTimer() returns.
    TimerId id = 0;
    id = loop().addTimer(1s, true, [&] {
        if (++fires == 2) loop().cancelTimer(id);
    });
    loop().runFor(10s);
    EXPECT_EQ(fires, 2);
}

TEST_F(RunLoopTest, MissedIntervalsCollapseIntoOneFiring) {
    clock().setAutoAdvance(false);
    int fires = 0;
    loop().addTimer(1s, true, [&] { ++fires; });
    // Ten intervals pass without a turn of the loop. The single late firing at 10 s puts the next
    // one at 11 s, so the turn at 10.5 s finds nothing due.
    clock().advance(10s);
    loop().runFor(0s);
    EXPECT_EQ(fires, 1);
    clock().advance(seconds(0.5));
    loop().runFor(0s);
    EXPECT_EQ(fires, 1);  // next due one interval after the late firing
    clock().advance(seconds(0.5));
    loop().runFor(0s);
    EXPECT_EQ(fires, 2);
}

TEST_F(RunLoopTest, NestedTurnKeepsPostingOrderAndRunsTimers) {
    loop().post([&] {
        log.push_back("outer-begin");
        // The nested run takes over "second" and "third", which were already posted, then moves on
        // to the timer at 1 s and ends at 2 s. Only then does the outer call go on.
        loop().runFor(2s);
        log.push_back("outer-end");
    });
    loop().post([&] { log.push_back("second"); });
    loop().performAfter(1s, [&] { log.push_back("timer"); });
    loop().post([&] { log.push_back("third"); });
    loop().runFor(0s);
    EXPECT_EQ(log, (std::vector<std::string>{"outer-begin", "second", "third", "timer", "outer-end"}));
    EXPECT_EQ(elapsed(), 2s);
}

TEST_F(RunLoopTest, RepeatingTimerIsNotReenteredByANestedTurn) {
    int depth = 0, maxDepth = 0, fires = 0;
    TimerId id = loop().addTimer(seconds(0.5), true, [&] {
        ++fires;
        maxDepth = std::max(maxDepth, ++depth);
        // The nested run lasts from 0.5 s to 3.5 s. Entering this callback again during it would
        // raise depth to 2.
        if (fires == 1) loop().runFor(3s);  // spans several intervals of this timer
        --depth;
    });
    loop().runFor(seconds(4));
    loop().cancelTimer(id);
    EXPECT_EQ(maxDepth, 1);
    // Only a lower bound is asked for: at least one more firing once the nested run has ended.
    EXPECT_GE(fires, 2);
}

TEST_F(RunLoopTest, RunUntilStopsWhenThePredicateHoldsOrTheLimitPasses) {
    bool flag = false;
    loop().performAfter(3s, [&] { flag = true; });
    EXPECT_TRUE(loop().runUntil([&] { return flag; }, 10s));
    // The run ended when the timer at 3 s made the predicate true, not at its 10 s limit.
    EXPECT_EQ(elapsed(), 3s);
    EXPECT_FALSE(loop().runUntil([] { return false; }, seconds(0.2)));
    EXPECT_EQ(elapsed(), 3s + 200ms);
}

TEST_F(RunLoopTest, StopEndsTheInnermostRun) {
    loop().performAfter(1s, [&] {
        log.push_back("outer-timer");
        loop().performAfter(1s, [&] {
            log.push_back("inner-stop");
            loop().stop();
        });
        // The stop at 2 s ends only this inner run. The outer one goes on until the second stop, 1
        // s later, which makes 3 s in all.
        loop().run();
        log.push_back("inner-returned");
        loop().performAfter(1s, [&] { loop().stop(); });
    });
    loop().run();
    EXPECT_EQ(log, (std::vector<std::string>{"outer-timer", "inner-stop", "inner-returned"}));
    EXPECT_EQ(elapsed(), 3s);
}

TEST_F(RunLoopTest, StopBeforeRunEndsTheNextRunAtOnce) {
    // The stop must be remembered, since nothing queued here would end the following run.
    loop().stop();
    loop().run();
    EXPECT_EQ(elapsed(), 0s);
}

TEST_F(RunLoopTest, FdSourceDeliversReadableInputUntilRemoved) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
    std::string got;
    SourceId id = loop().addFdSource(fds[0], POLLIN, [&](short revents) {
        ASSERT_TRUE(revents & POLLIN);
        char buf[16];
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    });
    ASSERT_EQ(::write(fds[1], "hi", 2), 2);
    EXPECT_TRUE(loop().runUntil([&] { return got == "hi"; }, 5s));
    loop().removeSource(id);
    // This byte stays unread in the pipe; a source still registered would append it to `got`.
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    loop().runFor(0s);
    EXPECT_EQ(got, "hi");
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST_F(RunLoopTest, DiscardPendingDropsTimersAndCalls) {
    bool ran = false;
    loop().post([&] { ran = true; });
    loop().addTimer(1s, true, [&] { ran = true; });
    // The count takes in both the posted call and the repeating timer.
    EXPECT_EQ(loop().pendingCount(), 2u);
    loop().discardPending();
    // Runs past the timer's 1 s interval, so a timer that had survived would show.
    loop().runFor(2s);
    EXPECT_FALSE(ran);
}
