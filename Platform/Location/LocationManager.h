#pragma once

#include <memory>
#include <optional>

#include "Platform/Foundation/Error.h"
#include "Platform/Location/LocationServices.h"

namespace platform {

class LocationManager;

// The user's answer about the application's use of the location.
enum class LocationAuthorizationStatus {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    AuthorizedAlways = 3,
    AuthorizedWhenInUse = 4
};

// Failures reported to the delegate; domain "LocationManager".
enum class LocationError { LocationUnknown = 0, Denied = 1 };

// What a location manager tells; every member has a default. Calls arrive
// on the main thread, on a turn of the main run loop after the cause.
class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void locationManagerDidUpdateToLocation(LocationManager&, const Location& newLocation,
                                                    const std::optional<Location>& oldLocation) {}
    virtual void locationManagerDidChangeAuthorizationStatus(LocationManager&, LocationAuthorizationStatus) {}
    virtual void locationManagerDidFailWithError(LocationManager&, const Error&) {}
};

// The application's window onto LocationServices: while updating, every
// new location there reaches the delegate (with the one before it), as
// does the last known one when updates start. Updates that cannot run (the
// services switched off, or the user denied or restricted the application)
// fail with LocationError::Denied. The authorisation status is the
// device's, shared by every manager; a change is told to every manager's
// delegate. Make it with std::make_shared; use it on the main thread.
class LocationManager : public std::enable_shared_from_this<LocationManager> {
public:
    // Desired accuracies, in metres.
    static constexpr double kAccuracyBest = -1;
    static constexpr double kAccuracyNearestTenMeters = 10;
    static constexpr double kAccuracyHundredMeters = 100;
    static constexpr double kAccuracyKilometer = 1000;

    LocationManager() = default;
    ~LocationManager();
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    static bool locationServicesEnabled() { return LocationServices::locationServicesEnabled(); }
    static LocationAuthorizationStatus authorizationStatus();
    // The system's (or a test's) change; every manager's delegate hears it.
    static void setAuthorizationStatus(LocationAuthorizationStatus status);
    // The answer the user gives to the when-in-use request (default: allow).
    static void setWhenInUseAnswer(LocationAuthorizationStatus answer);
    // Whether the system offers the when-in-use request (version "8.0" on).
    static bool offersWhenInUseRequest();
    // Not determined, the user allows, no manager (tests between sessions).
    static void reset();

    void setDelegate(std::weak_ptr<LocationManagerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<LocationManagerDelegate> delegate() const { return delegate_.lock(); }
    double desiredAccuracy() const { return desiredAccuracy_; }
    void setDesiredAccuracy(double metres) { desiredAccuracy_ = metres; }

    // Asks the user once: only while the status is not determined and the
    // system offers the request; the answer becomes the status.
    void requestWhenInUseAuthorization();
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdatingLocation() const { return updating_; }
    // The last known location of the device.
    std::optional<Location> location() const { return LocationServices::currentLocation(); }

private:
    void deliver(const Location& location);
    void fail(LocationError code);

    std::weak_ptr<LocationManagerDelegate> delegate_;
    double desiredAccuracy_ = kAccuracyBest;
    bool updating_ = false;
    std::optional<LocationServices::ObserverId> observer_;
    std::optional<Location> lastDelivered_;
};

}  // namespace platform
