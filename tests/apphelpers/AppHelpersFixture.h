#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/UserDefaults.h"

namespace lumora::test {

// Leaves the current locale, the time zone and the "metricSystem" default
// as the environment has them after each test.
class AppHelpersFixture : public ::testing::Test {
protected:
    void TearDown() override {
        platform::Locale::setCurrentLocaleIdentifier(std::nullopt);
        platform::DateFormatter::setCurrentTimeZoneIdentifier(std::nullopt);
        platform::UserDefaults::standardUserDefaults().removeObjectForKey("metricSystem");
    }

    static void useLocale(const std::string& identifier) {
        platform::Locale::setCurrentLocaleIdentifier(identifier);
    }

    // nothing removes the default (the user never chose).
    static void setMetric(std::optional<bool> metric) {
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        if (metric) {
            defaults.setBool("metricSystem", *metric);
        } else {
            defaults.removeObjectForKey("metricSystem");
        }
    }
};

}  // namespace lumora::test
