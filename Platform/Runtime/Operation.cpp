/*
 * Carries a unit of work through a single run: start() claims it and runs main() unless it was
 * cancelled, then finish() releases whoever waits. Finishing has two stages, finished_ before the
 * completion runs and done_ after it; waiters and finish listeners go by the second. Callbacks are
 * called with mutex_ released, so that they can take it themselves.
 */
#include "Platform/Runtime/Operation.h"

#include <algorithm>

#include "Platform/Runtime/RunLoop.h"

namespace platform {

namespace {

class FunctionOperation : public Operation {
public:
    FunctionOperation(std::function<void()> fn, std::string opName)
        : Operation(std::move(opName)), fn_(std::move(fn)) {}
    void main() override {
        if (fn_) fn_();
    }

private:
    std::function<void()> fn_;
};

}  // namespace

Operation::Operation(std::string opName) : name(std::move(opName)) {}

Operation::~Operation() = default;

std::shared_ptr<Operation> Operation::fromFunction(std::function<void()> fn, std::string opName) {
    return std::make_shared<FunctionOperation>(std::move(fn), std::move(opName));
}

void Operation::start() {
    {
        std::lock_guard<std::mutex> lk(mutex_);
        if (started_) return;
        started_ = true;
        if (!cancelled_.load()) {
            // Set under the same lock as the cancelled check: an earlier cancel() skips main(), a
            // later one finds the loop to wake.
            runningLoop_ = RunLoop::currentPtr();
            executing_.store(true);
        }
    }
    if (executing_.load()) {
        // Finishing from a destructor releases waiters even when main() throws; the exception
        // still goes on to the caller.
        struct Finisher {
            Operation* op;
            ~Finisher() {
                {
                    std::lock_guard<std::mutex> lk(op->mutex_);
                    op->runningLoop_.reset();
                }
                op->executing_.store(false);
                op->finish();
            }
        } finisher{this};
        main();
        return;
    }
    finish();
}

void Operation::finish() {
    std::function<void()> completion;
    std::vector<std::function<void()>> listeners;
    {
        std::lock_guard<std::mutex> lk(mutex_);
        // Dependents see isFinished() from here on, so one may start while the completion still
        // runs.
        finished_.store(true);
        completion = std::move(completion_);
        completion_ = nullptr;
    }
    if (completion) completion();
    {
        std::lock_guard<std::mutex> lk(mutex_);
        done_ = true;
        listeners.swap(finishListeners_);
        cancelListeners_.clear();
    }
    finishedCond_.notifyAll();
    for (auto& l : listeners) l();
}

void Operation::cancel() {
    if (markCancelled()) notifyCancelled();
}

bool Operation::markCancelled() {
    std::lock_guard<std::mutex> lk(mutex_);
    // Only the first cancel gets true, so listeners are notified once; after done_ a cancel
    // changes nothing.
    if (cancelled_.load() || done_) return false;
    cancelled_.store(true);
    return true;
}

void Operation::notifyCancelled() {
    std::shared_ptr<RunLoop> loop;
    std::vector<std::function<void()>> listeners;
    {
        std::lock_guard<std::mutex> lk(mutex_);
        loop = runningLoop_;
        // Copied to be called unlocked: a queue's listener takes the queue's mutex, and the queue
        // calls isReady(), which takes mutex_, while holding its own. Calling them under mutex_
        // would reverse that order and could deadlock.
        listeners = cancelListeners_;
    }
    if (loop) loop->wakeUp();
    for (auto& l : listeners) l();
}

bool Operation::isReady() const {
    if (cancelled_.load()) return true;
    std::lock_guard<std::mutex> lk(mutex_);
    return std::all_of(deps_.begin(), deps_.end(), [](const auto& d) { return d->isFinished(); });
}

void Operation::addDependency(std::shared_ptr<Operation> op) {
    // An operation that depended on itself would never become ready unless cancelled.
    if (!op || op.get() == this) return;
    std::lock_guard<std::mutex> lk(mutex_);
    if (std::find(deps_.begin(), deps_.end(), op) == deps_.end()) deps_.push_back(std::move(op));
}

void Operation::removeDependency(const std::shared_ptr<Operation>& op) {
    std::lock_guard<std::mutex> lk(mutex_);
    deps_.erase(std::remove(deps_.begin(), deps_.end(), op), deps_.end());
}

std::vector<std::shared_ptr<Operation>> Operation::dependencies() const {
    std::lock_guard<std::mutex> lk(mutex_);
    return deps_;
}

void Operation::setCompletion(std::function<void()> fn) {
    std::lock_guard<std::mutex> lk(mutex_);
    completion_ = std::move(fn);
}

void Operation::waitUntilFinished() {
    std::unique_lock<std::mutex> lk(mutex_);
    finishedCond_.wait(lk, [this] { return done_; });
}

void Operation::addFinishListener(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> lk(mutex_);
        // finish() sets done_ and swaps the list under one lock, so a listener is either in that
        // swap or called here, never lost.
        if (!done_) {
            finishListeners_.push_back(std::move(fn));
            return;
        }
    }
    fn();
}

void Operation::addCancelListener(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> lk(mutex_);
        if (!cancelled_.load()) {
            cancelListeners_.push_back(std::move(fn));
            return;
        }
    }
    fn();
}

}  // namespace platform
