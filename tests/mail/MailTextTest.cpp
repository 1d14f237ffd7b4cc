// Mail dates (the header pattern and the list's relative texts) and the
// charset names that may go into a page.
#include <gtest/gtest.h>

#include "Email/Client/EmailClientIMAP.h"
#include "Email/Client/EmailClientPOP3.h"
#include "Email/Model/MailText.h"
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/Locale.h"
#include "tests/support/ManualClockFixture.h"

namespace lumora::test {
namespace {

using std::chrono::system_clock;

// timegm reads the fields as UTC, so the expected times do not depend on the zone of the machine
// that runs the tests. tm counts years from 1900 and months from 0: 2024 and 3 go in as 124 and 2.
system_clock::time_point utcTime(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return system_clock::from_time_t(timegm(&tm));
}

TEST(MailDate, ReadsThePatternOnly) {
    // The first five rows name this one instant in different zones: 10:07:30 at +0100, 04:07:30 at
    // -0500 and 11:07:30 at GMT+02:00 all come to 09:07:30 UTC.
    const auto base = utcTime(2024, 3, 5, 9, 7, 30);
    const std::vector<std::pair<const char*, std::optional<system_clock::time_point>>> table = {
        {"Tue, 05 Mar 2024 09:07:30 +0000", base},
        {"Tue, 05 Mar 2024 10:07:30 +0100 (CET)", base},
        {"  Tue, 5 Mar 2024 04:07:30 -0500  ", base},
        {"Tue, 05 Mar 2024 09:07:30 GMT", base},
        {"Tue, 05 Mar 2024 11:07:30 GMT+02:00", base},
        {"05 Mar 2024 09:07:30 +0000", std::nullopt},  // no weekday
        {"Tue, 05 Foo 2024 09:07:30 +0000", std::nullopt},
        {"Tue, 31 Feb 2024 09:07:30 +0000", std::nullopt},
        {"Tue, 05 Mar 2024 24:07:30 +0000", std::nullopt},
        {"Tue, 05 Mar 2024 09:07:30 +01", std::nullopt},
        {"Tue, 05 Mar 2024 09:07:30", std::nullopt},
        {"", std::nullopt},
        {"(only a comment)", std::nullopt},
        // The years a nanosecond clock holds, from both sides.
        {"Fri, 01 Jan 1677 00:00:00 +0000", std::nullopt},
        {"Sat, 01 Jan 1680 00:00:00 +0000", utcTime(1680, 1, 1, 0, 0, 0)},
        {"Sat, 01 Jan 2261 00:00:00 +0000", utcTime(2261, 1, 1, 0, 0, 0)},
        {"Sat, 01 Jan 2263 00:00:00 +0000", std::nullopt},
        {"Sun, 01 Jan 1012 00:00:00 +0000", std::nullopt},
    };
    // A signed 64-bit count of nanoseconds from 1970 runs from September 1677 to April 2262, so 1
    // January of 1677 and of 2263 fall outside while 1680 and 2261 fit.
    for (const auto& [text, expected] : table) {
        SCOPED_TRACE(text);
        EXPECT_EQ(mail::parseMailDate(text), expected);
    }
}

TEST(MailDate, RelativeTexts) {
    platform::ScopedCurrentLocale locale("en_US");
    platform::DateFormatter::setCurrentTimeZoneIdentifier("UTC");
    // The texts go by calendar days, not by spans of 24 hours: 23:59 on the 16th is almost 36
    // hours ahead and still Tomorrow, and 0:00 on the 14th is 36 hours back and still Yesterday.
    const auto now = utcTime(2024, 3, 15, 12, 0, 0);  // a Friday
    EXPECT_EQ(mail::relativeDateText(utcTime(2024, 3, 16, 23, 59, 0), now), "Tomorrow");
    EXPECT_EQ(mail::relativeDateText(utcTime(2024, 3, 15, 9, 5, 0), now),
              platform::DateFormatter::stringFromDate(
                  utcTime(2024, 3, 15, 9, 5, 0), platform::DateFormatter::Style::None,
                  platform::DateFormatter::Style::Short, platform::Locale("en_US")));
    EXPECT_EQ(mail::relativeDateText(utcTime(2024, 3, 15, 0, 0, 0), now).find("3/15"), std::string::npos);
    EXPECT_EQ(mail::relativeDateText(utcTime(2024, 3, 14, 0, 0, 0), now), "Yesterday");
    EXPECT_EQ(mail::relativeDateText(utcTime(2024, 3, 13, 8, 0, 0), now), "Wednesday");
    EXPECT_EQ(mail::relativeDateText(utcTime(2024, 3, 9, 8, 0, 0), now), "Saturday");
    // Six days back still gets a weekday name. Seven days back would share today's name, Friday,
    // so the short date takes over there.
    EXPECT_EQ(mail::relativeDateText(utcTime(2024, 3, 8, 8, 0, 0), now), "3/8/24");
    EXPECT_EQ(mail::relativeDateText(utcTime(2024, 3, 17, 8, 0, 0), now), "3/17/24");
    EXPECT_EQ(mail::relativeDateText(utcTime(2024, 2, 15, 8, 0, 0), now), "2/15/24");
    // The zone is set through a static call and has to be cleared by hand. The checks above are
    // EXPECTs, so a failed one still lets the test reach this line.
    platform::DateFormatter::setCurrentTimeZoneIdentifier(std::nullopt);
}

TEST(MailDate, ReadersTellDatesOnTheTestClock) {
    platform::ScopedCurrentLocale locale("en_US");
    platform::DateFormatter::setCurrentTimeZoneIdentifier("UTC");
    ScopedManualClock time;
    // Noon of the clock's day, whatever its start.
    const auto start = time.clock().wallNow();
    const auto midnight = std::chrono::floor<std::chrono::days>(start);
    // floor gives the midnight at or before start, and 36 hours past it is noon of the following
    // day. The step is therefore more than 12 hours and at most 36, so the clock moves forward.
    time.clock().advance(midnight + std::chrono::hours(36) - start);
    const auto sent = time.clock().wallNow() - std::chrono::hours(1);
    EXPECT_EQ(EmailClientIMAP::transformedValue(sent),
              platform::DateFormatter::stringFromDate(sent, platform::DateFormatter::Style::None,
                                                      platform::DateFormatter::Style::Short,
                                                      platform::Locale("en_US")));
    time.clock().advance(std::chrono::hours(24));
    EXPECT_EQ(EmailClientIMAP::transformedValue(sent), "Yesterday");
    EXPECT_EQ(EmailClientPOP3::transformedValue(sent), "Yesterday");
    // One day has already passed, so this makes six, still a weekday name; the 24 hours after it
    // make seven and bring the short date.
    time.clock().advance(std::chrono::hours(24 * 5));
    EXPECT_NE(EmailClientIMAP::transformedValue(sent).find("day"), std::string::npos);  // a weekday name
    time.clock().advance(std::chrono::hours(24));
    EXPECT_NE(EmailClientIMAP::transformedValue(sent).find('/'), std::string::npos);  // the short date
    platform::DateFormatter::setCurrentTimeZoneIdentifier(std::nullopt);
}

TEST(MailDate, PageCharsetNames) {
    const std::vector<std::pair<std::optional<std::string>, std::string>> table = {
        {std::nullopt, "UTF-8"},         {"", "UTF-8"},      {"ISO-8859-1", "ISO-8859-1"},
        {"x\"><script>", "UTF-8"},       {"utf 8", "UTF-8"}, {"windows-1252", "windows-1252"},
        {std::string(65, 'a'), "UTF-8"},
    };
    // A quote or an angle bracket could change the markup around the name, so such a name gives
    // UTF-8. The 65 plain letters fail by their length alone.
    for (const auto& [in, out] : table) EXPECT_EQ(mail::pageCharsetName(in), out);
}

}  // namespace
}  // namespace lumora::test
