#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace platform {

// Which thread something runs on, as the system names it: a value equal to
// ThreadId() before any thread was recorded.
using ThreadId = std::thread::id;

// A joinable handle on a thread started through Runtime::startThread. Unlike
// std::thread, join() waits through the Runtime (the joiner counts as idle for
// the manual clock) and a joinable handle joins when destroyed.
class Thread {
public:
    Thread() = default;
    ~Thread();
    Thread(Thread&& other) noexcept;
    Thread& operator=(Thread&& other) noexcept;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    bool joinable() const { return thread_.joinable(); }
    void join();
    void detach();
    const std::string& name() const { return name_; }
    ThreadId id() const { return thread_.get_id(); }

    struct Shared;  // finished flag shared with the running thread

private:
    friend class Runtime;
    static Thread spawn(std::string name, std::function<void()> body);
    Thread(std::string name, std::thread t, std::shared_ptr<Shared> shared);

    std::string name_;
    std::thread thread_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace platform
