#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "Platform/Foundation/Locale.h"

namespace platform {

// Dates as a locale writes them, in one of its fixed styles (ICU
// underneath), in the current time zone.
class DateFormatter {
public:
    // The platform's style numbers: none, short, medium, long, full.
    enum class Style : int { None = 0, Short = 1, Medium = 2, Long = 3, Full = 4 };

    DateFormatter() = delete;

    // A number outside 0...4 counts as None.
    static Style styleFromInt(int style);

    // The date and the time of day in the given styles. Both None give "".
    static std::string stringFromDate(std::chrono::system_clock::time_point date, Style dateStyle,
                                      Style timeStyle, const Locale& locale);

    // The time zone dates are shown in: the one given to
    // setCurrentTimeZoneIdentifier() (tests; an Olson name such as
    // "Europe/Berlin" or "UTC"), else the system's (TZ, /etc/localtime).
    static void setCurrentTimeZoneIdentifier(std::optional<std::string> zone);
    static std::optional<std::string> currentTimeZoneIdentifier();
};

}  // namespace platform
