#pragma once

#include <chrono>
#include <functional>

#include "Platform/Runtime/RunLoop.h"

namespace lumora::test {

// A real-time tick as an input source of the calling thread's run loop. A
// test that talks to a real peer turns its loop on the peer's sockets, and a
// loop watching sockets holds the manual clock still; the tick lets the test
// look at its state (or move the manual clock on purpose) while the loop
// waits, without sleeping.
class RealTimeTicker {
public:
    RealTimeTicker(std::chrono::milliseconds period, std::function<void()> onTick);
    ~RealTimeTicker();
    RealTimeTicker(const RealTimeTicker&) = delete;
    RealTimeTicker& operator=(const RealTimeTicker&) = delete;

private:
    int fd_ = -1;
    platform::SourceId source_ = 0;
    platform::RunLoop& loop_;
};

// Turns the calling thread's run loop until pred() holds or `limit` of real
// time has passed; returns pred(). For waits on a real peer.
bool pumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit);

}  // namespace lumora::test
