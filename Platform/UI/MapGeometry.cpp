/*
 * Converts between coordinates and view points through metres east and north of the region's
 * centre. The constructor fixes one scale for both axes and the length of a degree of longitude at
 * the centre; the two conversions then use the same factors in opposite directions.
 */
#include "Platform/UI/MapGeometry.h"

#include <cmath>
#include <numbers>

namespace platform {

namespace {

// A longitude difference brought into -180..180, so that a region across
// the date line measures the short way round.
double wrappedDegrees(double degrees) {
    // std::fmod keeps the sign of its first operand, hence the correction below. 190 gives 10 and
    // then -170; -190 gives -10, then 350 and 170. Exactly 180 comes out as -180.
    double d = std::fmod(degrees + 180.0, 360.0);
    if (d < 0) d += 360.0;
    return d - 180.0;
}

}  // namespace

bool isValidCoordinate(LocationCoordinate2D c) {
    return std::isfinite(c.latitude) && std::isfinite(c.longitude) && std::abs(c.latitude) <= 90.0 &&
           std::abs(c.longitude) <= 180.0;
}

MapProjection::MapProjection(CoordinateRegion region, Size viewSize)
    : center_(region.center), size_(viewSize) {
    const double width = viewSize.width > 0 ? viewSize.width : 1;
    const double height = viewSize.height > 0 ? viewSize.height : 1;
    // A region of 16000 by 16000 m in a view 320 wide and 480 high needs 50 m per point across and
    // 33.3 down; 50 wins, so the height shows 24000 m.
    const double scale = std::max(region.latitudinalMeters / height, region.longitudinalMeters / width);
    metersPerPoint_ = std::isfinite(scale) && scale > 0 ? scale : 1;
    metersPerDegreeLongitude_ = metersPerDegreeOfLongitude(center_.latitude);
}

double MapProjection::metersPerDegreeOfLatitude() {
    return kEarthRadiusMeters * std::numbers::pi / 180.0;
}

double MapProjection::metersPerDegreeOfLongitude(double latitude) {
    const double shrink = std::cos(latitude * std::numbers::pi / 180.0);
    return metersPerDegreeOfLatitude() * std::max(shrink, 0.01);
}

Point MapProjection::pointForCoordinate(LocationCoordinate2D c) const {
    const double east = wrappedDegrees(c.longitude - center_.longitude) * metersPerDegreeLongitude_;
    const double north = (c.latitude - center_.latitude) * metersPerDegreeOfLatitude();
    // View y grows downwards, so north is subtracted.
    return Point{size_.width / 2 + east / metersPerPoint_, size_.height / 2 - north / metersPerPoint_};
}

LocationCoordinate2D MapProjection::coordinateForPoint(Point p) const {
    const double east = (p.x - size_.width / 2) * metersPerPoint_;
    const double north = (size_.height / 2 - p.y) * metersPerPoint_;
    return LocationCoordinate2D{center_.latitude + north / metersPerDegreeOfLatitude(),
                                wrappedDegrees(center_.longitude + east / metersPerDegreeLongitude_)};
}

}  // namespace platform
