#include "Platform/Runtime/Condition.h"

#include "Platform/Runtime/ParkingLot.h"

namespace platform {

void Condition::waitOnce(std::unique_lock<std::mutex>& lock, std::optional<MonoTime> deadline) {
    auto parker = ThreadParker::current();
    {
        // Registered while the caller's mutex is still held: a notifier that
        // changes the state under that mutex either runs before our last check
        // or finds us here, and its unpark is a permit that park() honours.
        std::lock_guard<std::mutex> g(mutex_);
        waiters_.push_back(parker.get());
    }
    lock.unlock();
    ParkingLot::park(*parker, deadline);
    {
        std::lock_guard<std::mutex> g(mutex_);
        waiters_.remove(parker.get());
    }
    lock.lock();
}

void Condition::notifyOne() {
    // Unparked under our mutex so the waiter cannot leave (and its thread end)
    // between being taken off the list and being woken.
    std::lock_guard<std::mutex> g(mutex_);
    if (waiters_.empty()) return;
    ThreadParker* p = waiters_.front();
    waiters_.pop_front();
    ParkingLot::unpark(*p);
}

void Condition::notifyAll() {
    std::lock_guard<std::mutex> g(mutex_);
    for (ThreadParker* p : waiters_) ParkingLot::unpark(*p);
    waiters_.clear();
}

}  // namespace platform
