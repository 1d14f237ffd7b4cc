/*
 * Turns distances and file sizes into short texts and hands out new identifiers. A distance is
 * scaled by the unit system read from the user defaults at each call, and its number goes through
 * stringWithDouble for the locale's style. File sizes take their own route, with printf-style
 * formats.
 */
#include "App/Kit/Helpers/NumberHelper.h"

#include "Platform/Foundation/FormatString.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/NumberFormatter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/Uuid.h"

namespace lumora {
namespace {

// The conversion factors are the single-precision values the distances were
// always computed with; 999,000 m is therefore already a little more than
// 999 km and reads "999+ km".
constexpr double kKilometresPerMetre = static_cast<double>(0.001f);
constexpr double kFeetPerMetre = 3.2808399;
constexpr double kMilesPerMetre = 0.000621371192;

constexpr double kLargestMetres = 100;
constexpr double kLargestFeet = 528;
constexpr double kLargestDistance = 999;

constexpr float kFileSizeStep = 1023;
constexpr float kBytesPerUnit = 1024;

std::string distanceText(double value, const char* unit) {
    if (value > kLargestDistance) {
        return platform::formatString("%@+ %@", NumberHelper::stringWithDouble(kLargestDistance), unit);
    }
    return platform::formatString("%@ %@", NumberHelper::stringWithDouble(value), unit);
}

}  // namespace

std::string NumberHelper::stringWithDistance(double distance) {
    if (platform::UserDefaults::standardUserDefaults().boolForKey("metricSystem")) {
        // 99 m stays in metres, while 100 m already reads as 0.1 km.
        if (distance < kLargestMetres) return platform::formatString("%@ m", stringWithDouble(distance));
        return distanceText(distance * kKilometresPerMetre, "km");
    }
    // Rounded to single precision before the test, so a product a hair below 528 counts as 528 and
    // goes to miles. 160 m is about 524.9 ft and stays in feet; 161 m is about 528.2 ft and reads
    // as 0.1 mi.
    const double feet = static_cast<float>(distance * kFeetPerMetre);
    if (feet < kLargestFeet) return platform::formatString("%@ ft", stringWithDouble(feet));
    return distanceText(distance * kMilesPerMetre, "mi");
}

std::string NumberHelper::stringWithDouble(double value) {
    return platform::NumberFormatter::decimalString(value, platform::Locale::currentLocale(), 1);
}

// 1023 bytes fails the first test and becomes 1023 / 1024 = 0.999, shown as "1.0 KB". GB is the
// last unit, so larger sizes simply grow there.
std::string NumberHelper::stringFromFileSize(float size) {
    if (size < kFileSizeStep) return platform::formatString("%.f bytes", size);
    size /= kBytesPerUnit;
    if (size < kFileSizeStep) return platform::formatString("%1.1f KB", size);
    size /= kBytesPerUnit;
    if (size < kFileSizeStep) return platform::formatString("%1.1f MB", size);
    size /= kBytesPerUnit;
    return platform::formatString("%1.1f GB", size);
}

std::string NumberHelper::GetUUID() {
    return platform::Uuid::randomString();
}

}  // namespace lumora
