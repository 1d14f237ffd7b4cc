#pragma once

#include "Platform/UI/Geometry.h"

namespace platform {

// A place on the earth, in degrees: north and east are positive.
struct LocationCoordinate2D {
    double latitude = 0;
    double longitude = 0;
    friend constexpr bool operator==(const LocationCoordinate2D&, const LocationCoordinate2D&) = default;
};

// Finite, with the latitude within ±90 and the longitude within ±180.
bool isValidCoordinate(LocationCoordinate2D coordinate);

// What a map shows: a centre and the distances the shown area spans from
// south to north and from west to east, in metres.
struct CoordinateRegion {
    LocationCoordinate2D center;
    double latitudinalMeters = 0;
    double longitudinalMeters = 0;
    friend constexpr bool operator==(const CoordinateRegion&, const CoordinateRegion&) = default;
};

inline CoordinateRegion coordinateRegionMakeWithDistance(LocationCoordinate2D center,
                                                         double latitudinalMeters,
                                                         double longitudinalMeters) {
    return CoordinateRegion{center, latitudinalMeters, longitudinalMeters};
}

// The map's flat picture of the earth around a region's centre: a sphere's
// metres, north up, a degree of longitude shortened by the cosine of the
// centre's latitude. Right for the few kilometres a map of places near
// the user spans (MapProjection::kMaxSpanMeters); it is no world map.
// The whole region fits the view: the scale is the larger of the two
// spans' metres per point, so the other span shows more than asked.
class MapProjection {
public:
    // Mean radius of the earth, metres.
    static constexpr double kEarthRadiusMeters = 6371008.8;
    // The widest span a region keeps; a wider one is cut to this.
    static constexpr double kMaxSpanMeters = 16000;

    MapProjection(CoordinateRegion region, Size viewSize);

    static double metersPerDegreeOfLatitude();
    // At a latitude (never below a hundredth of the equator's, so that the
    // poles do not divide by zero).
    static double metersPerDegreeOfLongitude(double latitude);

    double metersPerPoint() const { return metersPerPoint_; }
    Point pointForCoordinate(LocationCoordinate2D coordinate) const;
    LocationCoordinate2D coordinateForPoint(Point point) const;

private:
    LocationCoordinate2D center_;
    Size size_;
    double metersPerPoint_ = 1;
    double metersPerDegreeLongitude_ = 1;
};

}  // namespace platform
