#include "Platform/Runtime/ParkingLot.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "Platform/Runtime/Runtime.h"

namespace platform {

namespace {

using RealTime = std::chrono::steady_clock::time_point;

struct OutsideHold {
    std::string what;
    RealTime realEnd;
};

struct Lot {
    std::mutex mutex;
    std::vector<ThreadParker*> parkers;
    std::map<std::uint64_t, OutsideHold> holds;
    std::uint64_t nextHold = 1;
};

// Never destroyed: threads may still park while static objects are torn down.
Lot& lot() {
    static Lot* l = new Lot;
    return *l;
}

// Unregisters the parker of a thread that the Runtime did not start when the
// thread ends.
struct ParkerSlot {
    std::shared_ptr<ThreadParker> parker;
    ~ParkerSlot() {
        if (parker) ParkingLot::unregisterParker(*parker);
    }
};

thread_local ParkerSlot tlSlot;

}  // namespace

ThreadParker::~ThreadParker() = default;

std::shared_ptr<ThreadParker> ThreadParker::current() {
    if (!tlSlot.parker) {
        tlSlot.parker = std::make_shared<ThreadParker>();
        ParkingLot::registerParker(*tlSlot.parker, false);
    }
    return tlSlot.parker;
}

void ThreadParker::setCurrent(std::shared_ptr<ThreadParker> parker) {
    tlSlot.parker = std::move(parker);
}

bool ParkingLot::park(ThreadParker& self, std::optional<MonoTime> deadline) {
    std::unique_lock<std::mutex> lk(lot().mutex);
    for (;;) {
        if (self.permit_) {
            self.permit_ = false;
            self.state_ = ThreadParker::State::Running;
            return false;
        }
        Clock& clock = Runtime::clock();
        if (deadline && clock.now() >= *deadline) {
            self.state_ = ThreadParker::State::Running;
            return true;
        }
        self.state_ = deadline ? ThreadParker::State::ParkedUntil : ThreadParker::State::ParkedIndefinitely;
        self.deadline_ = deadline.value_or(MonoTime{});
        autoAdvanceLocked();
        if (self.state_ == ThreadParker::State::Running) continue;  // the jump made this wait due
        if (deadline && clock.isRealTime()) {
            self.cv_.wait_until(lk, *deadline);
        } else if (!clock.isRealTime() && !lot().holds.empty()) {
            // Outside work holds the manual clock: look again when the first
            // allowance runs out, since nothing else may wake anyone then.
            RealTime first = RealTime::max();
            for (const auto& [id, hold] : lot().holds) first = std::min(first, hold.realEnd);
            self.cv_.wait_until(lk, first);
        } else {
            self.cv_.wait(lk);
        }
        // Whoever woke us marked us running already; a timeout or a spurious
        // wake-up did not, and the loop decides whether to park again.
        self.state_ = ThreadParker::State::Running;
    }
}

void ParkingLot::unpark(ThreadParker& target) {
    std::lock_guard<std::mutex> lk(lot().mutex);
    target.permit_ = true;
    // Marked running before it wakes, so that no census between now and the
    // moment it runs counts it as idle.
    if (target.state_ != ThreadParker::State::Running) {
        target.state_ = ThreadParker::State::Running;
        target.cv_.notify_one();
    }
}

void ParkingLot::registerParker(ThreadParker& p, bool counted) {
    std::lock_guard<std::mutex> lk(lot().mutex);
    if (!p.registered_) lot().parkers.push_back(&p);
    p.registered_ = true;
    p.counted_ = counted;
}

void ParkingLot::setCounted(ThreadParker& p, bool counted) {
    std::lock_guard<std::mutex> lk(lot().mutex);
    p.counted_ = counted;
    if (!counted) autoAdvanceLocked();
}

void ParkingLot::unregisterParker(ThreadParker& p) {
    std::lock_guard<std::mutex> lk(lot().mutex);
    if (!p.registered_) return;
    auto& v = lot().parkers;
    v.erase(std::remove(v.begin(), v.end(), &p), v.end());
    p.registered_ = false;
    // A thread that ends may have been the last busy one.
    if (p.counted_) autoAdvanceLocked();
    p.counted_ = false;
}

void ParkingLot::wakeDue(bool all) {
    std::lock_guard<std::mutex> lk(lot().mutex);
    wakeDueLocked(all);
    autoAdvanceLocked();
}

void ParkingLot::advanceManualClock(ManualClock& clock, Duration by) {
    std::lock_guard<std::mutex> lk(lot().mutex);
    clock.moveToLocked(clock.now() + by);
    wakeDueLocked(false);
}

void ParkingLot::poke() {
    std::lock_guard<std::mutex> lk(lot().mutex);
    autoAdvanceLocked();
}

std::uint64_t ParkingLot::holdOutsideWork(std::string what, std::chrono::milliseconds allowance) {
    std::lock_guard<std::mutex> lk(lot().mutex);
    const std::uint64_t id = lot().nextHold++;
    lot().holds.emplace(id, OutsideHold{std::move(what), std::chrono::steady_clock::now() + allowance});
    return id;
}

void ParkingLot::releaseOutsideWork(std::uint64_t id) {
    std::lock_guard<std::mutex> lk(lot().mutex);
    if (lot().holds.erase(id) == 0) return;
    // The work that held time may have been the last thing anyone waited for.
    autoAdvanceLocked();
}

bool ParkingLot::outsideWorkHeldLocked() {
    const RealTime now = std::chrono::steady_clock::now();
    auto& holds = lot().holds;
    for (auto it = holds.begin(); it != holds.end();) {
        if (it->second.realEnd > now) {
            ++it;
            continue;
        }
        // Written straight to the error stream: the Runtime sits below the
        // log, and only a test's clock ever waits on a hold.
        std::fprintf(stderr, "lumora: the test clock moves on: no end within its allowance for %s\n",
                     it->second.what.c_str());
        it = holds.erase(it);
    }
    return !holds.empty();
}

ParkingLot::Census ParkingLot::census() {
    std::lock_guard<std::mutex> lk(lot().mutex);
    Census c;
    for (ThreadParker* p : lot().parkers) {
        if (!p->counted_) continue;
        ++c.counted;
        if (p->state_ != ThreadParker::State::Running) ++c.parked;
    }
    return c;
}

void ParkingLot::wakeDueLocked(bool all) {
    MonoTime now = Runtime::clock().now();
    for (ThreadParker* p : lot().parkers) {
        if (p->state_ != ThreadParker::State::ParkedUntil) continue;
        if (all || p->deadline_ <= now) {
            p->state_ = ThreadParker::State::Running;
            p->cv_.notify_one();
        }
    }
}

void ParkingLot::autoAdvanceLocked() {
    ManualClock* clock = Runtime::manualClock();
    if (!clock || !clock->autoAdvance()) return;
    int counted = 0;
    std::optional<MonoTime> earliest;
    for (ThreadParker* p : lot().parkers) {
        if (p->counted_) {
            ++counted;
            if (p->state_ == ThreadParker::State::Running) return;
        }
        if (p->state_ == ThreadParker::State::ParkedUntil && (!earliest || p->deadline_ < *earliest))
            earliest = p->deadline_;
    }
    // With no Runtime thread at all nothing tells idle from busy: stay still.
    if (counted == 0 || !earliest) return;
    if (outsideWorkHeldLocked()) return;
    clock->moveToLocked(*earliest);
    wakeDueLocked(false);
}

}  // namespace platform
