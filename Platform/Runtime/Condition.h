#pragma once

#include <list>
#include <mutex>
#include <optional>

#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Runtime.h"

namespace platform {

class ThreadParker;

// A condition variable whose waits go through the Runtime clock and parker,
// so a ManualClock can wake a timed wait and count the waiter as idle. Used
// with a std::mutex like std::condition_variable.
class Condition {
public:
    Condition() = default;
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    template <class Pred>
    void wait(std::unique_lock<std::mutex>& lock, Pred pred) {
        while (!pred()) waitOnce(lock, std::nullopt);
    }

    // Returns pred() at the end: false means the deadline passed first.
    template <class Pred>
    bool waitUntil(std::unique_lock<std::mutex>& lock, MonoTime deadline, Pred pred) {
        while (!pred()) {
            if (Runtime::now() >= deadline) return pred();
            waitOnce(lock, deadline);
        }
        return true;
    }

    template <class Pred>
    bool waitFor(std::unique_lock<std::mutex>& lock, Duration d, Pred pred) {
        return waitUntil(lock, deadlineAfter(Runtime::now(), d), pred);
    }

    // One wait without a predicate; may return early (callers re-check).
    void wait(std::unique_lock<std::mutex>& lock) { waitOnce(lock, std::nullopt); }

    void notifyOne();
    void notifyAll();

private:
    void waitOnce(std::unique_lock<std::mutex>& lock, std::optional<MonoTime> deadline);

    std::mutex mutex_;
    std::list<ThreadParker*> waiters_;
};

}  // namespace platform
