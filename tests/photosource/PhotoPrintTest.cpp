// The photo source's print run: the quality sheet, the conversion of the
// selection to JPEG files handed to the print entry, its cancel and its
// failures, and a picture chosen while a run is under way.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <mutex>
#include <set>

#include "Destinations/SelectPrinter/SelectPrinterViewController.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Graphics/ImageDecoding.h"
#include "Platform/Runtime/Condition.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/Window.h"
#include "Sources/Model/PrintableContent.h"
#include "Sources/Photos/PhotoConversion.h"
#include "tests/photosource/ConversionGate.h"
#include "tests/photosource/PhotoSourceFixture.h"

namespace {

using namespace platform;
using lumora::PhotoConversion;
using lumora::PrintableContent;
using lumora::test::ConversionGate;
using lumora::test::PhotoSourceTest;

// The luminance quantisation table of JPEG bytes.
std::vector<unsigned> quantTableOf(const Data& bytes) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    std::vector<unsigned> table;
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && info.quant_tbl_ptrs[0]) {
        for (int i = 0; i < DCTSIZE2; ++i) table.push_back(info.quant_tbl_ptrs[0]->quantval[i]);
    }
    jpeg_destroy_decompress(&info);
    return table;
}

// The table libjpeg makes for a quality from 1 to 100.
std::vector<unsigned> quantTableFor(int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    info.in_color_space = JCS_RGB;
    info.input_components = 3;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    std::vector<unsigned> table;
    for (int i = 0; i < DCTSIZE2; ++i) table.push_back(info.quant_tbl_ptrs[0]->quantval[i]);
    jpeg_destroy_compress(&info);
    return table;
}

Data readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PhotoPrintTest : public PhotoSourceTest {
protected:
    // Opens the album and chooses its photos by number, in that order.
    void choose(const std::string& album, const std::vector<int>& numbers) {
        openAlbum(album);
        for (int n : numbers) ASSERT_EQ(tapPhoto(n), InputResult::Done) << n;
    }
    void printAt(const std::string& quality) {
        auto next = grid()->navigationItem().rightBarButtonItem;
        ASSERT_TRUE(next && next->isEnabled());
        ASSERT_TRUE(next->tap());
        auto sheet = ActionSheet::frontSheet();
        ASSERT_TRUE(sheet);
        ASSERT_EQ(ScreenInput::chooseSheetButton(quality), InputResult::Done);
        step(0.01);
    }
    // Three photos in the album (its folder "" for the camera roll), the
    // first two chosen in its grid on the small phone.
    void chooseTwoOfThree(const std::string& album, const std::string& folder) {
        addPhotos(folder, 3);
        openSource("phone480");
        choose(album, {1, 2});
    }
    // Starts a run that the gate holds (Next, then the quality).
    void printHeld(ConversionGate& gate, const std::string& quality) {
        printAt(quality);
        for (int i = 0; i < 100 && !gate.held(); ++i) step(0.05);
        ASSERT_TRUE(gate.held());
    }
    void waitForTheRun(lumora::PhotoSourceScreen& screen) {
        for (int i = 0; i < 600 && screen.isConverting(); ++i) step(0.1);
        ASSERT_FALSE(screen.isConverting());
        step(1);
    }
    std::shared_ptr<lumora::SelectPrinterViewController> printEntry() const {
        auto top = Application::sharedApplication().topViewController();
        return std::dynamic_pointer_cast<lumora::SelectPrinterViewController>(top);
    }
    std::size_t jobFolderCount() const {
        std::size_t n = 0;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(lumora::JobFolders::printFolder(), ec), end;
             !ec && it != end; it.increment(ec))
            ++n;
        return n;
    }
};

TEST_F(PhotoPrintTest, TheSheetsCancelAndADismissalStartNothing) {
    for (const char* profile : {"phone480", "tablet"}) {
        SCOPED_TRACE(profile);
        SetUp();
        addPhotos("Holiday", 1);
        openSource(profile);
        choose("Holiday", {1});
        auto next = grid()->navigationItem().rightBarButtonItem;
        ASSERT_TRUE(next->tap());
        auto sheet = ActionSheet::frontSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->title(), localizedString("hint0"));
        EXPECT_EQ(sheet->buttonTitleAtIndex(0), "High");
        EXPECT_EQ(sheet->buttonTitleAtIndex(1), "Medium");
        EXPECT_EQ(sheet->buttonTitleAtIndex(2), "Low");
        EXPECT_EQ(sheet->cancelButtonIndex(), 3);
        if (std::string(profile) == "tablet") {
            ASSERT_EQ(ScreenInput::tapOutsideSheet(), InputResult::Done);  // -1
        } else {
            ASSERT_EQ(ScreenInput::chooseSheetButton(3), InputResult::Done);
        }
        step(0.5);
        EXPECT_FALSE(ActionSheet::frontSheet());
        EXPECT_FALSE(grid()->isConverting());
        EXPECT_TRUE(grid()->isRunning());
        EXPECT_TRUE(next->isEnabled());
        EXPECT_FALSE(grid()->notificationView()->visible());
        EXPECT_EQ(jobFolderCount(), 0u);
        TearDown();
    }
    SetUp();
}

TEST_F(PhotoPrintTest, ThreePhotosAtMediumBecomeThreeJpegFilesInSelectionOrder) {
    addPhoto("Holiday", "a.png", 30, 20);
    addPhoto("Holiday", "b.png", 40, 20);
    addPhoto("Holiday", "c.png", 50, 20);
    openSource("phone480");
    choose("Holiday", {3, 1, 2});
    auto screen = grid();
    printAt("Medium");
    waitForTheRun(*screen);
    ASSERT_EQ(shell->sourceToPrint(), "PICTURESAPP");
    auto entry = printEntry();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->className(), "SelectPrinterViewController");
    const auto& items = entry->printContent();
    ASSERT_EQ(items.size(), 3u);
    const int widths[] = {50, 30, 40};  // the order they were chosen in
    std::set<std::filesystem::path> folders;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& item = items[i];
        EXPECT_EQ(item->fileName(), localizedFormat("FilenamePicture", std::to_string(i + 1)) + ".jpg");
        EXPECT_EQ(item->url().filename(), item->fileName());
        EXPECT_EQ(item->type(), lumora::PrintableContentType::Image);
        EXPECT_TRUE(item->thumbnailImage());
        folders.insert(item->url().parent_path());
        EXPECT_EQ(item->url().parent_path().parent_path(), lumora::JobFolders::printFolder());
        const auto bytes = readAll(item->url());
        EXPECT_EQ(quantTableOf(bytes), quantTableFor(60));
        const auto size = imagePixelSize(bytes);
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, widths[i]);
    }
    EXPECT_EQ(folders.size(), 3u);
    // The selection stays for the user who comes back.
    EXPECT_EQ(albumList()->selectedPhotos().size(), 3u);
    EXPECT_EQ(entry->printContent().front()->fileName(), "Picture 1.jpg");
    EXPECT_FALSE(grid() && grid()->isConverting());
}

TEST_F(PhotoPrintTest, QualitiesHighAndLow) {
    for (const auto& [quality, value] : {std::pair{"High", 90}, std::pair{"Low", 20}}) {
        SCOPED_TRACE(quality);
        SetUp();
        addPhotos("Holiday", 1);
        openSource("phone568");
        choose("Holiday", {1});
        auto screen = grid();
        printAt(quality);
        waitForTheRun(*screen);
        auto entry = printEntry();
        ASSERT_TRUE(entry);
        ASSERT_EQ(entry->printContent().size(), 1u);
        EXPECT_EQ(quantTableOf(readAll(entry->printContent().front()->url())), quantTableFor(value));
        TearDown();
    }
    SetUp();
}

TEST_F(PhotoPrintTest, APhotoStoredOnItsSideIsPrintedUprightWithoutTheTag) {
    const auto fixture = std::filesystem::path(LUMORA_SOURCE_RESOURCES).parent_path() / "tools" /
                         "lumora-app" / "fixtures" / "portrait-exif6.jpg";
    ASSERT_EQ(exifOrientation(readAll(fixture)), 6);
    auto [url, refusal] = AssetsLibrary::addPhotoFile(fixture, "Holiday");
    ASSERT_TRUE(url) << refusal;
    openSource("phone480");
    choose("Holiday", {1});
    auto screen = grid();
    printAt("High");
    waitForTheRun(*screen);
    auto entry = printEntry();
    ASSERT_TRUE(entry);
    const auto bytes = readAll(entry->printContent().at(0)->url());
    EXPECT_EQ(exifOrientation(bytes), 1);
    const auto size = imagePixelSize(bytes);
    ASSERT_TRUE(size);
    EXPECT_EQ(*size, (PixelSize{360, 480}));
}

TEST_F(PhotoPrintTest, CancelInTheBannerEndsTheRunAfterThePhotoInHand) {
    addPhotos("Holiday", 3);
    openSource("phone480");
    choose("Holiday", {1, 2, 3});
    auto screen = grid();
    {
        ConversionGate gate(1);
        printAt("Medium");
        for (int i = 0; i < 100 && !gate.held(); ++i) step(0.05);
        ASSERT_TRUE(gate.held());
        EXPECT_TRUE(screen->notificationView()->visible());
        EXPECT_FALSE(screen->navigationItem().leftBarButtonItem->isEnabled());
        ASSERT_EQ(ScreenInput::tap("Cancel"), InputResult::Done);
        EXPECT_FALSE(screen->isRunning());
        gate.release();
        waitForTheRun(*screen);
    }
    // One file was written before the cancel; nothing was handed on.
    EXPECT_EQ(jobFolderCount(), 1u);
    EXPECT_EQ(topClass(), "ChoosePicturePluginDetailsViewController");
    EXPECT_FALSE(screen->notificationView()->visible());
    EXPECT_TRUE(screen->navigationItem().leftBarButtonItem->isEnabled());
    EXPECT_TRUE(screen->navigationItem().rightBarButtonItem->isEnabled());
}

TEST_F(PhotoPrintTest, APhotoThatCannotBeReadEndsTheRunWithAnErrorAndLeavesNoFiles) {
    addPhotos("Holiday", 2);
    const auto damaged = AssetsLibrary::photosFolder() / "Holiday" / "zz-damaged.jpg";
    std::ofstream(damaged, std::ios::binary) << std::string("\xFF\xD8\xFF\xE0 not really a photo");
    openSource("phone480");
    choose("Holiday", {1, 3, 2});
    auto screen = grid();
    printAt("Medium");
    waitForTheRun(*screen);
    EXPECT_TRUE(bannerShows(localizedString("notification89")));
    EXPECT_EQ(topClass(), "ChoosePicturePluginDetailsViewController");
    EXPECT_EQ(jobFolderCount(), 0u);
}

TEST_F(PhotoPrintTest, AFailedWriteEndsTheRunWithAnError) {
    addPhotos("Holiday", 1);
    openSource("phone480");
    choose("Holiday", {1});
    // Where the job folders go cannot take one.
    std::filesystem::remove_all(lumora::JobFolders::printFolder());
    std::ofstream(lumora::JobFolders::printFolder()) << "not a folder";
    auto screen = grid();
    printAt("Low");
    waitForTheRun(*screen);
    EXPECT_TRUE(bannerShows(localizedString("notification89")));
    EXPECT_EQ(topClass(), "ChoosePicturePluginDetailsViewController");
    std::filesystem::remove(lumora::JobFolders::printFolder());
}

TEST_F(PhotoPrintTest, APictureChosenDuringARunWaitsForTheNextRun) {
    chooseTwoOfThree("Holiday", "Holiday");
    auto screen = grid();
    auto list = albumList();
    {
        ConversionGate gate(1);
        printHeld(gate, "Low");
        EXPECT_FLOAT_EQ(static_cast<float>(screen->notificationView()->progressView()->progress()), 0.5f);
        // The camera's pick-up adds a picture to the live selection while
        // the run is on its own thread.
        std::shared_ptr<Asset> third;
        screen->chosenAssetsGroup()->enumerateAssets([&](const std::shared_ptr<Asset>& a, int index, bool*) {
            if (index == 2) third = a;
        });
        ASSERT_TRUE(third);
        list->assetPhotoSelectedOnAlbum(third, screen->chosenAssetsGroup());
        gate.release();
        waitForTheRun(*screen);
    }
    auto entry = printEntry();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->printContent().size(), 2u);
    EXPECT_EQ(list->selectedPhotos().size(), 3u);
}

TEST_F(PhotoPrintTest, ACameraPictureDuringARunEndsCleanlyInEitherOrder) {
    // The camera opens at once after Next; its picture is saved before or
    // after the run hands its photos on (and the printer selection comes on
    // top of the grid).
    for (const bool pictureFirst : {true, false}) {
        SCOPED_TRACE(pictureFirst ? "picture first" : "run first");
        SetUp();
        chooseTwoOfThree("Camera Roll", "");
        auto screen = grid();
        auto list = albumList();
        {
            ConversionGate gate(1);
            printHeld(gate, "Medium");
            ASSERT_EQ(ScreenInput::tap("Camera"), InputResult::Done);
            step(1);
            ASSERT_TRUE(ImagePickerController::frontPicker());
            if (!pictureFirst) {
                gate.release();
                waitForTheRun(*screen);
            }
            ASSERT_TRUE(ImagePickerController::takePictureFromFile(pictureFile("shot.png", 60, 40)));
            step(2);
            EXPECT_FALSE(screen->loadingTakePicture());
            EXPECT_EQ(list->selectedPhotos().size(), 3u);
            if (pictureFirst) {
                // The run still holds the bar's buttons.
                EXPECT_TRUE(screen->isConverting());
                EXPECT_FALSE(screen->navigationItem().leftBarButtonItem->isEnabled());
                EXPECT_FALSE(screen->navigationItem().rightBarButtonItem->isEnabled());
                gate.release();
                waitForTheRun(*screen);
            }
        }
        // The run took the selection as it stood at Next.
        auto entry = printEntry();
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->printContent().size(), 2u);
        // Back on the grid: no working banner, both buttons on, the new
        // picture shown chosen last; back leaves.
        shell->navControl()->popToViewController(screen, false);
        step(6);
        EXPECT_EQ(grid(), screen);
        EXPECT_FALSE(bannerShows(localizedString("notification0")));
        EXPECT_TRUE(screen->navigationItem().leftBarButtonItem->isEnabled());
        EXPECT_TRUE(screen->navigationItem().rightBarButtonItem->isEnabled());
        ASSERT_EQ(screen->thumbnails().size(), 4u);
        EXPECT_TRUE(thumbnail(3)->isSelected());
        ASSERT_TRUE(screen->navigationItem().leftBarButtonItem->tap());
        step(1);
        EXPECT_EQ(topClass(), "ChoosePicturePluginViewController");
        TearDown();
    }
    SetUp();
}

// A run from an album other than the camera roll, with a picture taken
// while it converts: the camera's picture takes the grid back to the albums
// (the tablet's camera clears the pane at once), so the run ends out of
// sight of its grid. Its result shows over the albums all the same: the
// printer selection with the photos chosen at Next, numbered from 1, or the
// error banner where the user is; the camera's picture stays chosen.
TEST_F(PhotoPrintTest, ARunWhoseGridTheCameraLeftShowsItsResultOverTheAlbums) {
    struct Case {
        const char* profile;
        bool writeFails;
    };
    for (const auto& c : {Case{"phone480", false}, Case{"tablet", false}, Case{"phone480", true}}) {
        SCOPED_TRACE(std::string(c.profile) + (c.writeFails ? ", the write fails" : ""));
        SetUp();
        addPhotos("Holiday", 5);
        openSource(c.profile);
        choose("Holiday", {1, 2, 3, 4, 5});
        auto screen = grid();
        auto list = albumList();
        {
            ConversionGate gate(1);
            printHeld(gate, "Medium");
            if (c.writeFails) {
                // The next photo finds no place for its job folder.
                std::filesystem::remove_all(lumora::JobFolders::printFolder());
                std::ofstream(lumora::JobFolders::printFolder()) << "not a folder";
            }
            ASSERT_EQ(ScreenInput::tap("Camera"), InputResult::Done);
            step(1);
            ASSERT_TRUE(ImagePickerController::frontPicker());
            ASSERT_TRUE(ImagePickerController::takePictureFromFile(pictureFile("shot.png", 60, 40)));
            step(2);
            EXPECT_FALSE(list->loadingTakePicture());
            EXPECT_EQ(list->selectedPhotos().size(), 6u);
            EXPECT_FALSE(screen->navigationController()) << "the grid went";
            EXPECT_TRUE(screen->isConverting());
            gate.release();
            waitForTheRun(*screen);
        }
        if (c.writeFails) {
            std::filesystem::remove(lumora::JobFolders::printFolder());
            EXPECT_FALSE(printEntry());
            bool shownOnScreen = false;
            for (const auto& banner : lumora::NotificationView::visibleBanners()) {
                if (banner->notificationLabel()->text() != localizedString("notification89")) continue;
                const platform::View* root = banner->view().get();
                while (root->superview()) root = root->superview();
                shownOnScreen = root == Application::sharedApplication().keyWindow().get();
            }
            EXPECT_TRUE(shownOnScreen);
            TearDown();
            continue;
        }
        auto entry = printEntry();
        ASSERT_TRUE(entry) << topClass();
        const auto& items = entry->printContent();
        ASSERT_EQ(items.size(), 5u);
        for (std::size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(items[i]->fileName(),
                      localizedFormat("FilenamePicture", std::to_string(i + 1)) + ".jpg");
        // Back from the printer selection: the albums, the camera's
        // picture still chosen.
        if (std::string(c.profile) == "tablet") {
            ASSERT_EQ(ScreenInput::tap("Cancel"), InputResult::Done);
        } else {
            ASSERT_TRUE(entry->navigationItem().leftBarButtonItem->tap());
        }
        step(2);
        EXPECT_FALSE(printEntry());
        EXPECT_EQ(list->selectedPhotos().size(), 6u);
        ASSERT_TRUE(list->scoreLabel());
        EXPECT_EQ(list->scoreLabel()->text(), "6");
        TearDown();
    }
    SetUp();
}

// One print run at a time for the whole source. A run from an album's grid
// goes on while the grid leaves the screen: the camera's picture takes it
// back to the albums (the tablet's camera clears the pane, and the camera
// roll's grid opens there), another grid is opened meanwhile, or the run
// is in its last stretch when that happens. The photo screen on view then
// shows the run's one banner with its Cancel, and nothing there starts a
// second run: the run ends in one hand-off of the photos chosen at Next and
// one printer selection with nothing left over it, or Cancel ends it with
// none.
TEST_F(PhotoPrintTest, OneRunAtATimeWhicheverPhotoScreenIsOnView) {
    enum class Road {
        Camera,                // the screen the camera's picture leaves on view
        CameraThenCameraRoll,  // then the camera roll's grid opened from the albums
        CameraRollOpened,      // the camera roll's grid opened beside the run (tablets)
    };
    struct Case {
        const char* profile;
        Road road;
        std::size_t holdAfter;  // the photos converted when the run stops
        bool cancel;            // the banner's Cancel on the screen on view
    };
    const Case cases[] = {
        {"phone480", Road::Camera, 1, false},
        {"phone480", Road::Camera, 5, false},
        {"phone480", Road::CameraThenCameraRoll, 1, false},
        {"phone480", Road::CameraThenCameraRoll, 1, true},
        {"tablet", Road::Camera, 1, false},
        {"tablet", Road::Camera, 5, true},
        {"tablet", Road::CameraThenCameraRoll, 1, false},
        {"tablet", Road::CameraRollOpened, 1, false},
    };
    for (const auto& c : cases) {
        const bool tablet = std::string(c.profile) == "tablet";
        const char* roads[] = {"the camera", "the camera, then the camera roll", "the camera roll"};
        SCOPED_TRACE(std::string(c.profile) + ", " + roads[static_cast<int>(c.road)] + ", held after " +
                     std::to_string(c.holdAfter) + (c.cancel ? ", cancelled" : ""));
        SetUp();
        std::vector<std::vector<std::shared_ptr<PrintableContent>>> handOffs;
        lumora::AppAdditions::setPrintEntryWatcher(
            [&](const std::vector<std::shared_ptr<PrintableContent>>& items, const std::string&) {
                handOffs.push_back(items);
            });
        addPhotos("", 1);
        addPhotos("Holiday", 5);
        openSource(c.profile);
        choose("Holiday", {1, 2, 3, 4, 5});
        auto starter = grid();
        auto list = albumList();
        std::shared_ptr<lumora::PhotoSourceScreen> shown;
        std::shared_ptr<lumora::NotificationView> runBanner;
        {
            ConversionGate gate(c.holdAfter);
            printHeld(gate, "Medium");
            if (c.road != Road::CameraRollOpened) {
                ASSERT_EQ(ScreenInput::tap("Camera"), InputResult::Done);
                step(1);
                ASSERT_TRUE(ImagePickerController::takePictureFromFile(pictureFile("shot.png", 60, 40)));
                step(2);
                ASSERT_FALSE(list->loadingTakePicture());
            }
            if (c.road != Road::Camera) {
                ASSERT_EQ(ScreenInput::tap("Camera Roll"), InputResult::Done);
                step(1);
            }
            ASSERT_TRUE(starter->isConverting());
            // The photo screen on view: the albums on a phone the camera
            // took back there, else the camera roll's grid.
            shown = grid();
            if (!tablet && c.road == Road::Camera) shown = list;
            ASSERT_TRUE(shown);
            ASSERT_NE(shown, starter);
            EXPECT_EQ(shown->navigationController()->topViewController(), shown);

            std::vector<std::shared_ptr<lumora::NotificationView>> runBanners;
            for (const auto& banner : lumora::NotificationView::visibleBanners())
                if (banner->notificationLabel()->text() == localizedString("hint14"))
                    runBanners.push_back(banner);
            ASSERT_EQ(runBanners.size(), 1u);
            runBanner = runBanners.front();
            EXPECT_EQ(runBanner->view()->superview(), shown->view().get());
            // Above the count banner, its bar in sight.
            if (const auto& countBanner = shown->totalSelectedView()) {
                const auto& layers = shown->view()->subviews();
                EXPECT_GT(std::find(layers.begin(), layers.end(), runBanner->view()),
                          std::find(layers.begin(), layers.end(), countBanner));
            }
            EXPECT_FLOAT_EQ(runBanner->progressView()->progress(), static_cast<float>(c.holdAfter) / 5);

            auto next = shown->navigationItem().rightBarButtonItem;
            ASSERT_TRUE(next);
            EXPECT_FALSE(next->isEnabled());
            EXPECT_NE(ScreenInput::tap("Next"), InputResult::Done);
            // Not even the action behind Next opens the sheet.
            if (auto other =
                    std::dynamic_pointer_cast<lumora::ChoosePicturePluginDetailsViewController>(shown))
                other->printerButton();
            else
                list->printerButton();
            EXPECT_FALSE(ActionSheet::frontSheet());

            if (c.cancel) {
                ASSERT_EQ(ScreenInput::tap("Cancel"), InputResult::Done);
                EXPECT_FALSE(starter->isRunning());
            }
            gate.release();
            waitForTheRun(*starter);
        }
        lumora::AppAdditions::setPrintEntryWatcher({});
        if (c.cancel) {
            // Nothing went on, and the screen on view is free again.
            EXPECT_TRUE(handOffs.empty());
            EXPECT_FALSE(printEntry());
            EXPECT_EQ(jobFolderCount(), c.holdAfter);
            EXPECT_FALSE(runBanner->visible());
            EXPECT_TRUE(shown->navigationItem().rightBarButtonItem->isEnabled());
            if (auto back = shown->navigationItem().leftBarButtonItem) {
                EXPECT_TRUE(back->isEnabled());
            }
            TearDown();
            continue;
        }
        ASSERT_EQ(handOffs.size(), 1u);
        ASSERT_EQ(handOffs.front().size(), 5u);
        EXPECT_EQ(handOffs.front().back()->fileName(), localizedFormat("FilenamePicture", "5") + ".jpg");
        EXPECT_EQ(jobFolderCount(), 5u);
        auto entry = printEntry();
        ASSERT_TRUE(entry) << topClass();
        EXPECT_FALSE(Application::sharedApplication().frontOverlay());
        // The way back from the printer selection takes the finger.
        if (tablet) {
            ASSERT_EQ(ScreenInput::tap("Cancel"), InputResult::Done);
        } else {
            ASSERT_TRUE(entry->navigationItem().leftBarButtonItem->tap());
        }
        step(2);
        EXPECT_FALSE(printEntry());
        EXPECT_FALSE(Application::sharedApplication().frontOverlay());
        TearDown();
    }
    SetUp();
}

}  // namespace
