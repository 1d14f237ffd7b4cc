// Distance, number, file-size and date texts: the unit steps and their exact
// thresholds, the single-precision factors, and the locale's own marks.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "App/Kit/Helpers/DateHelper.h"
#include "App/Kit/Helpers/NumberHelper.h"
#include "tests/apphelpers/AppHelpersFixture.h"

namespace lumora {
namespace {

using test::AppHelpersFixture;

class NumberHelperTest : public AppHelpersFixture {};

// Values are rounded to at most one fraction digit and a zero fraction is dropped, so 2.0 reads 2
// and 0.04 reads 0. A tie goes to the even digit: 2.25 becomes 2.2, while 2.35 becomes 2.4.
TEST_F(NumberHelperTest, DecimalNumbersFollowTheLocaleWithOneFractionDigit) {
    struct Case {
        const char* locale;
        double value;
        const char* text;
    };
    // Grouping differs along with the marks: en_IN groups by two digits above the thousands, and
    // the fr_FR separator is a narrow no-break space, which an editor shows much like a plain one.
    const Case cases[] = {
        {"en_US", 1234.56, "1,234.6"},
        {"en_US", 2.0, "2"},
        {"en_US", 2.25, "2.2"},  // half to even
        {"en_US", 2.35, "2.4"},
        {"en_US", 0.04, "0"},
        {"en_US", -1.26, "-1.3"},
        {"en_US", 1234567.0, "1,234,567"},
        {"de_DE", 1234.56, "1.234,6"},
        {"de_DE", 0.5, "0,5"},
        {"fr_FR", 1234.5, "1\u202f234,5"},
        {"de_CH", 1234.5, "1\u2019234.5"},
        {"en_IN", 1234567.0, "12,34,567"},
        {"es_ES", 1234.5, "1234,5"},  // no grouping below five digits there
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.value));
        // The helper takes no locale argument, so the row's locale has to be in force before the
        // call.
        useLocale(c.locale);
        EXPECT_EQ(NumberHelper::stringWithDouble(c.value), c.text);
    }
}

// The unit is chosen from the unrounded distance and the text is rounded afterwards. So 99.96 m is
// below the 100 m step and still prints as 100 m, while exactly 100 prints as 0.1 km. At the upper
// end 998999 m is just under the limit and rounds to 999 km, but 999000 times the single-precision
// 0.001 is about 999.00005, which is past it and gives 999+.
TEST_F(NumberHelperTest, DistancesInBothSystems) {
    struct Case {
        std::optional<bool> metric;
        const char* locale;
        double metres;
        const char* text;
    };
    // For feet the step is 528, a tenth of a mile. Floats near 528 lie about 0.00006 apart, so
    // 160.934399 m lands on 528.0 and turns into miles, while 160.93439 m, about 527.99997 ft,
    // falls to the next float below and stays in feet, though it prints as 528 ft.
    const Case cases[] = {
        {true, "en_US", 0, "0 m"},
        {true, "en_US", 99, "99 m"},
        {true, "en_US", 99.96, "100 m"},
        {true, "en_US", 100, "0.1 km"},
        {true, "en_US", 1500, "1.5 km"},
        {true, "en_US", 12345, "12.3 km"},
        {true, "en_US", 998000, "998 km"},
        // 0.001 in single precision is a little more than 0.001.
        {true, "en_US", 999000, "999+ km"},
        {true, "en_US", 998999, "999 km"},
        {true, "en_US", 1000000, "999+ km"},
        {true, "de_DE", 1500, "1,5 km"},
        {true, "de_DE", 100, "0,1 km"},
        {true, "de_DE", 42.5, "42,5 m"},
        {false, "en_US", 0, "0 ft"},
        {false, "en_US", 160, "524.9 ft"},
        {false, "en_US", 161, "0.1 mi"},
        // Feet are taken in single precision: 527.99999752 ft is 528.0 there.
        {false, "en_US", 160.934399, "0.1 mi"},
        {false, "en_US", 160.93439, "528 ft"},
        {false, "en_US", 1607000, "998.5 mi"},
        {false, "en_US", 1608000, "999+ mi"},
        {false, "de_DE", 160, "524,9 ft"},
        {false, "de_DE", 16093.44, "10 mi"},
        // Without a choice of the user, feet and miles.
        {std::nullopt, "de_DE", 160, "524,9 ft"},
        {std::nullopt, "en_US", 3218.688, "2 mi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.metres) + " metric " +
                     (c.metric ? std::to_string(*c.metric) : "unset"));
        useLocale(c.locale);
        // The empty optional is passed on too; otherwise the unset rows would run with the choice
        // of the row before them.
        setMetric(c.metric);
        EXPECT_EQ(NumberHelper::stringWithDistance(c.metres), c.text);
    }
}

TEST_F(NumberHelperTest, FileSizesStepAt1023) {
    const std::pair<float, const char*> cases[] = {
        {0.0f, "0 bytes"},      {0.4f, "0 bytes"},         {1022.0f, "1022 bytes"},   {1023.0f, "1.0 KB"},
        {1536.0f, "1.5 KB"},    {1047551.0f, "1023.0 KB"}, {1047552.0f, "1.0 MB"},    {1048576.0f, "1.0 MB"},
        {1572864.0f, "1.5 MB"}, {1072693248.0f, "1.0 GB"}, {1073741824.0f, "1.0 GB"}, {5.0e12f, "4656.6 GB"},
    };
    for (const auto& [size, text] : cases) EXPECT_EQ(NumberHelper::stringFromFileSize(size), text) << size;
    // The unit texts never take the locale's decimal mark.
    useLocale("de_DE");
    EXPECT_EQ(NumberHelper::stringFromFileSize(1536.0f), "1.5 KB");
}

class DateHelperTest : public AppHelpersFixture {
protected:
    // Monday 4 March 2013, 15:06:07 UTC.
    static std::chrono::system_clock::time_point instant() {
        // Counted from the 1970 epoch in UTC, so the zone set by a row changes the text but not
        // the instant.
        return std::chrono::system_clock::time_point(std::chrono::seconds(1362409567));
    }
};

// Hours are discarded, not carried into the minutes: 3725 s is 3600 + 125, which leaves 02:05, and
// a full hour reads 00:00 again.
TEST_F(DateHelperTest, MinutesAndSecondsDropWholeHours) {
    const std::pair<long long, const char*> cases[] = {
        {0, "00:00"},    {59, "00:59"},   {60, "01:00"},   {600, "10:00"},
        {3599, "59:59"}, {3600, "00:00"}, {3725, "02:05"}, {86399, "59:59"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(DateHelper::timeFormatted(seconds), text) << seconds;
}

// Below one hour there is no hour field. From 3600 s on the hours come first, unpadded, and do not
// turn into days: 90061 s is 25 * 3600 + 61, so 25:01:01.
TEST_F(DateHelperTest, DurationsKeepTheirWholeHours) {
    const std::pair<long long, const char*> cases[] = {
        {0, "00:00"},      {59, "00:59"},       {3599, "59:59"},     {3600, "1:00:00"},
        {3725, "1:02:05"}, {36000, "10:00:00"}, {90061, "25:01:01"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(DateHelper::durationFormatted(seconds), text) << seconds;
}

// Style 0 leaves its part out, and date styles 1 to 4 run from the shortest to the fullest form.
// An unknown style drops its own part alone: date style 7 with time style 1 still gives the time.
TEST_F(DateHelperTest, DateStylesInTwoLocales) {
    struct Case {
        const char* locale;
        const char* zone;
        int dateStyle;
        int timeStyle;
        const char* text;
    };
    const Case cases[] = {
        {"en_US", "UTC", 1, 0, "3/4/13"},
        {"en_US", "UTC", 2, 0, "Mar 4, 2013"},
        {"en_US", "UTC", 3, 0, "March 4, 2013"},
        {"en_US", "UTC", 4, 0, "Monday, March 4, 2013"},
        {"en_US", "UTC", 0, 1, "3:06\u202fPM"},
        {"en_US", "UTC", 0, 2, "3:06:07\u202fPM"},
        {"en_US", "UTC", 1, 1, "3/4/13, 3:06\u202fPM"},
        {"en_US", "Europe/Berlin", 0, 1, "4:06\u202fPM"},
        {"en_US", "Asia/Tokyo", 2, 1, "Mar 5, 2013, 12:06\u202fAM"},
        {"de_DE", "UTC", 1, 0, "04.03.13"},
        {"de_DE", "UTC", 2, 0, "04.03.2013"},
        {"de_DE", "UTC", 3, 0, "4. M\u00e4rz 2013"},
        {"de_DE", "UTC", 4, 0, "Montag, 4. M\u00e4rz 2013"},
        {"de_DE", "UTC", 0, 1, "15:06"},
        {"de_DE", "UTC", 2, 2, "04.03.2013, 15:06:07"},
        {"de_DE", "Europe/Berlin", 1, 1, "04.03.13, 16:06"},
        // Neither part, or styles the platform does not have.
        {"en_US", "UTC", 0, 0, ""},
        {"en_US", "UTC", 5, -1, ""},
        {"en_US", "UTC", 7, 1, "3:06\u202fPM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.zone + " " + std::to_string(c.dateStyle) + "/" +
                     std::to_string(c.timeStyle));
        useLocale(c.locale);
        // The zone is set by a static call and not per formatter, so each row sets its own. It can
        // move the date too: 15:06 UTC is 00:06 on 5 March in Tokyo, nine hours ahead.
        platform::DateFormatter::setCurrentTimeZoneIdentifier(c.zone);
        EXPECT_EQ(DateHelper::stringFromDateDateFormatTimeFormat(instant(), c.dateStyle, c.timeStyle),
                  c.text);
        // Without a time part the date-only call must give the same text, down to the empty one
        // for style 0.
        if (c.timeStyle == 0) {
            EXPECT_EQ(DateHelper::stringFromDateDateFormat(instant(), c.dateStyle), c.text);
        }
    }
}

}  // namespace
}  // namespace lumora
