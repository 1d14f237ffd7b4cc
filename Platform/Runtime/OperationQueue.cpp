#include "Platform/Runtime/OperationQueue.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <exception>
#include <thread>
#include <unordered_set>

#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"

namespace platform {

namespace {

int normalizedWidth(int n) {
    if (n > 0) return n;
    return static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
}

}  // namespace

struct OperationQueue::Core : std::enable_shared_from_this<Core> {
    std::string name;
    mutable std::mutex mutex;
    Condition workCond;                          // workers wait here for an operation to start
    Condition idleCond;                          // waitUntilAllOperationsAreFinished waits here
    std::deque<std::shared_ptr<Operation>> ops;  // not yet removed, in queue order
    std::unordered_set<const Operation*> taken;  // handed to a worker
    std::vector<Thread> workers;
    std::vector<std::thread::id> workerIds;
    int width = 1;
    int running = 0;  // operations holding a slot of the width
    bool suspended = false;
    bool shuttingDown = false;

    // Wakes the workers after a change they could not see under our mutex
    // (a dependency finished, an operation was cancelled).
    void nudge() {
        { std::lock_guard<std::mutex> lk(mutex); }
        workCond.notifyAll();
    }

    std::shared_ptr<Operation> pickLocked() {
        std::shared_ptr<Operation> best;
        for (const auto& op : ops) {
            if (taken.count(op.get())) continue;
            // A cancelled operation only has to be marked finished: it takes
            // no slot and does not wait for its dependencies.
            if (op->isCancelled()) return op;
            if (suspended || shuttingDown || running >= width || !op->isReady()) continue;
            if (!best || op->queuePriority() > best->queuePriority()) best = op;
        }
        return best;
    }

    void spawnWorkersLocked() {
        const std::size_t pending = ops.size() - taken.size();
        const std::size_t wanted = std::min<std::size_t>(static_cast<std::size_t>(width),
                                                         pending + static_cast<std::size_t>(running));
        while (!shuttingDown && workers.size() < wanted) {
            std::string threadName = name.empty() ? std::string("queue") : name;
            workers.push_back(
                Runtime::startThread(threadName, [core = shared_from_this()] { core->workerLoop(); }));
            workerIds.push_back(workers.back().id());
        }
    }

    void workerLoop() {
        std::unique_lock<std::mutex> lk(mutex);
        for (;;) {
            std::shared_ptr<Operation> op;
            workCond.wait(lk, [&] {
                op = pickLocked();
                return op || shuttingDown;
            });
            if (!op) return;
            taken.insert(op.get());
            const bool holdsSlot = !op->isCancelled();
            if (holdsSlot) ++running;
            lk.unlock();
            try {
                op->start();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "operation '%s' on queue '%s' ended by exception: %s\n",
                             op->name.c_str(), name.c_str(), e.what());
            } catch (...) {
                std::fprintf(stderr, "operation '%s' on queue '%s' ended by exception\n", op->name.c_str(),
                             name.c_str());
            }
            // Timers, posted calls and sources left on this thread's loop
            // belong to the operation that is over.
            RunLoop::current().discardPending();
            lk.lock();
            if (holdsSlot) --running;
            taken.erase(op.get());
            ops.erase(std::find(ops.begin(), ops.end(), op));
            workCond.notifyAll();
            if (ops.empty()) idleCond.notifyAll();
            lk.unlock();
            op.reset();  // released outside our lock: its destructor is foreign code
            lk.lock();
        }
    }
};

OperationQueue::OperationQueue(std::string name, int maxConcurrentOperationCount)
    : name_(std::move(name)), core_(std::make_shared<Core>()) {
    core_->name = name_;
    core_->width = normalizedWidth(maxConcurrentOperationCount);
}

OperationQueue::~OperationQueue() {
    // Cancelled before the workers learn of the shutdown, so that every worker
    // still finds the cancelled rest to mark finished before it exits.
    cancelAllOperations();
    std::vector<Thread> workers;
    std::vector<std::thread::id> ids;
    {
        std::lock_guard<std::mutex> lk(core_->mutex);
        core_->shuttingDown = true;
        workers.swap(core_->workers);
        ids.swap(core_->workerIds);
    }
    core_->workCond.notifyAll();
    // A queue destroyed from one of its own operations cannot join that one.
    bool selfDestroyed = false;
    for (std::size_t i = 0; i < workers.size(); ++i) {
        if (ids[i] == std::this_thread::get_id()) {
            workers[i].detach();
            selfDestroyed = true;
        } else {
            workers[i].join();
        }
    }
    if (selfDestroyed) return;
    // Whatever no worker took (none was running) still has waiters to release.
    std::deque<std::shared_ptr<Operation>> left;
    {
        std::lock_guard<std::mutex> lk(core_->mutex);
        left.swap(core_->ops);
    }
    for (auto& op : left) {
        op->cancel();
        op->start();
    }
}

void OperationQueue::addOperation(std::shared_ptr<Operation> op) {
    if (!op) return;
    std::weak_ptr<Core> weak = core_;
    auto nudge = [weak] {
        if (auto c = weak.lock()) c->nudge();
    };
    for (const auto& dep : op->dependencies()) dep->addFinishListener(nudge);
    op->addCancelListener(nudge);
    {
        std::lock_guard<std::mutex> lk(core_->mutex);
        if (op->isFinished() || std::find(core_->ops.begin(), core_->ops.end(), op) != core_->ops.end())
            return;
        core_->ops.push_back(std::move(op));
        if (core_->shuttingDown) core_->ops.back()->cancel();
        core_->spawnWorkersLocked();
    }
    core_->workCond.notifyAll();
}

std::shared_ptr<Operation> OperationQueue::addOperation(std::function<void()> fn) {
    auto op = Operation::fromFunction(std::move(fn));
    addOperation(op);
    return op;
}

void OperationQueue::addOperations(const std::vector<std::shared_ptr<Operation>>& ops,
                                   bool waitUntilFinished) {
    for (const auto& op : ops) addOperation(op);
    if (waitUntilFinished)
        for (const auto& op : ops) op->waitUntilFinished();
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const {
    std::lock_guard<std::mutex> lk(core_->mutex);
    std::vector<std::shared_ptr<Operation>> out;
    for (const auto& op : core_->ops)
        if (!op->isFinished()) out.push_back(op);
    return out;
}

std::size_t OperationQueue::operationCount() const {
    return operations().size();
}

void OperationQueue::cancelAllOperations() {
    // Flagged under the queue's lock: a worker freed by the first cancel must
    // not start one that the loop has not reached yet.
    std::vector<std::shared_ptr<Operation>> flagged;
    {
        std::lock_guard<std::mutex> lk(core_->mutex);
        for (const auto& op : core_->ops)
            if (op->markCancelled()) flagged.push_back(op);
    }
    for (const auto& op : flagged) op->notifyCancelled();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock<std::mutex> lk(core_->mutex);
    core_->idleCond.wait(lk, [this] { return core_->ops.empty(); });
}

void OperationQueue::setMaxConcurrentOperationCount(int n) {
    {
        std::lock_guard<std::mutex> lk(core_->mutex);
        core_->width = normalizedWidth(n);
        core_->spawnWorkersLocked();
    }
    core_->workCond.notifyAll();
}

int OperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard<std::mutex> lk(core_->mutex);
    return core_->width;
}

void OperationQueue::setSuspended(bool suspended) {
    {
        std::lock_guard<std::mutex> lk(core_->mutex);
        core_->suspended = suspended;
        if (!suspended) core_->spawnWorkersLocked();
    }
    core_->workCond.notifyAll();
}

bool OperationQueue::isSuspended() const {
    std::lock_guard<std::mutex> lk(core_->mutex);
    return core_->suspended;
}

}  // namespace platform
