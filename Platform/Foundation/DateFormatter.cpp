/*
 * Formats a point in time as localized text through ICU, with separate styles for the date and the
 * time of day. The zone comes from one process-wide override, or from the host when none is set.
 * It is looked up on each formatting call, so a change shows in the next text.
 */
#include "Platform/Foundation/DateFormatter.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

#include "Platform/Foundation/GuardedOverride.h"

namespace platform {
namespace {

GuardedOverride<std::string>& zoneOverride() {
    static GuardedOverride<std::string> zone;
    return zone;
}

icu::DateFormat::EStyle icuStyle(DateFormatter::Style style) {
    switch (style) {
        case DateFormatter::Style::Short:
            return icu::DateFormat::kShort;
        case DateFormatter::Style::Medium:
            return icu::DateFormat::kMedium;
        case DateFormatter::Style::Long:
            return icu::DateFormat::kLong;
        case DateFormatter::Style::Full:
            return icu::DateFormat::kFull;
        case DateFormatter::Style::None:
            break;
    }
    // Style::None ends up here, as would a value outside the enumeration.
    return icu::DateFormat::kNone;
}

}  // namespace

// Numbers outside 0 to 4, such as -1 or 5, become None instead of an invalid enumerator.
DateFormatter::Style DateFormatter::styleFromInt(int style) {
    return (style >= 0 && style <= 4) ? static_cast<Style>(style) : Style::None;
}

void DateFormatter::setCurrentTimeZoneIdentifier(std::optional<std::string> zone) {
    zoneOverride().set(std::move(zone));
}

std::optional<std::string> DateFormatter::currentTimeZoneIdentifier() {
    return zoneOverride().get();
}

std::string DateFormatter::stringFromDate(std::chrono::system_clock::time_point date, Style dateStyle,
                                          Style timeStyle, const Locale& locale) {
    if (dateStyle == Style::None && timeStyle == Style::None) return {};
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icuStyle(dateStyle), icuStyle(timeStyle), icu::Locale(locale.identifier().c_str())));
    // A formatter ICU could not create yields the same empty text as two None styles.
    if (!format) return {};
    if (const auto zone = currentTimeZoneIdentifier()) {
        // The formatter takes ownership of the zone, so nothing here deletes it. ICU answers an
        // unknown identifier with a zone that behaves like GMT, not with null.
        format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(*zone)));
    } else {
        // ICU caches the zone it detected at first use; ask the system anew
        // so a changed TZ is followed.
        format->adoptTimeZone(icu::TimeZone::detectHostTimeZone());
    }
    // UDate counts milliseconds since the Unix epoch; finer parts are cut toward zero, so 1.9996 s
    // becomes 1999.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    icu::UnicodeString text;
    format->format(static_cast<UDate>(millis), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace platform
