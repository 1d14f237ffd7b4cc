/*
 * Feeds a kernel timer into the calling thread's run loop, so a callback runs in real time while
 * the loop waits on descriptors. pumpUntil() uses such a ticker to recheck its condition and stop
 * the loop.
 */
#include "tests/support/RealTimeTicker.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace lumora::test {

RealTimeTicker::RealTimeTicker(std::chrono::milliseconds period, std::function<void()> onTick)
    : loop_(platform::RunLoop::current()) {
    fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("timerfd_create failed");
    itimerspec due{};
    due.it_interval.tv_sec = period.count() / 1000;
    due.it_interval.tv_nsec = (period.count() % 1000) * 1000000;
    // A zero first expiry would leave the timer disarmed. A period of 1500 ms becomes 1 s and
    // 500000000 ns.
    due.it_value = due.it_interval;
    ::timerfd_settime(fd_, 0, &due, nullptr);
    int fd = fd_;
    source_ = loop_.addFdSource(fd_, POLLIN, [fd, onTick = std::move(onTick)](short) {
        std::uint64_t expirations = 0;
        // Reading resets the expiry count, without which the descriptor would stay readable.
        // Several missed ticks give one call.
        if (::read(fd, &expirations, sizeof expirations) > 0) onTick();
    });
}

RealTimeTicker::~RealTimeTicker() {
    loop_.removeSource(source_);
    ::close(fd_);
}

bool pumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    if (pred()) return true;
    platform::RunLoop& loop = platform::RunLoop::current();
    auto deadline = std::chrono::steady_clock::now() + limit;
    RealTimeTicker ticker(std::chrono::milliseconds(10), [&] {
        if (pred() || std::chrono::steady_clock::now() >= deadline) loop.stop();
    });
    loop.run();
    // Asked again because the loop may have stopped on the deadline.
    return pred();
}

}  // namespace lumora::test
