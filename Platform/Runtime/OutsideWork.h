#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace platform {

// Work that runs outside the Runtime's counted threads and that a thread of
// ours waits for: a browser's answer on its pipe, a page it loads, a peer
// served by a thread the Runtime did not start.
//
// The manual clock's rule: time jumps on its own only while every counted
// thread waits on the clock AND no outside work is held. A thread that polls
// a descriptor counts as busy already; what a thread waits for through some
// other thread (the browser's reader, a peer's own threads) is told here.
// Each hold stops holding after its allowance of real time, so a peer that
// never answers still lets the time-outs meant for it fire.
//
// Any thread; the holder may be moved to the thread that ends the work.
class OutsideWork {
public:
    static constexpr std::chrono::milliseconds kDefaultAllowance{30'000};

    OutsideWork() = default;
    // `what` names the work in the log line written when its allowance runs
    // out before it ended.
    explicit OutsideWork(std::string what, std::chrono::milliseconds allowance = kDefaultAllowance);
    ~OutsideWork() { end(); }
    OutsideWork(OutsideWork&& other) noexcept : id_(other.id_) { other.id_ = 0; }
    OutsideWork& operator=(OutsideWork&& other) noexcept;
    OutsideWork(const OutsideWork&) = delete;
    OutsideWork& operator=(const OutsideWork&) = delete;

    // The work has ended (answered, failed or given up): time may move again.
    void end();
    bool held() const { return id_ != 0; }

private:
    std::uint64_t id_ = 0;
};

}  // namespace platform
