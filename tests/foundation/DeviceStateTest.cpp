/*
 * Checks the device profiles, the process-wide current device and the comparison of version
 * strings. Setters change the shared state, current() hands out a DeviceInfo built from it, and
 * reset() brings back the default profile in portrait. The fixture resets after each of its tests,
 * since a changed device would otherwise reach the next one.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Platform/Foundation/DeviceState.h"

namespace platform {
namespace {

class DeviceStateTest : public ::testing::Test {
protected:
    void TearDown() override { DeviceState::reset(); }
};

TEST_F(DeviceStateTest, ProfilesCarryTheirScreensInPixels) {
    struct Case {
        const char* name;
        const char* model;
        UserInterfaceIdiom idiom;
        double pixelWidth, pixelHeight;
    } cases[] = {
        {"phone480", "iPhone", UserInterfaceIdiom::Phone, 640, 960},
        {"phone568", "iPhone", UserInterfaceIdiom::Phone, 640, 1136},
        {"tablet", "iPad", UserInterfaceIdiom::Pad, 1536, 2048},
    };
    for (const auto& c : cases) {
        auto p = DeviceState::profileNamed(c.name);
        ASSERT_TRUE(p) << c.name;
        EXPECT_EQ(p->model, c.model);
        EXPECT_EQ(p->idiom, c.idiom);
        EXPECT_EQ(p->pixelWidth(), c.pixelWidth) << c.name;
        EXPECT_EQ(p->pixelHeight(), c.pixelHeight) << c.name;
        EXPECT_FALSE(p->systemVersion.empty());
    }
    // An unknown name gives an empty result, not the default profile.
    EXPECT_FALSE(DeviceState::profileNamed("watch"));
}

TEST_F(DeviceStateTest, ChangesAreSeenByEveryReaderAndResetRestoresTheDefault) {
    DeviceState::setProfile(*DeviceState::profileNamed("tablet"));
    // The version set here shows up in the profile of the current device, replacing the one the
    // tablet profile came with.
    DeviceState::setSystemVersion("6.1");
    DeviceState::setOrientation(DeviceOrientation::LandscapeLeft);
    DeviceInfo seen;
    std::thread reader([&] { seen = DeviceState::current(); });
    // Joining before seen is read orders the thread's write ahead of the checks, so they do not
    // race.
    reader.join();
    EXPECT_TRUE(seen.isPad());
    EXPECT_TRUE(seen.isLandscape());
    EXPECT_EQ(seen.profile.systemVersion, "6.1");

    DeviceState::reset();
    auto now = DeviceState::current();
    EXPECT_EQ(now.profile.name, DeviceState::defaultProfile().name);
    EXPECT_EQ(now.orientation, DeviceOrientation::Portrait);
    EXPECT_FALSE(now.isPad());
}

// Missing parts count as zero, so "7" equals "7.0.0". Parts compare as numbers from the left:
// "8.10" is above "8.9" because 10 > 9, and "6.1.6" is below "6.10" because 1 < 10 settles it
// before the third part. Text without digits counts as 0, and the letters in "8.0b2" do not alter
// the result.
TEST(CompareVersionsTest, ComparesPartByPartAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"8.0", "8.0", 0},     {"7", "7.0", 0},     {"7.0.0", "7", 0}, {"7.1", "8.0", -1},
        {"10.1", "8.0", 1},    {"8.10", "8.9", 1},  {"", "0", 0},      {"6.1.3", "6.1", 1},
        {"abc", "0", 0},       {"8.0b2", "8.0", 0}, {"9", "10", -1},   {"6.10", "7.0", -1},
        {"6.1.6", "6.10", -1}, {"", "7.0", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        // Swapping the operands must flip the sign, which covers both directions with one table
        // row.
        EXPECT_EQ(compareVersions(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

}  // namespace
}  // namespace platform
