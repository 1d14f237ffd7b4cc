#pragma once

#include <chrono>
#include <string>

namespace lumora {

// Date and duration texts of the screens, in the current locale and time
// zone.
class DateHelper {
public:
    DateHelper() = delete;

    // The date in the given date and time styles (0 none, 1 short,
    // 2 medium, 3 long, 4 full; any other number counts as none).
    static std::string stringFromDateDateFormatTimeFormat(std::chrono::system_clock::time_point date,
                                                          int dateFormat, int timeFormat);
    // The same without the time of day.
    static std::string stringFromDateDateFormat(std::chrono::system_clock::time_point date, int dateFormat);

    // "mm:ss" of the minutes within the hour and the seconds within the
    // minute; whole hours are dropped (3725 gives "02:05").
    static std::string timeFormatted(long long totalSeconds);
    // The same for a duration that may last an hour or more: whole hours
    // lead without padding (3725 gives "1:02:05", 125 gives "02:05").
    static std::string durationFormatted(long long totalSeconds);
};

}  // namespace lumora
