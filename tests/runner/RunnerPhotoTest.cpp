// The runner's `photo add`: a picture file is copied into its album, and a
// folder or a symbolic link (to a picture or to a folder) is refused alike,
// leaving the library as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Photos/AssetsLibrary.h"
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

}  // namespace
}  // namespace lumora::app
