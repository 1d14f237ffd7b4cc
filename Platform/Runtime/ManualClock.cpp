#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/ParkingLot.h"

namespace platform {

ManualClock::ManualClock(WallTime start)
    // Monotonic time starts at the real reading, so deadlines taken under the
    // clock this one replaces stay in a sensible range.
    : monoStart_(std::chrono::steady_clock::now()), wallStart_(start) {}

MonoTime ManualClock::now() const {
    return monoStart_ + Duration(offset_.load());
}

WallTime ManualClock::wallNow() const {
    return wallStart_ + std::chrono::duration_cast<WallTime::duration>(Duration(offset_.load()));
}

void ManualClock::advance(Duration d) {
    if (d <= Duration::zero()) return;
    ParkingLot::advanceManualClock(*this, d);
}

void ManualClock::advanceTo(MonoTime t) {
    advance(t - now());
}

void ManualClock::setAutoAdvance(bool on) {
    autoAdvance_.store(on);
    if (on) ParkingLot::poke();
}

void ManualClock::moveToLocked(MonoTime t) {
    Duration off = t - monoStart_;
    if (off.count() > offset_.load()) offset_.store(off.count());
}

}  // namespace platform
