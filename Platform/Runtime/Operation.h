#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Runtime/Condition.h"

namespace platform {

class RunLoop;

enum class QueuePriority { VeryLow = -8, Low = -4, Normal = 0, High = 4, VeryHigh = 8 };

// A unit of work for an OperationQueue. Subclasses override main(), which runs
// on a Runtime worker thread with its own RunLoop; long work checks
// isCancelled() between steps. A cancelled operation that has not started
// finishes without running main(); cancelling makes it ready regardless of its
// dependencies.
class Operation : public std::enable_shared_from_this<Operation> {
public:
    explicit Operation(std::string opName = {});
    virtual ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    static std::shared_ptr<Operation> fromFunction(std::function<void()> fn, std::string opName = {});

    virtual void main() {}

    // Runs main() on the calling thread (the queue calls it on a worker) unless
    // cancelled, then finishes. Starting twice is a no-op.
    void start();
    // Any thread. Wakes the run loop of the thread running main(), so a
    // runUntil(isCancelled) there notices at once.
    void cancel();

    bool isCancelled() const { return cancelled_.load(); }
    bool isExecuting() const { return executing_.load(); }
    bool isFinished() const { return finished_.load(); }
    // All dependencies finished, or cancelled.
    bool isReady() const;

    // Add before the operation is queued.
    void addDependency(std::shared_ptr<Operation> op);
    void removeDependency(const std::shared_ptr<Operation>& op);
    std::vector<std::shared_ptr<Operation>> dependencies() const;

    void setQueuePriority(QueuePriority p) { priority_.store(p); }
    QueuePriority queuePriority() const { return priority_.load(); }

    // Runs once after the operation finished (also when cancelled), on the
    // thread that finished it.
    void setCompletion(std::function<void()> fn);

    // Waits (idle for the manual clock) until finished.
    void waitUntilFinished();
    // Calls fn once the operation has finished: at once when it already has.
    void addFinishListener(std::function<void()> fn);
    // Calls fn (on the cancelling thread) when the operation is cancelled.
    void addCancelListener(std::function<void()> fn);

    // Set before queuing; read-only afterwards.
    std::string name;

private:
    friend class OperationQueue;
    void finish();
    // cancel() in two steps, so a queue can flag all of its operations under
    // its lock before any worker can start one of them.
    bool markCancelled();
    void notifyCancelled();

    mutable std::mutex mutex_;
    Condition finishedCond_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> executing_{false};
    std::atomic<bool> finished_{false};
    std::atomic<QueuePriority> priority_{QueuePriority::Normal};
    bool started_ = false;
    bool done_ = false;  // finished and its completion has run
    std::vector<std::shared_ptr<Operation>> deps_;
    std::vector<std::function<void()>> finishListeners_;
    std::vector<std::function<void()>> cancelListeners_;
    std::function<void()> completion_;
    std::shared_ptr<RunLoop> runningLoop_;
};

}  // namespace platform
