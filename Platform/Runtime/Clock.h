#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace platform {

using Duration = std::chrono::nanoseconds;
using MonoTime = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;

// Durations written the way the protocol states them: seconds(0.3), seconds(5).
inline constexpr Duration seconds(double s) {
    return Duration(static_cast<Duration::rep>(s * 1e9));
}
inline constexpr Duration milliseconds(std::int64_t ms) {
    return std::chrono::milliseconds(ms);
}

// now + d without overflow: "wait forever" is written as Duration::max().
inline MonoTime deadlineAfter(MonoTime now, Duration d) {
    if (d > Duration::zero() && now > MonoTime::max() - d) return MonoTime::max();
    return now + d;
}

// The one source of time. Every timed wait of the system reads it, so that a
// test can swap in a ManualClock and run minutes of protocol time instantly.
class Clock {
public:
    virtual ~Clock() = default;
    virtual MonoTime now() const = 0;
    virtual WallTime wallNow() const = 0;
    // True when time moves on its own, so a wait may sleep in real time until
    // its deadline; false when only advance() moves it.
    virtual bool isRealTime() const = 0;
};

class SystemClock : public Clock {
public:
    MonoTime now() const override { return std::chrono::steady_clock::now(); }
    WallTime wallNow() const override { return std::chrono::system_clock::now(); }
    bool isRealTime() const override { return true; }
};

// Test time. advance() moves monotonic and wall time together and wakes every
// wait on every thread that falls due. With auto-advance on, the clock jumps
// by itself to the earliest due wait once every Runtime thread is idle or
// waiting on the clock and no outside work is held.
//
// The rule every wait of a test follows (until, settleQueues, the fixtures'
// waits are all main-loop waits on this clock): test time never runs out
// while work the wait needs is still going on in real time. So a thread that
// is running code or watching a file descriptor holds time still, and work
// that runs where no counted thread sees it (the browser's pipe, a peer's own
// threads) holds time through an OutsideWork for as long as it runs, up to a
// real-time allowance after which its time-outs may fire.
class ManualClock : public Clock {
public:
    explicit ManualClock(WallTime start = WallTime(std::chrono::hours(24 * 365 * 50)));

    MonoTime now() const override;
    WallTime wallNow() const override;
    bool isRealTime() const override { return false; }

    void advance(Duration d);
    // Moves time forward to t; a t in the past leaves the clock unchanged.
    void advanceTo(MonoTime t);
    void setAutoAdvance(bool on);
    bool autoAdvance() const { return autoAdvance_.load(); }
    // Total distance moved since construction, by hand or by auto-advance.
    Duration elapsed() const { return Duration(offset_.load()); }

private:
    friend class ParkingLot;
    // Only ParkingLot moves the clock, under its lock, so that moving time and
    // marking the woken threads as running is one step.
    void moveToLocked(MonoTime t);

    MonoTime monoStart_;
    WallTime wallStart_;
    std::atomic<Duration::rep> offset_{0};
    std::atomic<bool> autoAdvance_{false};
};

}  // namespace platform
