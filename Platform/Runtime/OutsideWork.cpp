/*
 * Ties a hold on the manual clock to an object's lifetime; id 0 means nothing is held.
 */
#include "Platform/Runtime/OutsideWork.h"

#include "Platform/Runtime/ParkingLot.h"

namespace platform {

OutsideWork::OutsideWork(std::string what, std::chrono::milliseconds allowance)
    : id_(ParkingLot::holdOutsideWork(std::move(what), allowance)) {}

OutsideWork& OutsideWork::operator=(OutsideWork&& other) noexcept {
    if (this != &other) {
        // Released first, or the id of the old hold would be lost.
        end();
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

void OutsideWork::end() {
    if (id_ == 0) return;
    ParkingLot::releaseOutsideWork(id_);
    id_ = 0;
}

}  // namespace platform
