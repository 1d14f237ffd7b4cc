#include "Platform/Runtime/Thread.h"

#include <pthread.h>

#include <mutex>
#include <system_error>

#include "Platform/Runtime/Condition.h"
#include "Platform/Runtime/ParkingLot.h"

namespace platform {

struct Thread::Shared {
    std::mutex mutex;
    Condition cond;
    bool finished = false;
};

Thread::Thread(std::string name, std::thread t, std::shared_ptr<Shared> shared)
    : name_(std::move(name)), thread_(std::move(t)), shared_(std::move(shared)) {}

Thread::~Thread() {
    if (!joinable()) return;
    // A handle dropped by its own thread (the last owner of an object went
    // there) cannot wait for itself.
    if (thread_.get_id() == std::this_thread::get_id())
        detach();
    else
        join();
}

Thread::Thread(Thread&& other) noexcept = default;

Thread& Thread::operator=(Thread&& other) noexcept {
    if (this != &other) {
        if (joinable()) {
            Thread old(std::move(*this));  // ends the old thread as the destructor does
        }
        name_ = std::move(other.name_);
        thread_ = std::move(other.thread_);
        shared_ = std::move(other.shared_);
    }
    return *this;
}

void Thread::join() {
    if (thread_.get_id() == std::this_thread::get_id())
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                "Thread::join on itself");
    if (shared_) {
        // Waiting here rather than in std::thread::join keeps the joiner
        // counted as idle, so the clock may still jump for the thread's waits.
        std::unique_lock<std::mutex> lk(shared_->mutex);
        shared_->cond.wait(lk, [this] { return shared_->finished; });
    }
    if (thread_.joinable()) thread_.join();
    shared_.reset();
}

void Thread::detach() {
    if (thread_.joinable()) thread_.detach();
    shared_.reset();
}

Thread Thread::spawn(std::string name, std::function<void()> body) {
    // Counted from before it exists: otherwise the clock could jump between
    // the start and the new thread's first instruction.
    auto parker = std::make_shared<ThreadParker>();
    ParkingLot::registerParker(*parker, true);
    auto shared = std::make_shared<Shared>();
    std::string threadName = name.substr(0, 15);
    try {
        std::thread t([parker, shared, threadName, body = std::move(body)]() mutable {
            ThreadParker::setCurrent(parker);
            pthread_setname_np(pthread_self(), threadName.c_str());
            body();
            body = nullptr;  // captured state goes while the thread still counts
            {
                std::lock_guard<std::mutex> lk(shared->mutex);
                shared->finished = true;
            }
            shared->cond.notifyAll();
            ParkingLot::unregisterParker(*parker);
        });
        return Thread(std::move(name), std::move(t), std::move(shared));
    } catch (...) {
        ParkingLot::unregisterParker(*parker);
        throw;
    }
}

}  // namespace platform
