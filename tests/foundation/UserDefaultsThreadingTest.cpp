/*
 * Checks that several threads may write one UserDefaults at once without losing a value. Each
 * thread has its own key prefix, so it can read back its own number while the others write; a
 * second store then loads the file.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/UserDefaults.h"
#include "tests/support/TempDir.h"

namespace platform {
namespace {

TEST(UserDefaultsThreadingTest, WritersOnSeveralThreadsAllLandInTheFile) {
    lumora::test::TempDir dir;
    const auto file = dir.path() / "prefs.json";
    UserDefaults defaults(file);
    constexpr int kThreads = 4;
    constexpr int kKeys = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kKeys; ++i) {
                const std::string key = "t" + std::to_string(t) + "k" + std::to_string(i);
                EXPECT_FALSE(defaults.setInteger(key, i).has_value());
                EXPECT_EQ(defaults.integerForKey(key), i);
                (void)defaults.allKeys();
            }
        });
    }
    for (auto& t : threads) t.join();
    UserDefaults reopened(file);
    // 4 threads of 25 keys give 100; a write saved from an outdated copy could leave fewer.
    EXPECT_EQ(reopened.allKeys().size(), static_cast<std::size_t>(kThreads * kKeys));
    EXPECT_EQ(reopened.integerForKey("t3k24"), 24);
}

}  // namespace
}  // namespace platform
