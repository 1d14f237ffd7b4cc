/*
 * Reads the date header of a mail and words a date for the message list. The parser walks a view
 * over the header with small readers that each consume what they accept from the front, so they
 * must be called in the order of the pattern, and the first mismatch ends the parse without a
 * date. The list text compares midnights in the current time zone to choose between a day name, a
 * time and a short date.
 */
#include "Email/Model/MailText.h"

#include <unicode/calendar.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <array>
#include <cctype>
#include <memory>

#include "Email/Decoding/EmailPageFormatter.h"
#include "Platform/Foundation/AsciiText.h"
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/LocalizationTable.h"

namespace lumora::mail {

// Forwards to the page formatter, so pages and other users of the name follow one rule.
std::string pageCharsetName(const std::optional<std::string>& name) {
    return EmailPageFormatter::pageCharsetName(name);
}

namespace {

// Narrows the view without copying; the result lives only as long as the caller's text.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           platform::asciiLowercased(std::string(a)) == platform::asciiLowercased(std::string(b));
}

// Reads exactly `width` digits (or 1..width when `atLeast` is 1).
bool readNumber(std::string_view& s, std::size_t minDigits, std::size_t maxDigits, int& out) {
    // Stops at maxDigits even when more digits follow, so in "123 Oct" a day of up to two digits
    // reads 12 and the "3" then fails the space check. With too few digits the view and the result
    // stay untouched.
    std::size_t n = 0;
    int value = 0;
    while (n < s.size() && n < maxDigits && std::isdigit(static_cast<unsigned char>(s[n]))) {
        value = value * 10 + (s[n] - '0');
        ++n;
    }
    if (n < minDigits) return false;
    s.remove_prefix(n);
    out = value;
    return true;
}

bool readLiteral(std::string_view& s, char c) {
    if (s.empty() || s.front() != c) return false;
    s.remove_prefix(1);
    return true;
}

// Accepts a run of blanks but needs at least one; tabs do not count.
bool readSpaces(std::string_view& s) {
    std::size_t n = 0;
    while (n < s.size() && s[n] == ' ') ++n;
    s.remove_prefix(n);
    return n > 0;
}

// May return an empty word, which then matches no weekday or month name.
std::string_view readWord(std::string_view& s) {
    std::size_t n = 0;
    while (n < s.size() && std::isalpha(static_cast<unsigned char>(s[n]))) ++n;
    auto word = s.substr(0, n);
    s.remove_prefix(n);
    return word;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long daysFromCivil(int y, unsigned m, unsigned d) {
    // The year is counted from March, so a leap day falls at its end: January and February belong
    // to the year before.
    y -= m <= 2;
    // An era is 400 years or 146097 days. 1970-01-01 has year 1969, era 4, year of era 369 and day
    // of year 306, so day of era 135080; 4 * 146097 + 135080 - 719468 = 0.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

bool readZone(std::string_view s, int& offsetMinutes) {
    s = trimmed(s);
    // Works on its own copy of the zone text and sets offsetMinutes only when all of it was read
    // and is in range.
    auto signedOffset = [&](std::string_view z, bool colonForm) {
        if (z.empty() || (z.front() != '+' && z.front() != '-')) return false;
        const int sign = z.front() == '-' ? -1 : 1;
        z.remove_prefix(1);
        int h = 0, m = 0;
        if (colonForm) {
            // Minutes may be missing in this form: "GMT+5" gives 300 and "GMT+05:30" gives 330.
            if (!readNumber(z, 1, 2, h)) return false;
            if (!z.empty()) {
                if (!readLiteral(z, ':') || !readNumber(z, 2, 2, m)) return false;
            }
        } else {
            if (z.size() != 4 || !readNumber(z, 4, 4, h)) return false;
            // The four digits are read as one number and split: "-0530" gives 530, so 5 hours and
            // 30 minutes, or -330.
            m = h % 100;
            h /= 100;
        }
        if (!z.empty() || h > 23 || m > 59) return false;
        offsetMinutes = sign * (h * 60 + m);
        return true;
    };
    if (equalsNoCase(s, "GMT") || equalsNoCase(s, "UT") || equalsNoCase(s, "UTC") || equalsNoCase(s, "Z")) {
        offsetMinutes = 0;
        return true;
    }
    // The bare names were matched above, so here something must follow the three letters.
    if (s.size() > 3 && (equalsNoCase(s.substr(0, 3), "GMT") || equalsNoCase(s.substr(0, 3), "UTC")))
        return signedOffset(s.substr(3), true);
    return signedOffset(s, false);
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> parseMailDate(std::string_view text) {
    if (auto paren = text.find('('); paren != std::string_view::npos) text = text.substr(0, paren);
    std::string_view s = trimmed(text);
    static constexpr std::array<std::string_view, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed",
                                                                  "Thu", "Fri", "Sat"};
    static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The weekday must be a known English short name, but it is not checked against the date.
    const auto weekday = readWord(s);
    bool weekdayKnown = false;
    for (auto w : kWeekdays) weekdayKnown = weekdayKnown || equalsNoCase(w, weekday);
    if (!weekdayKnown || !readLiteral(s, ',') || !readSpaces(s)) return std::nullopt;
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!readNumber(s, 1, 2, day) || !readSpaces(s)) return std::nullopt;
    const auto monthName = readWord(s);
    int month = 0;
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        if (equalsNoCase(kMonths[i], monthName)) month = static_cast<int>(i) + 1;
    }
    if (month == 0 || !readSpaces(s)) return std::nullopt;
    // Four digits are required, so a two-digit year gives no date.
    if (!readNumber(s, 4, 4, year) || !readSpaces(s)) return std::nullopt;
    if (!readNumber(s, 2, 2, hour) || !readLiteral(s, ':') || !readNumber(s, 2, 2, minute) ||
        !readLiteral(s, ':') || !readNumber(s, 2, 2, second) || !readSpaces(s))
        return std::nullopt;
    int offset = 0;
    if (!readZone(s, offset)) return std::nullopt;
    static constexpr std::array<int, 12> kDaysIn = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February passes with 29 days here and is settled by the leap year check below. Second 60 is
    // let through for leap seconds and counts as the first second of the next minute.
    if (day < 1 || day > kDaysIn[static_cast<std::size_t>(month - 1)] || hour > 23 || minute > 59 ||
        second > 60)
        return std::nullopt;
    // 29 Feb 2000 is a date, 29 Feb 1900 is not: centuries need a year divisible by 400.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return std::nullopt;
    const long long days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // The offset is subtracted to reach UTC: "Wed, 21 Oct 2015 07:28:00 -0700" is day 16729 plus
    // 26880 seconds plus 25200, which is 14:28 UTC.
    const long long secs = days * 86400 + hour * 3600 + minute * 60 + second - offset * 60LL;
    // The clock counts nanoseconds: a four-digit year far from 1970 (before
    // 1678 or after 2261) has no time point, so it is no date at all.
    using Clock = std::chrono::system_clock;
    constexpr auto kLatest = std::chrono::duration_cast<std::chrono::seconds>(Clock::duration::max()).count();
    constexpr auto kEarliest =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::duration::min()).count();
    // Checked before the time point is built, because the conversion to the clock's finer unit
    // would overflow.
    if (secs >= kLatest || secs <= kEarliest) return std::nullopt;
    return Clock::time_point(std::chrono::seconds(secs));
}

namespace {

// The platform's zone identifier goes first; ICU's default zone serves when there is none.
std::unique_ptr<icu::TimeZone> currentZone() {
    if (auto id = platform::DateFormatter::currentTimeZoneIdentifier()) {
        return std::unique_ptr<icu::TimeZone>(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(*id)));
    }
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
}

// ICU counts milliseconds since 1970, so finer fractions are dropped.
UDate toUDate(std::chrono::system_clock::time_point t) {
    return static_cast<UDate>(
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
}

}  // namespace

std::string relativeDateText(std::chrono::system_clock::time_point date,
                             std::chrono::system_clock::time_point now) {
    UErrorCode status = U_ZERO_ERROR;
    const auto locale = platform::Locale::currentLocale();
    auto zone = currentZone();
    // The calendar takes ownership of the zone it is given, hence the clone; the original is
    // needed again for the weekday.
    std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(zone->clone(), status));
    if (U_FAILURE(status)) return {};
    // All four fields are cleared, milliseconds included, as the days are compared below for exact
    // equality.
    auto dayStart = [&](UDate at) {
        cal->setTime(at, status);
        cal->set(UCAL_HOUR_OF_DAY, 0);
        cal->set(UCAL_MINUTE, 0);
        cal->set(UCAL_SECOND, 0);
        cal->set(UCAL_MILLISECOND, 0);
        return cal->getTime(status);
    };
    const UDate dateDay = dayStart(toUDate(date));
    const UDate today = dayStart(toUDate(now));
    // Moves by calendar days and not by 24 hours, so a day of 23 or 25 hours at a clock change
    // still lands on midnight.
    auto shifted = [&](int days) {
        cal->setTime(today, status);
        cal->add(UCAL_DATE, days, status);
        return cal->getTime(status);
    };
    using Style = platform::DateFormatter::Style;
    if (dateDay == shifted(1)) return platform::localizedString("Tomorrow");
    if (dateDay == today)
        return platform::DateFormatter::stringFromDate(date, Style::None, Style::Short, locale);
    if (dateDay == shifted(-1)) return platform::localizedString("Yesterday");
    // Ends at six days, since seven days ago has the same weekday name as today.
    for (int back = 2; back <= 6; ++back) {
        if (dateDay != shifted(-back)) continue;
        icu::SimpleDateFormat weekday(icu::UnicodeString("EEEE"), icu::Locale(locale.identifier().c_str()),
                                      status);
        if (U_FAILURE(status)) return {};
        // The formatter must use the zone the midnights were taken in, or near midnight it could
        // name a neighbouring day.
        weekday.setTimeZone(*zone);
        icu::UnicodeString out;
        weekday.format(toUDate(date), out);
        std::string text;
        out.toUTF8String(text);
        return text;
    }
    // Reached for dates a week or more back and for those beyond tomorrow.
    return platform::DateFormatter::stringFromDate(date, Style::Short, Style::None, locale);
}

}  // namespace lumora::mail
