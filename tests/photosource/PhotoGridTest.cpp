// The photo grid's mechanics: its metrics on each device and turn, lazy
// thumbnails, damaged photos, the held photo's preview and the first-use tip.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "Platform/UI/Label.h"
#include "tests/photosource/PhotoSourceFixture.h"

namespace {

using namespace platform;
using lumora::PhotoPluginViewController;
using lumora::test::PhotoSourceTest;

class PhotoGridTest : public PhotoSourceTest {};

TEST_F(PhotoGridTest, MetricsAndPlacesOnEachDevice) {
    const struct {
        const char* profile;
        bool landscape;
        int columns;
        double size;
        std::optional<double> gridHeight;  // nothing: the view's height
    } cases[] = {
        {"phone480", false, 4, 75, 416},
        {"phone568", false, 4, 75, 504},
        {"tablet", false, 4, 106, std::nullopt},
        {"tablet", true, 6, 113, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + (c.landscape ? " landscape" : ""));
        SetUp();
        addPhotos("Holiday", 7);
        openSource(c.profile);
        openAlbum("Holiday");
        if (c.landscape) {
            ASSERT_EQ(ScreenInput::rotate(DeviceOrientation::LandscapeLeft), InputResult::Done);
            step(1);
        }
        const auto& m = PhotoPluginViewController::metrics();
        EXPECT_EQ(m.gridColumns, c.columns);
        EXPECT_EQ(m.thumbnailSize, c.size);
        EXPECT_EQ(m.gridHeight, c.gridHeight.value_or(grid()->view()->bounds().height()));
        EXPECT_EQ(m.gridWidth, grid()->view()->bounds().width());
        const auto buttons = grid()->thumbnails();
        ASSERT_EQ(buttons.size(), 7u);
        // Thumbnails of the size with 4-point gaps, a 4-point margin, row
        // after row.
        const double s = c.size;
        for (int i = 0; i < 7; ++i) {
            const int row = i / c.columns, column = i % c.columns;
            EXPECT_EQ(buttons[static_cast<std::size_t>(i)]->frame(),
                      Rect::make(column * (s + 4) + 4, row * (s + 4) + 4, s, s))
                << i;
        }
        EXPECT_EQ(grid()->scrollView()->contentSize().width, 4 * s + 20);
        TearDown();
    }
    SetUp();
}

TEST_F(PhotoGridTest, PhoneColumnsAndRowPitch) {
    addPhotos("Holiday", 5);
    openSource("phone480");
    openAlbum("Holiday");
    std::vector<double> xs;
    for (const auto& b : grid()->thumbnails()) xs.push_back(b->frame().minX());
    EXPECT_EQ(xs, (std::vector<double>{4, 83, 162, 241, 4}));
    EXPECT_EQ(thumbnail(4)->frame().minY() - thumbnail(0)->frame().minY(), 79);
    EXPECT_EQ(grid()->scrollView()->contentSize().width, 320);
}

TEST_F(PhotoGridTest, ThumbnailsLoadAsTheyComeIntoViewNewestFirst) {
    addPhotos("Many", 40);  // ten rows of 79 points on a 416-point grid
    openSource("phone480");
    openAlbum("Many");
    auto scroll = grid()->scrollView();
    // The grid opens on its last rows, where the newest photos are.
    EXPECT_EQ(scroll->contentOffset().y, scroll->contentSize().height - scroll->frame().height());
    EXPECT_TRUE(thumbnail(39)->loaded());
    EXPECT_FALSE(thumbnail(0)->loaded());
    EXPECT_FALSE(thumbnail(8)->loaded());
    EXPECT_FALSE(thumbnail(12)->loaded());
    // Row 3 (from y 241) comes into view; row 2 (y 162 to 237) lies a whole
    // thumbnail above the top and stays unloaded, until it is less than one
    // above.
    scroll->setContentOffset({0, 237});
    EXPECT_TRUE(thumbnail(12)->loaded());
    EXPECT_FALSE(thumbnail(8)->loaded());
    scroll->setContentOffset({0, 236});
    EXPECT_TRUE(thumbnail(8)->loaded());
    EXPECT_FALSE(thumbnail(0)->loaded());
    scroll->setContentOffset({0, 0});
    EXPECT_TRUE(thumbnail(0)->loaded());
}

TEST_F(PhotoGridTest, ADamagedPhotoHasAPlaceholderAndOpensNoPreview) {
    // Bytes that are no photo at all, and a photo cut in half, whose header
    // still gives its size.
    const auto whole = platform::jpegRepresentation(
        platform::Image(400, 300, 1.0, std::vector<std::uint8_t>(400 * 300 * 4, 200)), 0.9);
    ASSERT_TRUE(whole);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"not a photo", std::string("\xFF\xD8\xFF\xE0 not really a photo")},
        {"cut in half", std::string(whole->begin(), whole->begin() + static_cast<long>(whole->size() / 2))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        addPhotos("Holiday", 1);
        const auto damaged = AssetsLibrary::photosFolder() / "Holiday" / "zz-damaged.jpg";
        std::ofstream(damaged, std::ios::binary) << c.bytes;
        // The file system stamps a plain write with its coarse clock, which
        // may lie behind the exact time the album gave the photo just added:
        // the damaged file is made the newest outright.
        std::filesystem::last_write_time(
            damaged, std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
        openSource("phone480");
        openAlbum("Holiday");
        ASSERT_EQ(grid()->thumbnails().size(), 2u);
        EXPECT_EQ(thumbnail(1)->imageView().image().describeName(), "empt_IMAGES_");
        grid()->zoomWithObject(*thumbnail(1));
        step(1);
        EXPECT_FALSE(grid()->isZoomOpen());
        EXPECT_FALSE(grid()->zoomScrollView());
        EXPECT_TRUE(grid()->navigationItem().leftBarButtonItem->isEnabled());
        // The good photo beside it still opens.
        grid()->zoomWithObject(*thumbnail(0));
        step(1);
        EXPECT_TRUE(grid()->isZoomOpen());
        TearDown();
    }
    SetUp();
}

TEST_F(PhotoGridTest, ThePreviewFitsTheVisiblePaneCloseMarkIncluded) {
    const struct {
        const char* profile;
        bool landscape;
        int w, h;
    } cases[] = {
        {"phone480", false, 100, 300}, {"phone568", false, 100, 300}, {"phone568", false, 300, 100},
        {"tablet", false, 100, 300},   {"tablet", false, 300, 100},   {"tablet", true, 100, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + (c.landscape ? " landscape " : " ") + std::to_string(c.w) +
                     "x" + std::to_string(c.h));
        SetUp();
        addPhoto("Holiday", "photo.png", c.w, c.h);
        openSource(c.profile);
        openAlbum("Holiday");
        if (c.landscape) {
            ASSERT_EQ(ScreenInput::rotate(DeviceOrientation::LandscapeLeft), InputResult::Done);
            step(1);
        }
        auto screen = grid();
        screen->zoomWithObject(*thumbnail(0));
        step(1);
        ASSERT_TRUE(screen->isZoomOpen());
        // The pane: below the bars, inside the screen's view.
        const auto pane = screen->zoomScrollView()->frame();
        const auto root = screen->view()->bounds();
        EXPECT_GE(pane.minY(), screen->topLayoutGuideLength());
        EXPECT_LE(pane.maxY(), root.maxY());
        EXPECT_LE(pane.maxX(), root.maxX());
        const Rect inside{{0, 0}, pane.size};
        const auto frame = screen->zoomBorderView()->frame();
        const auto close = screen->closeButtonImageView()->frame();
        for (const auto& [what, r] : {std::pair{"frame", frame}, std::pair{"close mark", close}}) {
            EXPECT_GE(r.minX(), inside.minX()) << what;
            EXPECT_GE(r.minY(), inside.minY()) << what;
            EXPECT_LE(r.maxX(), inside.maxX()) << what;
            EXPECT_LE(r.maxY(), inside.maxY()) << what;
        }
        // The photo's shape is kept, within a point.
        EXPECT_NEAR(frame.width() / frame.height(), static_cast<double>(c.w) / c.h, 0.02);
        TearDown();
    }
    SetUp();
}

TEST_F(PhotoGridTest, PreviewSizesFitTheLargestArea) {
    const struct {
        PixelSize photo;
        double maxW, maxH;
        Size frame;
    } cases[] = {
        {{2448, 3264}, 270, 454, {270, 360}},  // portrait on a 568-point phone
        {{3264, 2448}, 270, 454, {270, 202}},  // landscape there
        {{2448, 3264}, 270, 366, {270, 360}},  // the same on a 480-point phone
        {{1000, 4000}, 270, 366, {91, 366}},   // tall: the height decides
        {{1, 1}, 270, 366, {270, 270}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PhotoPluginViewController::zoomSizeFor(c.photo, c.maxW, c.maxH), c.frame)
            << c.photo.width << "x" << c.photo.height;
    }
}

TEST_F(PhotoGridTest, AHeldThumbnailOpensItsPreviewAndClosingShrinksItBack) {
    addPhoto("Holiday", "wide.png", 300, 200);
    openSource("phone568");
    openAlbum("Holiday");
    // Lifted before the long press: a toggle, no preview.
    ASSERT_EQ(ScreenInput::touchDown("Photo 1"), InputResult::Done);
    step(0.4);
    ASSERT_EQ(ScreenInput::touchUp(), InputResult::Done);
    EXPECT_FALSE(grid()->isZoomOpen());
    EXPECT_TRUE(thumbnail(0)->isSelected());
    // A finger that moves opens nothing and toggles nothing.
    ASSERT_EQ(ScreenInput::touchDown("Photo 1"), InputResult::Done);
    ASSERT_EQ(ScreenInput::touchMove(), InputResult::Done);
    step(1);
    ASSERT_EQ(ScreenInput::touchUp(), InputResult::Done);
    EXPECT_FALSE(grid()->isZoomOpen());
    EXPECT_TRUE(thumbnail(0)->isSelected());

    ASSERT_EQ(ScreenInput::touchDown("Photo 1"), InputResult::Done);
    step(0.6);
    ASSERT_TRUE(grid()->isZoomOpen());
    ASSERT_EQ(ScreenInput::touchUp(), InputResult::Done);
    EXPECT_TRUE(thumbnail(0)->isSelected()) << "the held finger toggled it";
    EXPECT_FALSE(grid()->navigationItem().leftBarButtonItem->isEnabled());
    EXPECT_FALSE(grid()->navigationItem().rightBarButtonItem->isEnabled());
    // 300 x 200 within 270 x 454: 270 x 180, centred on the grid.
    // Centred in the pane the preview covers.
    const auto scroll = grid()->zoomScrollView()->bounds();
    const double x = std::trunc((scroll.width() - 270) / 2), y = std::trunc((scroll.height() - 180) / 2);
    EXPECT_EQ(grid()->zoomBorderView()->frame(), Rect::make(x, y, 270, 180));
    EXPECT_EQ(grid()->zoomImageView()->frame(), Rect::make(x + 7, y + 7, 256, 166));
    EXPECT_EQ(grid()->closeButtonImageView()->frame(), Rect::make(x - 10, y - 10, 34, 34));
    // The photo arrives decoded off the main thread.
    step(0.5);
    EXPECT_FALSE(grid()->zoomImageView()->image().isEmpty());
    // Pinching zooms up to three times.
    EXPECT_EQ(ScreenInput::pinch(7103, 5.0), InputResult::Done);
    EXPECT_EQ(grid()->zoomScrollView()->zoomScale(), 3.0);

    const auto original = grid()->zoomImageViewOriginalRect();
    EXPECT_EQ(original, thumbnail(0)->frame().offsetBy(0, -grid()->scrollView()->contentOffset().y));
    ASSERT_EQ(ScreenInput::tap("Close preview"), InputResult::Done);
    EXPECT_EQ(grid()->zoomImageView()->frame(), original);
    EXPECT_TRUE(grid()->navigationItem().leftBarButtonItem->isEnabled());
    EXPECT_TRUE(grid()->isZoomOpen()) << "until the animation ends";
    step(0.4);
    EXPECT_FALSE(grid()->isZoomOpen());
}

TEST_F(PhotoGridTest, TheTipShowsUntilTappedOnce) {
    UserDefaults::standardUserDefaults().removeObjectForKey("zoomTip");
    addPhotos("Holiday", 1);
    openSource("phone480");
    openAlbum("Holiday");
    step(0.5);
    auto* tip = grid()->view()->viewWithTag(PhotoPluginViewController::kTipTag);
    ASSERT_TRUE(tip);
    EXPECT_NEAR(tip->alpha(), 0.9, 1e-9);
    auto* first = dynamic_cast<Label*>(tip->viewWithTag(1));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text(), localizedString("hint84"));
    // Another visit before a tap shows it again.
    grid()->back();
    step(1);
    openAlbum("Holiday");
    step(0.5);
    ASSERT_TRUE(grid()->view()->viewWithTag(PhotoPluginViewController::kTipTag));
    ASSERT_EQ(ScreenInput::tap("Photo tip"), InputResult::Done);
    step(0.5);
    EXPECT_FALSE(grid()->view()->viewWithTag(PhotoPluginViewController::kTipTag));
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey("zoomTip"));
    grid()->back();
    step(1);
    openAlbum("Holiday");
    step(0.5);
    EXPECT_FALSE(grid()->view()->viewWithTag(PhotoPluginViewController::kTipTag));
}

}  // namespace
