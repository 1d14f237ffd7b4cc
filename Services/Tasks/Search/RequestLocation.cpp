/*
 * Writes a request's location as query text, narrowing the coordinates to float and the accuracy
 * to int on the way.
 */
#include "Services/Tasks/Search/RequestLocation.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace lumora {
namespace {

// The single-precision step of the coordinates; values beyond the float
// range become infinities instead of an undefined conversion.
double narrowed(double value) {
    // Infinities and NaN skip this branch because the cast below keeps them as they are; 1e39
    // becomes infinity, -1e39 minus infinity.
    if (std::isfinite(value) && std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
        return std::copysign(std::numeric_limits<double>::infinity(), value);
    }
    return static_cast<double>(static_cast<float>(value));
}

}  // namespace

void RequestLocation::appendLocation(std::string& out, const char* separator) const {
    if (!latitude_ || !longitude_) return;
    out += separator;
    out += fmt::format("latitude={:.6f}&longitude={:.6f}", narrowed(*latitude_), narrowed(*longitude_));
    if (accuracy_) out += fmt::format("&accuracy={}", integerValue(*accuracy_));
}

int RequestLocation::integerValue(double value) {
    // NaN fails both range comparisons, so it has to be caught before the cast. 12.9 gives 12,
    // -12.9 gives -12.
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace lumora
