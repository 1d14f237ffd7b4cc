#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Runtime/Clock.h"

namespace platform {

// The blocking state of one thread. Every wait inside the Runtime parks the
// calling thread through its parker, so the ManualClock can tell when every
// Runtime thread is idle. A wake-up is a permit: unpark() before park() makes
// the park return at once, so no wake-up is lost between a waiter's last check
// and its park; in exchange a park may return early and waiters re-check.
class ThreadParker {
public:
    enum class State { Running, ParkedUntil, ParkedIndefinitely };

    // The parker of the calling thread; a thread not started through the
    // Runtime gets an uncounted one on first use.
    static std::shared_ptr<ThreadParker> current();
    // Runtime-internal: a thread started by the Runtime takes the parker that
    // was registered for it before it began to run.
    static void setCurrent(std::shared_ptr<ThreadParker> parker);

    ThreadParker() = default;
    ~ThreadParker();
    ThreadParker(const ThreadParker&) = delete;
    ThreadParker& operator=(const ThreadParker&) = delete;

private:
    friend class ParkingLot;
    State state_ = State::Running;
    MonoTime deadline_{};
    bool permit_ = false;
    bool counted_ = false;  // a Runtime thread: its state stops auto-advance
    bool registered_ = false;
    std::condition_variable cv_;
};

// The process-wide lock under which threads park and wake and the manual
// clock moves; one lock keeps "every thread is idle" from being seen falsely.
class ParkingLot {
public:
    // Parks the calling thread until unparked or, with a deadline, until the
    // clock reaches it. Returns true when it returned because of the deadline.
    static bool park(ThreadParker& self, std::optional<MonoTime> deadline);
    static void unpark(ThreadParker& target);

    // Registration: counted parkers belong to Runtime threads (and the main
    // thread), the idle count considers only those.
    static void registerParker(ThreadParker& p, bool counted);
    static void setCounted(ThreadParker& p, bool counted);
    static void unregisterParker(ThreadParker& p);

    // Called when time moves or a clock is installed: every parked thread
    // whose deadline has passed is woken; with `all`, every parked thread.
    static void wakeDue(bool all = false);
    static void advanceManualClock(ManualClock& clock, Duration by);
    // Re-evaluates auto-advance (after setAutoAdvance or a clock change).
    static void poke();

    // Outside work (see OutsideWork): while a hold lives and its real-time
    // allowance lasts, auto-advance does not jump.
    static std::uint64_t holdOutsideWork(std::string what, std::chrono::milliseconds allowance);
    static void releaseOutsideWork(std::uint64_t id);

    // Number of counted threads and how many of them are parked (tests).
    struct Census {
        int counted = 0;
        int parked = 0;
    };
    static Census census();

private:
    static void autoAdvanceLocked();
    // Drops the holds whose allowance ran out; answers whether any remains.
    static bool outsideWorkHeldLocked();
    static void wakeDueLocked(bool all);
};

}  // namespace platform
