// Where the current locale and time zone come from, and the locale's
// measurement system.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Helpers/DateHelper.h"
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/Locale.h"
#include "tests/apphelpers/AppHelpersFixture.h"
#include "tests/support/ScopedEnvironment.h"

namespace lumora {
namespace {

using platform::Locale;
using test::ScopedEnvironment;

// Adds nothing of its own; it gives these tests their suite name and the clean-up of locale and
// time zone.
class LocaleTest : public test::AppHelpersFixture {};

// The encoding and the modifier are cut off and a hyphen becomes an underscore: "fr_CH.UTF-8@euro"
// gives fr_CH. What remains must look like a language with an optional region, so one letter,
// digits or an empty region give nothing.
TEST_F(LocaleTest, PosixValuesNameLanguageAndRegion) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"de_DE.UTF-8", "de_DE"},
        {"en_US", "en_US"},
        {"fr_CH.UTF-8@euro", "fr_CH"},
        {"sr_RS@latin", "sr_RS"},
        {"de-AT", "de_AT"},
        {"ast_ES.UTF-8", "ast_ES"},
        {"de", "de"},
        {"C", std::nullopt},
        {"C.UTF-8", std::nullopt},
        {"POSIX", std::nullopt},
        {"", std::nullopt},
        {"x", std::nullopt},
        {"en_", std::nullopt},
        {"../../etc/passwd", std::nullopt},
        {"en US", std::nullopt},
        {"12_DE", std::nullopt},
    };
    for (const auto& [value, identifier] : cases)
        EXPECT_EQ(Locale::identifierFromPosix(value), identifier) << value;
}

// LC_ALL comes before LC_NUMERIC and that before LANG. An empty variable counts as unset, whereas
// "C" ends the search and leads to the default en_US.
TEST_F(LocaleTest, CurrentLocaleFromTheEnvironment) {
    struct Case {
        std::optional<std::string> lcAll, lcNumeric, lang;
        const char* identifier;
    };
    const Case cases[] = {
        {std::nullopt, "de_DE.UTF-8", "fr_FR.UTF-8", "de_DE"},
        {"it_IT.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "it_IT"},
        {std::nullopt, std::nullopt, "fr_FR.UTF-8", "fr_FR"},
        {"", "", "fr_FR.UTF-8", "fr_FR"},
        // The first one set decides, even when it names no locale.
        {"C", "de_DE.UTF-8", "fr_FR.UTF-8", "en_US"},
        {std::nullopt, std::nullopt, std::nullopt, "en_US"},
    };
    for (const auto& c : cases) {
        ScopedEnvironment environment;
        // All three variables are set in every case, so the settings of the machine running the
        // test cannot decide the result.
        environment.set("LC_ALL", c.lcAll);
        environment.set("LC_NUMERIC", c.lcNumeric);
        environment.set("LANG", c.lang);
        EXPECT_EQ(Locale::currentLocale().identifier(), c.identifier);
        // A locale set by hand wins over the environment.
        useLocale("ja_JP");
        EXPECT_EQ(Locale::currentLocale().identifier(), "ja_JP");
        // Otherwise ja_JP would still win in the next case and hide its environment.
        platform::Locale::setCurrentLocaleIdentifier(std::nullopt);
    }
}

// The region decides, not the language: es_US is not metric, en_GB is.
TEST_F(LocaleTest, MeasurementSystem) {
    const std::pair<const char*, bool> cases[] = {
        {"en_US", false}, {"es_US", false}, {"en_GB", true},
        {"de_DE", true},  {"fr_CA", true},  {"ja_JP", true},
    };
    for (const auto& [identifier, metric] : cases)
        EXPECT_EQ(Locale(identifier).usesMetricSystem(), metric) << identifier;
}

TEST_F(LocaleTest, DatesFollowTheSystemTimeZoneUnlessOneIsSet) {
    ScopedEnvironment environment;
    // Fixes the clock style, so the expected texts can use 24 hours.
    useLocale("de_DE");
    const std::chrono::system_clock::time_point instant(std::chrono::seconds(1362409567));  // 15:06:07 UTC
    const std::pair<const char*, const char*> cases[] = {
        {"UTC", "15:06"}, {"Europe/Berlin", "16:06"}, {"America/New_York", "10:06"}};
    for (const auto& [zone, text] : cases) {
        // The zone changes between calls, so the formatter has to notice a new TZ each time.
        environment.set("TZ", zone);
        EXPECT_EQ(DateHelper::stringFromDateDateFormatTimeFormat(instant, 0, 1), text) << zone;
    }
    // TZ still names New York here, yet the zone set by hand wins: 15:06 UTC plus nine hours is
    // 00:06 on the next day.
    platform::DateFormatter::setCurrentTimeZoneIdentifier("Asia/Tokyo");
    EXPECT_EQ(DateHelper::stringFromDateDateFormatTimeFormat(instant, 0, 1), "00:06");
}

}  // namespace
}  // namespace lumora
