#include "Platform/Runtime/Runtime.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Runtime/ParkingLot.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform {

namespace {

struct ClockState {
    std::mutex mutex;
    std::shared_ptr<Clock> current;
    // Every clock ever installed: a wait that began under an old clock may
    // still hold a reference to it, so none is freed before the process ends.
    std::vector<std::shared_ptr<Clock>> installed;
    std::atomic<Clock*> clock{nullptr};
    std::atomic<ManualClock*> manual{nullptr};
    std::atomic<std::thread::id> mainThread{};

    ClockState() {
        current = std::make_shared<SystemClock>();
        installed.push_back(current);
        clock.store(current.get());
    }
};

// Never destroyed, for the same reason as the retired clocks.
ClockState& state() {
    static ClockState* s = new ClockState;
    return *s;
}

}  // namespace

Clock& Runtime::clock() {
    return *state().clock.load();
}

std::shared_ptr<Clock> Runtime::clockPtr() {
    std::lock_guard<std::mutex> lk(state().mutex);
    return state().current;
}

void Runtime::setClock(std::shared_ptr<Clock> clock) {
    if (!clock) clock = std::make_shared<SystemClock>();
    {
        std::lock_guard<std::mutex> lk(state().mutex);
        ClockState& s = state();
        if (std::find(s.installed.begin(), s.installed.end(), clock) == s.installed.end())
            s.installed.push_back(clock);
        s.current = clock;
        s.manual.store(dynamic_cast<ManualClock*>(clock.get()));
        s.clock.store(clock.get());
    }
    // Timed waits re-read their deadline against the new clock.
    ParkingLot::wakeDue(true);
}

ManualClock* Runtime::manualClock() {
    return state().manual.load();
}

void Runtime::sleepFor(Duration d) {
    sleepUntil(deadlineAfter(now(), d));
}

void Runtime::sleepUntil(MonoTime t) {
    auto parker = ThreadParker::current();
    while (now() < t)
        ParkingLot::park(*parker, t == MonoTime::max() ? std::nullopt : std::optional<MonoTime>(t));
}

Thread Runtime::startThread(std::string name, std::function<void()> body) {
    return Thread::spawn(std::move(name), std::move(body));
}

bool Runtime::isMainThread() {
    return state().mainThread.load() == std::this_thread::get_id();
}

ThreadId Runtime::currentThreadId() {
    return std::this_thread::get_id();
}

void Runtime::adoptMainThread() {
    adoptCurrentThread();
    state().mainThread.store(std::this_thread::get_id());
    RunLoop::setMain(RunLoop::currentPtr());
}

void Runtime::adoptCurrentThread() {
    ParkingLot::setCounted(*ThreadParker::current(), true);
}

}  // namespace platform
