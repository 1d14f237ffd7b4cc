/*
 * Checks the strings and headers that HttpRequestHeaders builds from an environment and from its
 * own setters. Most tests pass a RecordingEnvironment with fixed identity values, while the device
 * test uses the plain ConnectivityEnvironment so that the profile comes from
 * platform::DeviceState. That state and the stored identifier are shared beyond a single headers
 * object. Expected values that hold the identifier are therefore built from getNewPin(), and the
 * device test resets the state at its end.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Connectivity/HttpRequestHeaders.h"
#include "tests/net/NetTestSupport.h"

namespace lumora::test {
namespace {

struct LocationCase {
    double latitude, longitude;
    std::optional<double> accuracy;
    const char* expected;
};

class LocationFormatTest : public ::testing::TestWithParam<LocationCase> {};

TEST_P(LocationFormatTest, Formats) {
    const auto& p = GetParam();
    EXPECT_EQ(HttpRequestHeaders::formatLocation(p.latitude, p.longitude, p.accuracy), p.expected);
}

// Accuracy is cut to a whole number, not rounded: 65.7 gives 65 and 0.99 gives 0. Without an
// accuracy the third field goes, along with its slash.
INSTANTIATE_TEST_SUITE_P(Values, LocationFormatTest,
                         ::testing::Values(LocationCase{51.5, -0.125, 65.7, "51.500000/-0.125000/65"},
                                           LocationCase{51.5, -0.125, std::nullopt, "51.500000/-0.125000"},
                                           LocationCase{0, 0, 0.99, "0.000000/0.000000/0"},
                                           // single precision shows in the sixth decimal
                                           LocationCase{40.123456789, -3.7, 10, "40.123455/-3.700000/10"}));

TEST(HttpRequestHeadersTest, ProfileAndUserAgent) {
    auto env = std::make_shared<RecordingEnvironment>();
    HttpRequestHeaders headers(false, env);
    // The recording environment describes an "iPod touch" of 640 by 1136, already in pixels, so
    // only the model name changes here.
    EXPECT_EQ(headers.createProfileString(), "iPod;6.1;640x1136");
    const std::string pin = HttpRequestHeaders::getNewPin();
    EXPECT_EQ(pin.size(), 36u);
    EXPECT_EQ(headers.userAgent(), "TESTAPP/iPod;6.1;640x1136/" + pin + "/9.9");
    // The identifier is made once and kept.
    EXPECT_EQ(HttpRequestHeaders::getNewPin(), pin);
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults().stringForKey("identifierForVendor"), pin);
}

// What production code sends without a facade: the running device profile
// from the device state, "iPod touch" shortened.
TEST(HttpRequestHeadersTest, ProfileComesFromTheRunningDevice) {
    struct Case {
        const char* model;
        const char* version;
        double width, height, scale;
        const char* profile;
    };
    // Screen sizes are set in points and multiplied by the scale: 320 x 568 at 2 gives 640x1136,
    // while 320 x 480 at 1 stays as it is.
    for (const auto& c : {Case{"iPod touch", "6.1", 320, 568, 2, "iPod;6.1;640x1136"},
                          Case{"iPad", "8.4", 768, 1024, 2, "iPad;8.4;1536x2048"},
                          Case{"iPhone", "7.1", 320, 480, 1, "iPhone;7.1;320x480"}}) {
        platform::DeviceProfile profile;
        profile.name = "test";
        profile.model = c.model;
        profile.systemVersion = c.version;
        profile.screenWidth = c.width;
        profile.screenHeight = c.height;
        profile.scale = c.scale;
        platform::DeviceState::setProfile(profile);
        const HttpRequestHeaders headers(false, std::make_shared<ConnectivityEnvironment>());
        EXPECT_EQ(headers.createProfileString(), c.profile);
        // The plain environment adds no application id or version, so the agent begins and ends
        // with a bare slash.
        EXPECT_EQ(headers.userAgent(),
                  std::string("/") + c.profile + "/" + HttpRequestHeaders::getNewPin() + "/");
    }
    // Only the version changes. The model and screen are still those of the loop's last case, the
    // iPhone at scale 1.
    platform::DeviceState::setSystemVersion("10.2");
    EXPECT_EQ(HttpRequestHeaders(false, std::make_shared<ConnectivityEnvironment>()).createProfileString(),
              "iPhone;10.2;320x480");
    // The profile set above would otherwise stay in place for later tests in the same process.
    platform::DeviceState::reset();
}

TEST(HttpRequestHeadersTest, LocationOnlyWhenServicesOnAndKnown) {
    auto env = std::make_shared<RecordingEnvironment>();
    EXPECT_FALSE(HttpRequestHeaders(true, env).location());
    env->location = platform::Location{51.5, -0.125, 65.7};
    EXPECT_EQ(HttpRequestHeaders(true, env).location(), "51.500000/-0.125000/65");
    env->locationEnabled = false;
    // The location set above is still there, so the disabled services alone keep the header out.
    EXPECT_FALSE(HttpRequestHeaders(true, env).headers().contains("X-Lumora-Location"));
}

TEST(HttpRequestHeadersTest, SettersReplaceAndFollowTheirRules) {
    auto env = std::make_shared<RecordingEnvironment>();
    HttpRequestHeaders h(true, env);
    // A missing tag reads back as an empty string, unlike acceptLanguage below, which has no value
    // until one is set.
    h.userTag(std::nullopt);
    EXPECT_EQ(h.userTag(), "");
    h.userTag(std::string("T2"));
    EXPECT_EQ(h.userTag(), "T2");
    h.setCookie("");
    EXPECT_FALSE(h.headers().contains("Cookie"));
    h.setPinMigration("OLDTAG");
    // Migration sends the two identities together: the current identifier as the new one and the
    // given string as the old tag.
    EXPECT_EQ(h.headers().at("X-Lumora-NewPIN"), HttpRequestHeaders::getNewPin());
    EXPECT_EQ(h.headers().at("X-Lumora-PINTag"), "OLDTAG");
    EXPECT_FALSE(h.acceptLanguage());
    h.acceptLanguage("es-MX");
    EXPECT_EQ(h.acceptLanguage(), "es-MX");
    EXPECT_TRUE(h.pinMigrated());
}

}  // namespace
}  // namespace lumora::test
