/*
 * Turns dates and second counts into display text. Dates go through the platform formatter with
 * the current locale; durations are computed here by integer division, without a locale.
 */
#include "App/Kit/Helpers/DateHelper.h"

#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/FormatString.h"
#include "Platform/Foundation/Locale.h"

namespace lumora {

std::string DateHelper::stringFromDateDateFormatTimeFormat(std::chrono::system_clock::time_point date,
                                                           int dateFormat, int timeFormat) {
    using platform::DateFormatter;
    return DateFormatter::stringFromDate(date, DateFormatter::styleFromInt(dateFormat),
                                         DateFormatter::styleFromInt(timeFormat),
                                         platform::Locale::currentLocale());
}

std::string DateHelper::stringFromDateDateFormat(std::chrono::system_clock::time_point date, int dateFormat) {
    // Style 0 means no time part.
    return stringFromDateDateFormatTimeFormat(date, dateFormat, 0);
}

std::string DateHelper::timeFormatted(long long totalSeconds) {
    const long long seconds = totalSeconds % 60;
    // Whole minutes less those of the full hours: 7384 gives 123 - 2 * 60 = 3.
    const long long minutes = totalSeconds / 60 - (totalSeconds / 3600) * 60;
    return platform::formatString("%02d:%02d", minutes, seconds);
}

std::string DateHelper::durationFormatted(long long totalSeconds) {
    const long long hours = totalSeconds / 3600;
    // Below one hour there is no hour part. From there on it is put in front of the same "mm:ss"
    // text, so 7384 gives "2:" and "03:04".
    if (hours <= 0) return timeFormatted(totalSeconds);
    return platform::formatString("%d:", hours) + timeFormatted(totalSeconds);
}

}  // namespace lumora
