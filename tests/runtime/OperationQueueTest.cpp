/*
 * Checks the operation queue and its operations on a manual clock: how the width bounds
 * concurrency, in which order operations start, and what dependencies, cancelling, exceptions and
 * destruction do. Operations sleep or turn a run loop on that clock, so elapsed test time shows
 * what ran in parallel and what was cut short. The bodies report through a mutex-guarded log or
 * captured flags, which the test thread reads after waiting on the queue or the operation.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Runtime/OperationQueue.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "tests/support/ManualClockFixture.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

class OperationQueueTest : public lumora::test::ManualClockFixture {
protected:
    void record(const std::string& s) {
        std::lock_guard<std::mutex> lk(m);
        log.push_back(s);
    }
    // Returns a copy and leaves the log as it is, so a second call gives the same entries again.
    std::vector<std::string> takeLog() {
        std::lock_guard<std::mutex> lk(m);
        return log;
    }
    // An operation that waits on the clock until cancelled or `limit` passed.
    static std::shared_ptr<Operation> waiter(Duration limit, std::atomic<bool>* sawCancel = nullptr) {
        // The body has to poll its own operation, which does not exist until fromFunction()
        // returns. It therefore captures a shared cell that is filled afterwards. The cell holds a
        // weak pointer, since a strong one would make the operation own itself through its
        // function.
        auto self = std::make_shared<std::weak_ptr<Operation>>();
        auto op = Operation::fromFunction([self, limit, sawCancel] {
            auto me = self->lock();
            // Yields true when the cancel ended the wait and false when the limit passed, which is
            // what sawCancel reports.
            bool cancelled = RunLoop::current().runUntil([&] { return me->isCancelled(); }, limit);
            if (sawCancel) *sawCancel = cancelled;
        });
        *self = op;
        return op;
    }

    std::mutex m;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(OperationQueueTest, WidthBoundsConcurrencyAndWaitsRunInParallel) {
    // Six sleeps of 1 s run in rounds of `width`: width 2 needs three rounds and so 3 s, width 6
    // needs one.
    struct Case {
        int width;
        Duration expectedTime;
    } cases[] = {{1, 6s}, {2, 3s}, {3, 2s}, {6, 1s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        OperationQueue queue("width", c.width);
        std::atomic<int> now{0}, peak{0};
        // The clock runs on from case to case, so each case measures from its own start.
        const Duration start = elapsed();
        for (int i = 0; i < 6; ++i) {
            queue.addOperation([&] {
                int n = ++now;
                int p = peak.load();
                // Raises the peak without a lock. A failed exchange reloads p, so the loop ends as
                // soon as another operation has recorded a count at least as high as n.
                while (n > p && !peak.compare_exchange_weak(p, n)) {
                }
                Runtime::sleepFor(1s);
                --now;
            });
        }
        queue.waitUntilAllOperationsAreFinished();
        // Equality proves both that the width is never exceeded and that it is fully used.
        EXPECT_EQ(peak.load(), c.width);
        EXPECT_EQ(elapsed() - start, c.expectedTime);
        EXPECT_EQ(queue.operationCount(), 0u);
    }
}

TEST_F(OperationQueueTest, SerialQueueRunsInQueueOrder) {
    OperationQueue queue("serial", 1);
    for (int i = 0; i < 20; ++i) queue.addOperation([this, i] { record(std::to_string(i)); });
    queue.waitUntilAllOperationsAreFinished();
    std::vector<std::string> expected;
    for (int i = 0; i < 20; ++i) expected.push_back(std::to_string(i));
    EXPECT_EQ(takeLog(), expected);
}

TEST_F(OperationQueueTest, HigherPriorityStartsFirstAndTiesKeepQueueOrder) {
    OperationQueue queue("prio", 1);
    // Suspended until all five are queued; otherwise "low", added first, could take the only slot
    // before the others compete for it.
    queue.setSuspended(true);
    struct Case {
        const char* name;
        QueuePriority prio;
    } cases[] = {{"low", QueuePriority::Low},
                 {"normal1", QueuePriority::Normal},
                 {"high", QueuePriority::High},
                 {"normal2", QueuePriority::Normal},
                 {"veryhigh", QueuePriority::VeryHigh}};
    for (const auto& c : cases) {
        auto op = Operation::fromFunction([this, n = std::string(c.name)] { record(n); }, c.name);
        op->setQueuePriority(c.prio);
        queue.addOperation(op);
    }
    EXPECT_EQ(queue.operationCount(), 5u);
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"veryhigh", "high", "normal1", "normal2", "low"}));
}

TEST_F(OperationQueueTest, DependencyOnAnotherQueueHoldsTheOperationBack) {
    OperationQueue first("first", 1), second("second", 2);
    auto a = Operation::fromFunction([this] {
        Runtime::sleepFor(5s);
        record("a");
    });
    auto b = Operation::fromFunction([this] { record("b"); });
    auto c = Operation::fromFunction([this] { record("c"); });
    // The dependency is set while neither operation is in a queue, and b already reports that it
    // is not ready.
    b->addDependency(a);
    EXPECT_FALSE(b->isReady());
    // b is queued ahead of c but must not block it: c records at once, a after its 5 s sleep, and
    // b only then.
    second.addOperation(b);
    second.addOperation(c);
    first.addOperation(a);
    b->waitUntilFinished();
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(elapsed(), 5s);
}

TEST_F(OperationQueueTest, CancellingAPendingOperationSkipsItsWorkButCompletesIt) {
    OperationQueue queue("cancel-one", 1);
    // Holds the only slot for 10 s, so the victim is still pending when it is cancelled.
    auto blocker = waiter(10s);
    auto victim = Operation::fromFunction([this] { record("victim"); }, "victim");
    bool completionRan = false;
    victim->setCompletion([&] { completionRan = true; });
    queue.addOperation(blocker);
    queue.addOperation(victim);
    queue.addOperation([this] { record("after"); });
    ASSERT_EQ(queue.operations().size(), 3u);
    EXPECT_EQ(queue.operations()[1], victim);
    victim->cancel();
    victim->waitUntilFinished();
    EXPECT_TRUE(victim->isCancelled());
    EXPECT_TRUE(victim->isFinished());
    EXPECT_FALSE(victim->isExecuting());
    // Read straight after the wait on the victim: its completion must have run by the time
    // waitUntilFinished() returns, although its body never did.
    EXPECT_TRUE(completionRan);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(takeLog(), std::vector<std::string>{"after"});
    // The blocker used its whole limit, so cancelling the victim left it alone.
    EXPECT_EQ(elapsed(), 10s);
}

TEST_F(OperationQueueTest, CancelAllWakesTheRunningOperationAndDropsThePending) {
    OperationQueue queue("cancel-all", 1);
    std::atomic<bool> sawCancel{false};
    auto running = waiter(std::chrono::minutes(10), &sawCancel);
    queue.addOperation(running);
    for (int i = 0; i < 5; ++i) queue.addOperation([this] { record("pending ran"); });
    // Wait (on the clock) until the first one is under way.
    while (!running->isExecuting()) Runtime::sleepFor(1ms);
    // Taken after the polling loop, whose 1 ms sleeps may themselves move the clock.
    const Duration before = elapsed();
    queue.cancelAllOperations();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(sawCancel);
    EXPECT_EQ(elapsed(), before);  // ended by the cancel, not by its time limit
    EXPECT_TRUE(takeLog().empty());
    EXPECT_EQ(queue.operationCount(), 0u);
}

TEST_F(OperationQueueTest, RaisingTheWidthStartsWaitingOperations) {
    OperationQueue queue("grow", 1);
    for (int i = 0; i < 3; ++i) queue.addOperation([] { Runtime::sleepFor(1s); });
    queue.setMaxConcurrentOperationCount(3);
    EXPECT_EQ(queue.maxConcurrentOperationCount(), 3);
    queue.waitUntilAllOperationsAreFinished();
    // At width 1 the three sleeps would add up to 3 s; 1 s in all shows that they overlapped.
    EXPECT_EQ(elapsed(), 1s);
}

TEST_F(OperationQueueTest, AnOperationThatThrowsDoesNotStopTheQueue) {
    OperationQueue queue("throws", 1);
    auto bad = queue.addOperation([] { throw std::runtime_error("expected in test"); });
    queue.addOperation([this] { record("next"); });
    queue.waitUntilAllOperationsAreFinished();
    // An operation that ended by throwing still counts as finished, and the single slot is free
    // for the next one.
    EXPECT_TRUE(bad->isFinished());
    EXPECT_EQ(takeLog(), std::vector<std::string>{"next"});
}

TEST_F(OperationQueueTest, WorkLeftOnAWorkerLoopDoesNotRunInTheNextOperation) {
    OperationQueue queue("leftover", 1);
    std::atomic<bool> leaked{false};
    // Leaves a timer on the worker's loop and ends at once, before the timer is due.
    queue.addOperation([&] { RunLoop::current().performAfter(1s, [&] { leaked = true; }); });
    // Turns its loop for 5 s, well past the 1 s timer, so a leftover that survived on a shared
    // worker would fire here.
    queue.addOperation([] { RunLoop::current().runFor(5s); });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(leaked);
}

TEST_F(OperationQueueTest, DestroyingTheQueueFinishesWhatIsLeft) {
    std::shared_ptr<Operation> pending;
    std::atomic<bool> sawCancel{false};
    {
        OperationQueue queue("doomed", 1);
        auto running = waiter(std::chrono::minutes(1), &sawCancel);
        queue.addOperation(running);
        // Held outside the block so that its state can be read once the queue is gone.
        pending = queue.addOperation([this] { record("pending ran"); });
        while (!running->isExecuting()) Runtime::sleepFor(1ms);
    }
    // The flag is set inside the operation's body, so the destructor must both cancel the running
    // operation and wait for it to end.
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(pending->isFinished());
    EXPECT_TRUE(pending->isCancelled());
    EXPECT_TRUE(takeLog().empty());
}

TEST_F(OperationQueueTest, QueueDestroyedFromItsOwnOperation) {
    auto queue = std::make_shared<OperationQueue>("self", 1);
    // `added` keeps the operation from dropping the queue while the test thread may still be
    // inside addOperation().
    std::atomic<bool> added{false}, done{false};
    auto op = Operation::fromFunction([&] {
        while (!added) Runtime::sleepFor(1ms);
        // Drops the last reference, so the destructor runs inside an operation of that same queue.
        // If it waited for this operation to finish, it would never return.
        queue.reset();
        done = true;
    });
    queue->addOperation(op);
    added = true;
    // Waits on the operation, because the queue may already be destroyed.
    op->waitUntilFinished();
    EXPECT_TRUE(done);
}
