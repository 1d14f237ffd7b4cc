#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/Operation.h"

namespace platform {

// Runs operations on Runtime worker threads, at most `width` at once. Ready
// operations start by queue priority, then in the order they were added.
// Destroying the queue cancels what has not started, waits for what runs and
// lets its worker threads exit.
class OperationQueue {
public:
    // A width of 0 or less means "as many as the machine runs well".
    OperationQueue(std::string name, int maxConcurrentOperationCount);
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void addOperation(std::shared_ptr<Operation> op);
    std::shared_ptr<Operation> addOperation(std::function<void()> fn);
    void addOperations(const std::vector<std::shared_ptr<Operation>>& ops, bool waitUntilFinished);

    // Those not finished, in queue order (running ones included).
    std::vector<std::shared_ptr<Operation>> operations() const;
    std::size_t operationCount() const;

    void cancelAllOperations();
    // Waits (idle for the manual clock) until the queue is empty.
    void waitUntilAllOperationsAreFinished();

    void setMaxConcurrentOperationCount(int n);
    int maxConcurrentOperationCount() const;
    // A suspended queue starts nothing new; running operations go on.
    void setSuspended(bool suspended);
    bool isSuspended() const;
    const std::string& name() const { return name_; }

    struct Core;  // state shared with the worker threads

private:
    std::string name_;
    std::shared_ptr<Core> core_;
};

}  // namespace platform
