/*
 * Holds the process-wide location, the switch and the observers behind one mutex. Setting a
 * location stores it and then calls the observers on the setting thread, after the lock is
 * released.
 */
#include "Platform/Location/LocationServices.h"

#include <map>
#include <mutex>
#include <vector>

namespace platform {
namespace {

struct State {
    std::mutex mutex;
    bool enabled = true;
    std::optional<Location> location;
    std::map<LocationServices::ObserverId, std::function<void(const Location&)>> observers;
    LocationServices::ObserverId nextId = 1;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

bool LocationServices::locationServicesEnabled() {
    std::lock_guard lock(state().mutex);
    return state().enabled;
}

void LocationServices::setLocationServicesEnabled(bool enabled) {
    std::lock_guard lock(state().mutex);
    state().enabled = enabled;
}

std::optional<Location> LocationServices::currentLocation() {
    std::lock_guard lock(state().mutex);
    return state().location;
}

// The observers are copied under the lock and called outside it, because the mutex is not
// recursive: one that adds or removes an observer would otherwise deadlock. One removed meanwhile
// by another thread can still get this call. Clearing the location calls nobody.
void LocationServices::setCurrentLocation(std::optional<Location> location) {
    std::vector<std::function<void(const Location&)>> observers;
    {
        std::lock_guard lock(state().mutex);
        state().location = location;
        if (!location) return;
        for (auto& [id, fn] : state().observers) observers.push_back(fn);
    }
    for (auto& fn : observers) fn(*location);
}

LocationServices::ObserverId LocationServices::addObserver(std::function<void(const Location&)> observer) {
    std::lock_guard lock(state().mutex);
    auto id = state().nextId++;
    state().observers.emplace(id, std::move(observer));
    return id;
}

void LocationServices::removeObserver(ObserverId id) {
    std::lock_guard lock(state().mutex);
    state().observers.erase(id);
}

// nextId is left running, so an id handed out before the reset can't remove an observer added
// after it.
void LocationServices::reset() {
    std::lock_guard lock(state().mutex);
    state().enabled = true;
    state().location.reset();
    state().observers.clear();
}

}  // namespace platform
