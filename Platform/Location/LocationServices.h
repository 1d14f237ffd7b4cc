#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

// A device location as the location manager reports it.
struct Location {
    double latitude = 0;
    double longitude = 0;
    // Metres; nothing when the fix carries no accuracy.
    std::optional<double> horizontalAccuracy;
};

// Stand-in for the platform's location services: there is no positioning
// here, so the location and the user's switch are whatever a test or the
// runner sets. Updates go to the observers on the thread that sets them.
// All members may be called from any thread.
class LocationServices {
public:
    LocationServices() = delete;

    // The user's system-wide switch; on by default.
    static bool locationServicesEnabled();
    static void setLocationServicesEnabled(bool enabled);

    // The last known location; nothing until one is set.
    static std::optional<Location> currentLocation();
    // Sets (or with nothing clears) the location and tells the observers of
    // a new location.
    static void setCurrentLocation(std::optional<Location> location);

    using ObserverId = std::uint64_t;
    static ObserverId addObserver(std::function<void(const Location&)> observer);
    static void removeObserver(ObserverId id);

    // Test control: switch on, no location, no observers.
    static void reset();
};

}  // namespace platform
