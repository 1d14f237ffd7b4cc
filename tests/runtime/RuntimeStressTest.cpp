/*
 * Loads several queues, their workers' loops and the main loop with random work, then checks that
 * the counts add up. One shared routine runs on both the manual and the system clock, and a
 * further test has many threads post to the main loop at once. Posted calls arrive only while the
 * main thread turns its loop.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <vector>

#include "Platform/Runtime/MainThread.h"
#include "Platform/Runtime/OperationQueue.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "tests/support/ManualClockFixture.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Many operations on several queues of different widths: some wait on the
// clock, some turn their own loop, some post to the main loop, some depend on
// operations of another queue and some are cancelled. Every operation must
// finish exactly once and every main-loop post must arrive.
void stress(int count) {
    std::vector<std::unique_ptr<OperationQueue>> queues;
    for (int w : {1, 2, 3, 4}) queues.push_back(std::make_unique<OperationQueue>("stress", w));
    std::atomic<int> completed{0}, posted{0};
    // One run counter per operation, sized up front because atomics cannot be moved when a vector
    // grows.
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
    int arrived = 0;  // main thread only
    // The fixed seed repeats the same choices in every run; only the thread timing varies.
    std::mt19937 rng(12345);
    std::vector<std::shared_ptr<Operation>> ops;
    for (int i = 0; i < count; ++i) {
        const int kind = static_cast<int>(rng() % 5);
        auto op = Operation::fromFunction([&, kind, i] {
            ++runs[static_cast<std::size_t>(i)];
            switch (kind) {
                case 0:
                    // `kind` is 0 in this branch, so the sleep is 1 ms.
                    Runtime::sleepFor(std::chrono::milliseconds(1 + kind));
                    break;
                case 1:
                    RunLoop::current().runFor(0s);
                    break;
                case 2:
                    ++posted;
                    dispatchAsyncMain([&arrived] { ++arrived; });
                    break;
                default:
                    break;
            }
        });
        op->setCompletion([&] { ++completed; });
        // Picks only among operations added earlier, so the dependencies cannot form a cycle,
        // though they may cross queues.
        if (!ops.empty() && rng() % 4 == 0) op->addDependency(ops[rng() % ops.size()]);
        ops.push_back(op);
        queues[rng() % queues.size()]->addOperation(op);
        // May hit an operation that is pending, running or finished, even the one just added. A
        // cancelled one may therefore have run once or not at all.
        if (rng() % 10 == 0) ops[rng() % ops.size()]->cancel();
    }
    for (auto& q : queues) q->waitUntilAllOperationsAreFinished();
    // With the queues drained, `posted` no longer changes and is a fixed target.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return arrived == posted.load(); }, 60s));
    for (std::size_t i = 0; i < ops.size(); ++i) {
        ASSERT_TRUE(ops[i]->isFinished()) << i;
        ASSERT_FALSE(ops[i]->isExecuting()) << i;
        // Run at most once; an operation never cancelled must have run.
        ASSERT_LE(runs[i].load(), 1) << i;
        if (!ops[i]->isCancelled()) {
            ASSERT_EQ(runs[i].load(), 1) << i;
        }
    }
    // Cancelled operations are included: completions run for them too.
    EXPECT_EQ(completed.load(), count);
    for (auto& q : queues) EXPECT_EQ(q->operationCount(), 0u);
}

class RuntimeStressManualClock : public lumora::test::ManualClockFixture {};

}  // namespace

TEST_F(RuntimeStressManualClock, ManyOperationsOnSeveralQueues) {
    stress(2000);
}

TEST(RuntimeStressSystemClock, ManyOperationsOnSeveralQueues) {
    // No fixture resets the main loop here, so work left by earlier tests is dropped first.
    RunLoop::main().discardPending();
    stress(2000);
}

TEST(RuntimeStressSystemClock, ManyThreadsPostingToOneLoop) {
    RunLoop::main().discardPending();
    constexpr int kThreads = 8, kPosts = 500;
    // Needs no atomic: the posted calls and the predicate both run on the main thread.
    int received = 0;
    std::vector<Thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.push_back(Runtime::startThread("poster", [&received] {
            for (int i = 0; i < kPosts; ++i) dispatchAsyncMain([&received] { ++received; });
        }));
    // Ends as soon as all 4000 calls have arrived; the 60 s only bound a hang.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return received == kThreads * kPosts; }, 60s));
    for (auto& t : threads) t.join();
}
