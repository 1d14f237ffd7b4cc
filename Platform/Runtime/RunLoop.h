#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Runtime/Clock.h"

namespace platform {

class ThreadParker;

using TimerId = std::uint64_t;   // 0 is never a valid timer
using SourceId = std::uint64_t;  // 0 is never a valid source

// One per Runtime thread. A turn runs the posted calls (in posting order), then
// the due timers (in due order, ties in creation order), then the ready input
// sources. Callbacks may turn the same loop again (nested runFor/runUntil); a
// timer or source whose callback is still running is not fired again inside it.
class RunLoop {
public:
    // The calling thread's loop, made on first use.
    static RunLoop& current();
    static std::shared_ptr<RunLoop> currentPtr();
    // The main thread's loop; Runtime::adoptMainThread must have run.
    static RunLoop& main();
    static std::shared_ptr<RunLoop> mainPtr();

    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Any thread; runs on the loop's thread at its next turn.
    void post(std::function<void()> fn);

    // First fire after `interval`; a repeating timer is rescheduled from its due
    // time, and fires once for any number of intervals missed while the loop
    // did not turn. Any thread.
    TimerId addTimer(Duration interval, bool repeats, std::function<void()> fn);
    void cancelTimer(TimerId id);
    // Delayed call; the id can be passed to cancelTimer.
    TimerId performAfter(Duration delay, std::function<void()> fn);

    // Loop's thread only. Turns until the duration has passed on the clock;
    // at least one turn even for a zero duration.
    void runFor(Duration d);
    // Turns until pred() is true (checked before and after every turn and on
    // every wake-up) or the limit has passed; returns pred()'s last value.
    bool runUntil(const std::function<bool()>& pred, Duration limit);
    // Turns until stop(). A stop() from any thread ends the innermost run();
    // a stop() while no run() is active ends the next one at once.
    void run();
    void stop();

    // Input sources: the callback gets the poll revents. While a loop waits
    // with sources present it polls them in real time and counts as busy for
    // the manual clock. Any thread (removal takes effect at the next turn).
    SourceId addFdSource(int fd, short pollEvents, std::function<void(short revents)> fn);
    void removeSource(SourceId id);

    // Wakes the loop from its wait without giving it work (e.g. so runUntil
    // re-checks its predicate after a cancel). Any thread.
    void wakeUp();
    bool isCurrent() const;
    // Drops every posted call, timer and source (a worker between operations,
    // a test between tests: work left by one must not run in the next).
    void discardPending();
    // Posted calls and timers still waiting (tests).
    std::size_t pendingCount() const;
    // True when a posted call waits or a one-shot timer falls due within
    // `horizon`: work the loop is about to do (repeating timers never end,
    // so they do not count).
    bool hasWorkWithin(Duration horizon) const;

private:
    struct Timer {
        TimerId id;
        MonoTime due;
        Duration interval;
        bool repeats;
        bool firing = false;
        std::shared_ptr<std::function<void()>> fn;
    };
    struct Source {
        int fd;
        short events;
        bool firing = false;
        std::shared_ptr<std::function<void(short)>> fn;
    };

    bool doWork();
    bool runPosted();
    bool runDueTimers();
    bool runReadySources(int timeoutMs, MonoTime waitUntil);
    void waitForWork(MonoTime until);
    MonoTime nextTimerDueLocked() const;
    void bindToCurrentThread();
    void signal(bool parked, bool polling);
    template <class Change>
    void changeAndWake(Change&& change);

    friend class Runtime;
    static void setMain(std::shared_ptr<RunLoop> loop);

    mutable std::mutex mutex_;
    std::deque<std::function<void()>> posted_;
    std::map<TimerId, Timer> timers_;
    std::map<SourceId, Source> sources_;
    std::uint64_t nextId_ = 1;
    bool stopRequested_ = false;
    bool wakeRequested_ = false;
    bool parked_ = false;   // waiting on the parker: posters unpark
    bool polling_ = false;  // waiting in poll(): posters write the event fd
    std::shared_ptr<ThreadParker> parker_;
    std::thread::id owner_;
    int wakeFd_ = -1;
};

}  // namespace platform
