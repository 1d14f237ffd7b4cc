// The runner's `photo add`: a picture file is copied into its album, and a
// folder or a symbolic link (to a picture or to a folder) is refused alike,
// leaving the library as it was; a `wait` after it is a pause after the
// library's change was noticed. Its `photo hold N` stops the next photo
// print run after N photos until `photo release`.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Photos/AssetsLibrary.h"
#include "Platform/Runtime/MainThread.h"
#include "Platform/Runtime/Runtime.h"
#include "Services/Helpers/JobFolders.h"
#include "Sources/Photos/PhotoConversion.h"
#include "tests/support/ManualClockFixture.h"
#include "tests/support/TempDir.h"
#include "tools/lumora-app/AppSession.h"

namespace lumora::app {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename());
    return names;
}

class RunnerPhotoTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code ignored;
        fs::remove_all(platform::AssetsLibrary::photosFolder(), ignored);
    }
    CommandAnswer run(std::vector<std::string> words) { return session.commands().run(session, words); }
    static fs::path album(const std::string& name) { return platform::AssetsLibrary::photosFolder() / name; }

    AppSession session{[](const std::string&) {}};
    lumora::test::TempDir outside{"runner-photo"};
};

TEST_F(RunnerPhotoTest, APictureIsAddedAndAFolderOrALinkIsRefused) {
    const auto picture = outside.path() / "shore.png";
    fs::copy_file(fs::path(LUMORA_RUNNER_FIXTURES) / "landscape-alpha.png", picture);
    const auto folder = outside.path() / "folder.png";
    fs::create_directory(folder);
    const auto linkToPicture = outside.path() / "link.png";
    fs::create_symlink(picture, linkToPicture);
    const auto linkToFolder = outside.path() / "link-to-folder.png";
    fs::create_directory_symlink(folder, linkToFolder);
    for (const auto& path : {folder, linkToPicture, linkToFolder}) {
        SCOPED_TRACE(path.filename().string());
        EXPECT_EQ(run({"photo", "add", path.string(), "Trip"}),
                  CommandAnswer("photo not added: Not a file: " + path.string()));
        EXPECT_EQ(run({"photo", "add", path.string()}),
                  CommandAnswer("photo not added: Not a file: " + path.string()));
    }
    EXPECT_TRUE(namesIn(album("Trip")).empty());
    EXPECT_TRUE(namesIn(album("Camera Roll")).empty());

    EXPECT_EQ(run({"photo", "add", picture.string(), "Trip"}), std::nullopt);
    EXPECT_EQ(namesIn(album("Trip")), std::vector<std::string>{"shore.png"});
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(album("Trip") / "shore.png")));
}

// `photo add`, `wait 1.5`, then a tap on the album's grid: the pause is a
// person's, so the grid, which refuses taps for a second after it notices a
// library change, has noticed this one and seen the pause go by since.
TEST_F(RunnerPhotoTest, AWaitAfterAnAddedPhotoPassesWholeAfterTheLibraryNoticedIt) {
    lumora::test::ScopedManualClock clock;
    std::optional<platform::MonoTime> noticed;
    // As the screens take it: on a later turn of the main loop.
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        platform::kAssetsLibraryChangedNotification, [&noticed](const platform::Notification&) {
            platform::dispatchAsyncMain([&noticed] { noticed = platform::Runtime::now(); });
        });
    const auto picture = fs::path(LUMORA_RUNNER_FIXTURES) / "landscape-alpha.png";
    ASSERT_EQ(run({"photo", "add", picture.string(), "Trips"}), std::nullopt);
    ASSERT_EQ(run({"wait", "1.5"}), std::nullopt);
    ASSERT_TRUE(noticed);
    EXPECT_GE(platform::Runtime::now() - *noticed, platform::seconds(1.5));
}

TEST_F(RunnerPhotoTest, AHoldStopsTheNextRunAfterItsPhotosUntilReleased) {
    const std::string usage = "photo add FILE [ALBUM] | hold N | release";
    const std::string count = "photo hold takes a number of photos from 1 to 10000: ";
    for (const auto& [refused, why] :
         std::vector<std::pair<CommandWords, std::string>>{{{"photo", "hold", "0"}, count + "0"},
                                                           {{"photo", "hold", "two"}, count + "two"},
                                                           {{"photo", "hold", "10001"}, count + "10001"},
                                                           {{"photo", "hold"}, usage},
                                                           {{"photo", "keep"}, usage}})
        EXPECT_EQ(run(refused), CommandAnswer(why));

    const auto picture = fs::path(LUMORA_RUNNER_FIXTURES) / "landscape-alpha.png";
    std::vector<std::shared_ptr<platform::Asset>> photos;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(run({"photo", "add", picture.string(), "Trip"}), std::nullopt);
    }
    for (const auto& name : namesIn(album("Trip")))
        photos.push_back(std::make_shared<platform::Asset>(album("Trip") / name, name));
    ASSERT_EQ(photos.size(), 2u);

    // The shell makes the folder of the job files at launch.
    fs::create_directories(lumora::JobFolders::printFolder());
    ASSERT_EQ(run({"photo", "hold", "1"}), std::nullopt);
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t reported = 0;
    const std::atomic<bool> running{true};
    auto convert = [&] {
        return std::async(std::launch::async, [&] {
            return PhotoConversion::convert(photos, 0.5f, running, [&](double) {
                std::lock_guard lock(mutex);
                ++reported;
                changed.notify_all();
            });
        });
    };
    auto held = convert();
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return reported >= 1; }));
    }
    // The first photo is done and the run waits there: nothing but the
    // release ends it.
    ASSERT_EQ(held.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    ASSERT_EQ(run({"photo", "release"}), std::nullopt);
    ASSERT_EQ(held.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(held.get().items.size(), 2u);

    // Only the next run was held, and a release without a hold is fine.
    ASSERT_EQ(run({"photo", "release"}), std::nullopt);
    auto free = convert();
    ASSERT_EQ(free.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(free.get().items.size(), 2u);
    std::error_code ignored;
    fs::remove_all(lumora::JobFolders::printFolder(), ignored);
}

}  // namespace
}  // namespace lumora::app
