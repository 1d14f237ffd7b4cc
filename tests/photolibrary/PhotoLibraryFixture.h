/*
 * Builds throwaway photo libraries on disk and reads them back through the platform's photo
 * classes. Tests put files under photos(), then call the listing helpers, which start an
 * enumeration, turn the main loop once and hand back plain vectors. Group listing depends on that
 * turn because its callbacks arrive from the loop, whereas assets are collected during the call
 * itself. The data root is process-wide state, set before a test and cleared after it. Other
 * helpers make picture bytes, read and set file times, and record change notices.
 */
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "Platform/Photos/AssetsLibrary.h"
#include "Platform/Runtime/RunLoop.h"
#include "tests/support/ManualClockFixture.h"
#include "tests/support/TempDir.h"

namespace lumora::test {

// Each test has a data root of its own (so Photos/ starts missing) and a
// manual clock whose main loop the test turns by hand.
class PhotoLibraryFixture : public ManualClockFixture {
protected:
    void SetUp() override {
        // The base goes first here and last in TearDown, so the data root is only changed while
        // the base fixture is set up.
        ManualClockFixture::SetUp();
        platform::FileManagerPaths::setDataRoot(root_.path() / "data");
    }
    void TearDown() override {
        // Clears the override while root_ still exists, since the members are destroyed only after
        // TearDown, so no later test inherits this folder.
        platform::FileManagerPaths::setDataRoot(std::nullopt);
        ManualClockFixture::TearDown();
    }

    static std::filesystem::path photos() { return platform::AssetsLibrary::photosFolder(); }
    // A folder outside the data root, for the files a person hands in.
    std::filesystem::path outside() const { return root_.path() / "outside"; }

    // A zero duration runs what is due now without asking for any time to pass.
    static void turnMainLoop() { platform::RunLoop::main().runFor(std::chrono::seconds(0)); }

    // A small picture with a gradient, so that a decode that drops pixels
    // differs from one that keeps them.
    static std::shared_ptr<platform::Image> picture(int width, int height) {
        // The cast comes first so that the whole product is computed in size_t rather than int.
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
                // Red grows with x and green with y. For width 30 the last column gets 29 * 255 /
                // 30 = 246, so the value stays below 255 and fits a byte.
                rgba[at] = static_cast<std::uint8_t>(x * 255 / width);
                rgba[at + 1] = static_cast<std::uint8_t>(y * 255 / height);
                rgba[at + 2] = 0x40;
                rgba[at + 3] = 0xFF;
            }
        }
        return std::make_shared<platform::Image>(width, height, 1.0, std::move(rgba));
    }
    static std::string pngBytes(int width = 30, int height = 20) {
        const auto bytes = platform::pngRepresentation(*picture(width, height));
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value; a failed encoding is reported and gives an empty string.
        EXPECT_TRUE(bytes.has_value());
        return bytes ? platform::stringFromData(*bytes) : std::string();
    }
    // Starts like a JPEG, then nothing a decoder can use.
    static std::string damagedJpegBytes() {
        return std::string("\xFF\xD8\xFF\xE0", 4) + std::string(200, '\x5A');
    }

    static std::filesystem::path writeFile(const std::filesystem::path& path, const std::string& bytes) {
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the caller can list or stat the file at once. An existing file is overwritten in place.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }

    static std::int64_t modifiedNanoseconds(const std::filesystem::path& path) {
        struct stat st {};
        // lstat describes a symbolic link itself, not the file it points to.
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        // Widened before multiplying. 2 s and 5 ns give 2,000,000,005, so times that differ by one
        // nanosecond stay distinct.
        return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    }
    static void setModifiedNanoseconds(const std::filesystem::path& path, std::int64_t nanoseconds) {
        // The first entry is the access time, left as it was; the second is the modification time,
        // split into seconds and remainder. 2,000,000,005 becomes {2, 5}. The argument must not be
        // negative, as the remainder would be too.
        const std::array<timespec, 2> times = {timespec{0, UTIME_OMIT},
                                               timespec{static_cast<time_t>(nanoseconds / 1'000'000'000),
                                                        static_cast<long>(nanoseconds % 1'000'000'000)}};
        // A failure here ends only this helper; the calling test goes on.
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times.data(), AT_SYMLINK_NOFOLLOW), 0) << path;
    }
    static std::int64_t nowNanoseconds() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    static unsigned permissionsOf(const std::filesystem::path& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        // Keeps the nine read, write and execute bits and drops the file type and the special mode
        // bits.
        return st.st_mode & 0777;
    }

    // What one enumeration of the groups delivered, after one turn of the
    // main loop.
    struct GroupListing {
        std::vector<std::shared_ptr<platform::AssetsGroup>> groups;
        // Counts the null groups, which mark the end of an enumeration. Stays 0 when the
        // enumeration fails.
        int endCalls = 0;
        std::optional<std::string> failure;
    };
    static GroupListing listGroups(std::uint32_t types = platform::AssetsGroupAll) {
        GroupListing listing;
        platform::AssetsLibrary library;
        // Both callbacks hold a reference to the local listing, so the loop has to be turned
        // before this function returns.
        library.enumerateGroupsWithTypes(
            types,
            [&listing](const std::shared_ptr<platform::AssetsGroup>& group, bool*) {
                if (group) {
                    listing.groups.push_back(group);
                } else {
                    ++listing.endCalls;
                }
            },
            [&listing](const std::string& error) { listing.failure = error; });
        turnMainLoop();
        return listing;
    }
    static std::vector<std::string> namesOf(
        const std::vector<std::shared_ptr<platform::AssetsGroup>>& groups) {
        std::vector<std::string> names;
        for (const auto& group : groups) names.push_back(group->name());
        return names;
    }
    static std::shared_ptr<platform::AssetsGroup> groupNamed(const std::string& name) {
        // Takes a new listing on every call, so two calls give separate group snapshots. The loop
        // keeps the temporary listing alive, because binding its member extends the life of the
        // whole object.
        for (const auto& group : listGroups().groups) {
            if (group->name() == name) return group;
        }
        return nullptr;
    }
    static std::vector<std::shared_ptr<platform::Asset>> assetsOf(const platform::AssetsGroup& group) {
        std::vector<std::shared_ptr<platform::Asset>> assets;
        group.enumerateAssets([&assets](const std::shared_ptr<platform::Asset>& asset, int, bool*) {
            // The last call passes a null asset as the end mark, which is dropped here.
            if (asset) assets.push_back(asset);
        });
        return assets;
    }
    static std::vector<std::string> fileNamesOf(const std::vector<std::shared_ptr<platform::Asset>>& assets) {
        std::vector<std::string> names;
        for (const auto& asset : assets) names.push_back(asset->filePath().filename().string());
        return names;
    }
    // The file names of an album's photos, oldest first; empty when the
    // album is not listed.
    static std::vector<std::string> photoNamesIn(const std::string& album) {
        const auto group = groupNamed(album);
        return group ? fileNamesOf(assetsOf(*group)) : std::vector<std::string>{};
    }

    // The addresses of the change notices posted while it lives.
    struct ChangeRecorder {
        ChangeRecorder() = default;
        ChangeRecorder(const ChangeRecorder&) = delete;  // the observer holds `this`
        ChangeRecorder& operator=(const ChangeRecorder&) = delete;

        std::vector<std::string> urls;
        int notices = 0;
        // Declared last, so it is built after the fields its callback writes and destroyed before
        // them.
        platform::NotificationObserver token = platform::NotificationCenter::defaultCenter().addObserver(
            platform::kAssetsLibraryChangedNotification, [this](const platform::Notification& note) {
                // Counted before the payload is looked at, so a notice without addresses still
                // shows up in the count.
                ++notices;
                if (const auto* change = note.payload<platform::AssetsLibraryChange>()) {
                    urls.insert(urls.end(), change->updatedAssetURLs.begin(), change->updatedAssetURLs.end());
                }
            });
    };

    TempDir root_{"photolibrary"};
};

}  // namespace lumora::test
