#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "Platform/Runtime/Condition.h"
#include "Platform/Runtime/OperationQueue.h"
#include "Platform/Runtime/ParkingLot.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "tests/support/ManualClockFixture.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

class ManualClockThreadTest : public lumora::test::ManualClockFixture {};

// Spins (busy, as the manual clock sees it) until `parked` counted threads wait.
void spinUntilParked(int parked) {
    while (ParkingLot::census().parked < parked) std::this_thread::yield();
}

}  // namespace

TEST_F(ManualClockThreadTest, WorkerSleepOfMinutesEndsAtOnceWhileTheMainThreadJoins) {
    Duration seen{};
    auto realStart = std::chrono::steady_clock::now();
    Thread t = Runtime::startThread("sleeper", [&] {
        Runtime::sleepFor(std::chrono::minutes(5));
        seen = elapsed();
    });
    t.join();
    EXPECT_EQ(seen, std::chrono::minutes(5));
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, 10s);
}

TEST_F(ManualClockThreadTest, ThreadsStartedThroughTheRuntimeAreCountedWhileTheyLive) {
    const int before = ParkingLot::census().counted;
    std::mutex m;
    Condition cond;
    bool release = false;
    Thread t = Runtime::startThread("counted", [&] {
        std::unique_lock<std::mutex> lk(m);
        cond.wait(lk, [&] { return release; });
    });
    EXPECT_EQ(ParkingLot::census().counted, before + 1);
    {
        std::lock_guard<std::mutex> lk(m);
        release = true;
    }
    cond.notifyAll();
    t.join();
    EXPECT_EQ(ParkingLot::census().counted, before);
}

TEST_F(ManualClockThreadTest, ExplicitAdvanceWakesOnlyTheWaitsThatFallDue) {
    clock().setAutoAdvance(false);
    std::mutex m;
    Condition cond;
    std::atomic<int> woke{0};
    Thread shortWait = Runtime::startThread("short", [&] {
        std::unique_lock<std::mutex> lk(m);
        EXPECT_FALSE(cond.waitFor(lk, 10s, [] { return false; }));
        woke = 1;
    });
    Thread longWait = Runtime::startThread("long", [&] {
        Runtime::sleepFor(60s);
        woke = 2;
    });
    spinUntilParked(2);  // both wait; the main thread spins, so it is busy
    clock().advance(9s);
    spinUntilParked(2);
    EXPECT_EQ(woke.load(), 0);
    clock().advance(1s);
    shortWait.join();  // joining parks the main thread, but auto-advance is off
    EXPECT_EQ(woke.load(), 1);
    clock().advance(50s);
    longWait.join();
    EXPECT_EQ(woke.load(), 2);
    EXPECT_EQ(elapsed(), 60s);
}

TEST_F(ManualClockThreadTest, BusyWorkerHoldsTimeStill) {
    Duration seenBySpinner{-1s}, seenBySleeper{};
    Thread sleeper = Runtime::startThread("sleeper", [&] {
        Runtime::sleepFor(1s);
        seenBySleeper = elapsed();
    });
    Thread spinner = Runtime::startThread("spinner", [&] {
        // Main (joining) and the sleeper wait: with this thread busy the clock
        // must not jump, however long we look.
        spinUntilParked(2);
        for (int i = 0; i < 1000; ++i) std::this_thread::yield();
        seenBySpinner = elapsed();
    });
    spinner.join();
    sleeper.join();
    EXPECT_EQ(seenBySpinner, 0s);
    EXPECT_EQ(seenBySleeper, 1s);
}

TEST_F(ManualClockThreadTest, LoopWatchingADescriptorCountsAsBusy) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
    bool got = false;
    SourceId id = RunLoop::main().addFdSource(fds[0], POLLIN, [&](short) {
        char c;
        got = ::read(fds[0], &c, 1) == 1;
    });
    Thread sleeper = Runtime::startThread("sleeper", [] { Runtime::sleepFor(1s); });
    // A peer outside the Runtime answers once the sleeper waits; the main loop
    // polls meanwhile, so the sleeper's deadline must not be jumped to.
    std::thread peer([&] {
        spinUntilParked(1);
        for (int i = 0; i < 1000; ++i) std::this_thread::yield();
        [[maybe_unused]] auto n = ::write(fds[1], "x", 1);
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return got; }, 30s));
    EXPECT_EQ(elapsed(), 0s);
    peer.join();
    RunLoop::main().removeSource(id);
    sleeper.join();
    EXPECT_EQ(elapsed(), 1s);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST_F(ManualClockThreadTest, WholeFlowWithNestedWaitsRunsWithoutSleeping) {
    // A task polls three times at 5.5 s on a worker while the main loop turns in
    // 1 s slices with a 0.4 s progress timer, as an upload screen would.
    OperationQueue queue("flow", 2);
    std::atomic<int> polls{0};
    std::atomic<bool> done{false};
    auto op = Operation::fromFunction([&] {
        for (int i = 0; i < 3; ++i) {
            Runtime::sleepFor(seconds(5.5));
            RunLoop::current().runFor(0s);
            ++polls;
        }
        done = true;
    });
    queue.addOperation(op);
    int progress = 0;
    TimerId timer = RunLoop::main().addTimer(seconds(0.4), true, [&] { ++progress; });
    int slices = 0;
    while (!done) {
        RunLoop::main().runFor(seconds(1));
        ++slices;
    }
    RunLoop::main().cancelTimer(timer);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(polls.load(), 3);
    // The task ends at 16.5 s, inside the 17th slice; the timer fired at every
    // 0.4 s up to 16.8 s.
    EXPECT_EQ(slices, 17);
    EXPECT_EQ(progress, 42);
    EXPECT_EQ(elapsed(), 17s);
}

TEST_F(ManualClockThreadTest, HandleDroppedByItsOwnThreadDetachesInsteadOfWaitingForItself) {
    auto mutex = std::make_shared<std::mutex>();
    auto holder = std::make_shared<Thread>();
    std::weak_ptr<Thread> watch = holder;
    {
        // The thread owns the last reference to its own handle.
        std::lock_guard<std::mutex> lk(*mutex);
        *holder = Runtime::startThread("owns-itself", [mutex, holder]() mutable {
            std::lock_guard<std::mutex> inner(*mutex);  // until the handle is stored
            holder.reset();
        });
        holder.reset();  // before the thread can go on, so its reset is the last
    }
    while (!watch.expired()) Runtime::sleepFor(1ms);
    SUCCEED();
}
