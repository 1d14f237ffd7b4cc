/*
 * Builds PNG pictures, puts them in the photo library, launches the app on a chosen device profile
 * and finds the photo source's screens for the test. Pictures go from pictureFile to a file on
 * disk and from there through addPhoto into an album. After openSource, the lookups start from the
 * shell's navigation stack at each call, so they follow the screen now shown and hide the
 * difference between the phone and split layouts. Call openSource first and openAlbum next,
 * because thumbnail uses the result of grid without a null check. User defaults and the photo and
 * print folders are shared state outside the fixture, so SetUp puts them in a known condition for
 * each test.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Screens/PluginViewController.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "Platform/Photos/AssetsLibrary.h"
#include "Platform/UI/ImagePickerController.h"
#include "Platform/UI/ScreenInput.h"
#include "Services/Helpers/JobFolders.h"
#include "Sources/Photos/ChoosePicturePluginDetailsViewController.h"
#include "Sources/Photos/ChoosePicturePluginToggleButton.h"
#include "Sources/Photos/ChoosePicturePluginViewController.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/TempDir.h"

namespace lumora::test {

// The photo source opened from the dashboard on a device profile, over a
// photo library the test fills.
class PhotoSourceTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The error_code overloads report a failure through their argument instead of throwing,
        // and a folder that does not exist yet is no error at all. Emptying both folders keeps
        // pictures and jobs of an earlier test out of this one's counts.
        std::error_code ignored;
        std::filesystem::remove_all(platform::AssetsLibrary::photosFolder(), ignored);
        std::filesystem::remove_all(JobFolders::printFolder(), ignored);
        platform::UserDefaults::standardUserDefaults().setBool("zoomTip", true);
        platform::ImagePickerController::setCameraAvailable(true);
    }
    void TearDown() override {
        platform::UserDefaults::standardUserDefaults().removeObjectForKey("zoomTip");
        ShellTest::TearDown();
    }

    // A picture file of one colour (PNG), `w` x `h` pixels.
    std::filesystem::path pictureFile(const std::string& name, int w = 40, int h = 30,
                                      std::uint8_t shade = 128) {
        // Fills all four channels with the shade, then the loop sets every fourth byte to 255 so
        // the picture is opaque. The default 40 x 30 gives 4800 bytes. The cast comes first so the
        // product is computed as size_t, not int.
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, shade);
        for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
        platform::Image image(w, h, 1.0, std::move(rgba));
        const auto path = files_.path() / name;
        const auto bytes = platform::pngRepresentation(image);
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is returned. A name used twice overwrites the
        // earlier file. The picture must not be empty, since the encoder has no result for an
        // empty image.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        return path;
    }
    // Adds a picture to an album ("" is the camera roll); its address.
    std::string addPhoto(const std::string& album, const std::string& name = "photo.png", int w = 40,
                         int h = 30) {
        auto [url, refusal] = platform::AssetsLibrary::addPhotoFile(pictureFile(name, w, h), album);
        // EXPECT rather than ASSERT, because googletest's ASSERT macros return without a value and
        // cannot be used in a function that returns a string. After a refusal the test goes on
        // with an empty address.
        EXPECT_TRUE(url) << refusal;
        step(0.01);
        return url.value_or("");
    }
    void addPhotos(const std::string& album, int count) {
        // A count of 3 writes p0.png, p1.png and p2.png; zero adds nothing.
        for (int i = 0; i < count; ++i) addPhoto(album, "p" + std::to_string(i) + ".png");
    }

    // Launches on the profile past the terms and opens the photo source.
    void openSource(const std::string& profile) {
        platform::UserDefaults::standardUserDefaults().setBool("privacyTermsAccept", true);
        useProfile(profile);
        launch();
        // A failed ASSERT returns from this helper only, not from the calling test, which goes on
        // unless it checks HasFatalFailure itself.
        ASSERT_EQ(platform::ScreenInput::tap("Pictures"), platform::InputResult::Done);
        step(1);
        ASSERT_TRUE(albumList());
    }
    // The album list: the top screen on phones, the master pane's root on
    // tablets.
    std::shared_ptr<ChoosePicturePluginViewController> albumList() const {
        auto top = shell->navControl()->topViewController();
        if (auto split = std::dynamic_pointer_cast<PluginSplitViewController>(top)) {
            // The list is the root of the master pane, hence front(), whatever has been pushed
            // above it. The result is null if the pane holds no navigation controller or its root
            // is another screen.
            auto master =
                std::dynamic_pointer_cast<platform::NavigationController>(split->masterViewController());
            return master ? std::dynamic_pointer_cast<ChoosePicturePluginViewController>(
                                master->viewControllers().front())
                          : nullptr;
        }
        // The whole stack is searched, not just its top, so the list is still found while a grid
        // is pushed over it.
        for (const auto& screen : shell->navControl()->viewControllers())
            if (auto list = std::dynamic_pointer_cast<ChoosePicturePluginViewController>(screen)) return list;
        return nullptr;
    }
    // The grid shown: pushed on phones, in the detail pane on tablets.
    std::shared_ptr<ChoosePicturePluginDetailsViewController> grid() const {
        auto top = shell->navControl()->topViewController();
        if (auto split = std::dynamic_pointer_cast<PluginSplitViewController>(top)) {
            auto detail =
                std::dynamic_pointer_cast<platform::NavigationController>(split->detailViewController());
            // Unlike the album list, the grid is taken from the top of the detail pane's stack, so
            // a screen pushed over it there makes the result null.
            return detail ? std::dynamic_pointer_cast<ChoosePicturePluginDetailsViewController>(
                                detail->topViewController())
                          : nullptr;
        }
        // Null while the album list is on top, which is how openAlbum can tell that its tap really
        // opened a grid.
        return std::dynamic_pointer_cast<ChoosePicturePluginDetailsViewController>(top);
    }
    // Opens the album of that name from the list.
    void openAlbum(const std::string& name) {
        ASSERT_EQ(platform::ScreenInput::tap(name), platform::InputResult::Done) << name;
        step(1);
        ASSERT_TRUE(grid()) << name;
    }
    // Counts from 0, while tapPhoto counts from 1. An index past the last button gives null, but a
    // negative one is not caught.
    std::shared_ptr<ChoosePicturePluginToggleButton> thumbnail(int index) const {
        auto buttons = grid()->thumbnails();
        return index < static_cast<int>(buttons.size()) ? buttons[static_cast<std::size_t>(index)] : nullptr;
    }
    // A tap on the grid's thumbnail (from 1).
    platform::InputResult tapPhoto(int number) {
        return platform::ScreenInput::tap("Photo " + std::to_string(number));
    }
    // The texts of the banners on screen.
    static std::vector<std::string> bannerTexts() {
        std::vector<std::string> texts;
        // Banners without a label are skipped, so there can be fewer texts than banners.
        for (const auto& banner : NotificationView::visibleBanners())
            if (banner->notificationLabel()) texts.push_back(banner->notificationLabel()->text());
        return texts;
    }
    static bool bannerShows(const std::string& text) {
        // Compares the whole text; a banner that merely contains it does not count.
        for (const auto& shown : bannerTexts())
            if (shown == text) return true;
        return false;
    }

    TempDir files_{"photo-files"};
};

}  // namespace lumora::test
