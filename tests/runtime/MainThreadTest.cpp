/*
 * Checks how blocks reach the main thread: a synchronous dispatch holds its caller until the block
 * has run, while an asynchronous one queues it for the main run loop. Tests with a worker turn
 * that loop until a flag or count shows the work is done, and only then join. Joining first would
 * leave a synchronous dispatch waiting for a loop that no longer turns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "Platform/Runtime/MainThread.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "tests/support/ManualClockFixture.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {
class MainThreadTest : public lumora::test::ManualClockFixture {};
}  // namespace

TEST_F(MainThreadTest, SyncDispatchOnTheMainThreadRunsInline) {
    ASSERT_TRUE(Runtime::isMainThread());
    std::vector<int> order;
    // Queued first but run second: the inline dispatch below does not drain the queue.
    dispatchAsyncMain([&] { order.push_back(2); });
    dispatchSyncMain([&] { order.push_back(1); });
    EXPECT_EQ(order, std::vector<int>{1});
    RunLoop::main().runFor(0s);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(MainThreadTest, SyncDispatchFromAWorkerWaitsForTheMainLoop) {
    std::atomic<bool> ranOnMain{false}, workerSawResult{false}, workerDone{false};
    Thread worker = Runtime::startThread("worker", [&] {
        EXPECT_FALSE(Runtime::isMainThread());
        // A plain local is enough, since the worker stays blocked until the main thread has
        // written it.
        int value = 0;
        dispatchSyncMain([&] {
            ranOnMain = Runtime::isMainThread();
            value = 42;
        });
        workerSawResult = value == 42;
        workerDone = true;
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return workerDone.load(); }, 10s));
    worker.join();
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(workerSawResult);
}

TEST_F(MainThreadTest, SyncDispatchRethrowsOnTheCallingThread) {
    std::atomic<bool> caught{false}, finished{false};
    Thread worker = Runtime::startThread("worker", [&] {
        try {
            dispatchSyncMain([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error& e) {
            caught = std::string(e.what()) == "boom";
        }
        // Set outside the try, so a missing exception fails the check on `caught` instead of
        // running into the time limit.
        finished = true;
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return finished.load(); }, 10s));
    worker.join();
    EXPECT_TRUE(caught);
}

TEST_F(MainThreadTest, AsyncDispatchesFromOneWorkerKeepTheirOrder) {
    std::vector<int> seen;  // touched on the main thread only
    Thread worker = Runtime::startThread("worker", [&] {
        for (int i = 0; i < 100; ++i) {
            // `i` is copied because the loop may have moved on before the block runs.
            dispatchAsyncMain([&seen, i] { seen.push_back(i); });
            // Sleeps at 0, 10, up to 90, ten in all, which gives the 10 s expected at the end.
            if (i % 10 == 0) Runtime::sleepFor(1s);
        }
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return seen.size() == 100; }, 60s));
    worker.join();
    for (int i = 0; i < 100; ++i) ASSERT_EQ(seen[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(elapsed(), 10s);
}
