/*
 * Keeps one authorisation state for the process and passes locations, status changes and failures
 * on to each manager's delegate. A manager registers in the shared list when it asks for
 * permission or starts updating, and observes LocationServices while it updates. Everything for a
 * delegate is queued to the main thread with a weak pointer, so a manager may be destroyed or
 * stopped before its turn comes.
 */
#include "Platform/Location/LocationManager.h"

#include <algorithm>
#include <vector>

#include "Platform/Foundation/DeviceState.h"
#include "Platform/Runtime/MainThread.h"

namespace platform {

namespace {
// Main thread only, like the managers.
struct Authorization {
    LocationAuthorizationStatus status = LocationAuthorizationStatus::NotDetermined;
    // What the next request turns the status into; setting it alone changes no status and tells
    // nobody.
    LocationAuthorizationStatus answer = LocationAuthorizationStatus::AuthorizedWhenInUse;
    std::vector<std::weak_ptr<LocationManager>> managers;
};
Authorization& authorization() {
    static Authorization a;
    return a;
}

// NotDetermined passes, so updates can start before the user has been asked.
bool mayUpdate() {
    auto s = authorization().status;
    return LocationServices::locationServicesEnabled() && s != LocationAuthorizationStatus::Denied &&
           s != LocationAuthorizationStatus::Restricted;
}
}  // namespace

LocationManager::~LocationManager() {
    if (observer_) LocationServices::removeObserver(*observer_);
}

LocationAuthorizationStatus LocationManager::authorizationStatus() {
    return authorization().status;
}

// Setting the status it already has is silent. Otherwise the new status is in force at once, while
// the delegates hear of it later; expired managers are dropped from the list on the way.
void LocationManager::setAuthorizationStatus(LocationAuthorizationStatus status) {
    auto& a = authorization();
    if (a.status == status) return;
    a.status = status;
    std::erase_if(a.managers, [](const auto& m) { return m.expired(); });
    for (const auto& weak : a.managers) {
        dispatchAsyncMain([weak, status] {
            auto manager = weak.lock();
            if (!manager) return;
            if (auto d = manager->delegate())
                d->locationManagerDidChangeAuthorizationStatus(*manager, status);
        });
    }
}

void LocationManager::setWhenInUseAnswer(LocationAuthorizationStatus answer) {
    authorization().answer = answer;
}

bool LocationManager::offersWhenInUseRequest() {
    return compareVersions(DeviceState::current().profile.systemVersion, "8.0") >= 0;
}

// No delegate is told. Managers still alive leave the list too and join it again with their next
// request or start.
void LocationManager::reset() {
    authorization() = Authorization{};
}

// The manager joins the list even when no question is asked, so that it hears later status
// changes.
void LocationManager::requestWhenInUseAuthorization() {
    auto& a = authorization();
    if (std::none_of(a.managers.begin(), a.managers.end(),
                     [&](const auto& m) { return m.lock().get() == this; }))
        a.managers.push_back(weak_from_this());
    if (!offersWhenInUseRequest() || a.status != LocationAuthorizationStatus::NotDetermined) return;
    setAuthorizationStatus(a.answer);
}

void LocationManager::startUpdatingLocation() {
    auto& a = authorization();
    if (std::none_of(a.managers.begin(), a.managers.end(),
                     [&](const auto& m) { return m.lock().get() == this; }))
        a.managers.push_back(weak_from_this());
    if (!mayUpdate()) {
        fail(LocationError::Denied);
        return;
    }
    if (updating_) return;
    updating_ = true;
    std::weak_ptr<LocationManager> weak = weak_from_this();
    // Locations are set on any thread; the delegate hears them on the main one.
    observer_ = LocationServices::addObserver([weak](const Location& location) {
        // Both this hop and the observer hold the manager weakly; a strong pointer in the observer
        // would keep it alive and its destructor would never remove the observer.
        dispatchAsyncMain([weak, location] {
            if (auto manager = weak.lock()) manager->deliver(location);
        });
    });
    // Read after the observer is added: a location set between the two steps may arrive twice, but
    // is not missed.
    if (auto known = LocationServices::currentLocation()) {
        dispatchAsyncMain([weak, location = *known] {
            if (auto manager = weak.lock()) manager->deliver(location);
        });
    }
}

void LocationManager::stopUpdatingLocation() {
    updating_ = false;
    if (observer_) LocationServices::removeObserver(*observer_);
    observer_.reset();
}

void LocationManager::deliver(const Location& location) {
    if (!updating_) return;  // stopped after the location was queued
    // Copied before it is overwritten. Stopping does not clear lastDelivered_, so the first
    // location after a restart comes with the last one from before the stop.
    auto old = lastDelivered_;
    lastDelivered_ = location;
    if (auto d = delegate()) d->locationManagerDidUpdateToLocation(*this, location, old);
}

void LocationManager::fail(LocationError code) {
    std::weak_ptr<LocationManager> weak = weak_from_this();
    Error error{
        "LocationManager", static_cast<int>(code),
        code == LocationError::Denied ? "Location updates are not allowed." : "The location is unknown."};
    dispatchAsyncMain([weak, error] {
        auto manager = weak.lock();
        if (!manager) return;
        if (auto d = manager->delegate()) d->locationManagerDidFailWithError(*manager, error);
    });
}

}  // namespace platform
