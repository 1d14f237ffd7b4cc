#pragma once

#include <optional>
#include <string>

#include "Platform/Location/LocationServices.h"
#include "Platform/UI/MapGeometry.h"

namespace platform {

// Something a map pins at a coordinate, with the texts of its callout.
// Shared (std::shared_ptr) between the map and whoever made it; the map
// asks for its view by it. Main thread only.
class MapAnnotation {
public:
    virtual ~MapAnnotation() = default;
    virtual LocationCoordinate2D coordinate() const = 0;
    virtual std::optional<std::string> title() const { return std::nullopt; }
    virtual std::optional<std::string> subtitle() const { return std::nullopt; }
};

// An annotation that is only its values.
class PointAnnotation : public MapAnnotation {
public:
    PointAnnotation() = default;
    explicit PointAnnotation(LocationCoordinate2D coordinate) : coordinate_(coordinate) {}

    LocationCoordinate2D coordinate() const override { return coordinate_; }
    void setCoordinate(LocationCoordinate2D c) { coordinate_ = c; }
    std::optional<std::string> title() const override { return title_; }
    void setTitle(std::optional<std::string> t) { title_ = std::move(t); }
    std::optional<std::string> subtitle() const override { return subtitle_; }
    void setSubtitle(std::optional<std::string> s) { subtitle_ = std::move(s); }

private:
    LocationCoordinate2D coordinate_;
    std::optional<std::string> title_;
    std::optional<std::string> subtitle_;
};

// The device's own place on a map that shows it: the last location the
// location services told the map, nothing before the first.
class MapUserLocation : public MapAnnotation {
public:
    static constexpr const char* kTitle = "Current Location";

    // The last location's coordinate; 0,0 while none is known.
    LocationCoordinate2D coordinate() const override {
        return location_ ? LocationCoordinate2D{location_->latitude, location_->longitude}
                         : LocationCoordinate2D{};
    }
    std::optional<std::string> title() const override { return std::string(kTitle); }
    const std::optional<Location>& location() const { return location_; }
    void setLocation(std::optional<Location> location) { location_ = std::move(location); }
    // Whether the map is following the device's location.
    bool isUpdating() const { return updating_; }
    void setUpdating(bool on) { updating_ = on; }

private:
    std::optional<Location> location_;
    bool updating_ = false;
};

}  // namespace platform
