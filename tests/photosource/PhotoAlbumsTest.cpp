// The photo source's album list and grid: albums, badges, one selection
// across albums, the 50-photo limit, the guards after library changes, the
// camera, and the tablet's empty detail pane.
#include <gtest/gtest.h>

#include "Platform/Foundation/FormatString.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/AlertView.h"
#include "Sources/DetailPane/DummyPluginViewController.h"
#include "Sources/Photos/AlbumTableViewCell.h"
#include "tests/photosource/PhotoSourceFixture.h"

namespace {

using namespace platform;
using lumora::ChoosePicturePluginDetailsViewController;
using lumora::DummyPluginViewController;
using lumora::test::PhotoSourceTest;

// Helpers that read the list through its table cells, so the tests check what is displayed and not
// only the model behind it. Each call asks for the list and its cells anew, so a result holds only
// until the next reload.
class PhotoAlbumsTest : public PhotoSourceTest {
protected:
    // The album rows' titles as the list shows them.
    std::vector<std::string> rowTitles() {
        std::vector<std::string> titles;
        auto list = albumList();
        auto table = list->assetsGroupsTableView();
        for (std::size_t row = 0; row < list->assetsGroups().size(); ++row) {
            auto cell = std::dynamic_pointer_cast<lumora::AlbumTableViewCell>(
                table->cellForRowAtIndexPath(IndexPath{0, row}));
            // A row without a cell of this type is left out, so the titles can be fewer than the
            // albums.
            if (cell) titles.push_back(cell->titleLabel().text());
        }
        return titles;
    }
    // An empty string stands for a hidden badge and equally for a row that has no cell.
    std::string badgeOf(std::size_t row) {
        auto cell = std::dynamic_pointer_cast<lumora::AlbumTableViewCell>(
            albumList()->assetsGroupsTableView()->cellForRowAtIndexPath(IndexPath{0, row}));
        return cell && !cell->badgeLabel().isHidden() ? cell->badgeLabel().text() : "";
    }
    // A missing button counts as off. The tablet's list has none at all, so the tablet test looks
    // at the item itself.
    bool nextEnabled(const lumora::PhotoSourceScreen& screen) {
        auto item = screen.navigationItem().rightBarButtonItem;
        return item && item->isEnabled();
    }
    // Built from the app's own text and the limit, so the comparison does not depend on the
    // wording.
    std::string limitNotice() {
        return platform::formatString(platform::localizedString("notification70"), 50);
    }
};

TEST_F(PhotoAlbumsTest, AlbumsWithPhotosOnlyWithCountsAndTheCameraRollFirst) {
    for (const char* profile : {"phone480", "tablet"}) {
        SCOPED_TRACE(profile);
        // Each profile needs a fresh library and shell, so the loop sets up and tears down by
        // itself. The SetUp after the loop leaves a fixture for the TearDown that the test
        // framework runs at the end.
        SetUp();
        // Holiday is added before the camera roll (the album with the empty name), so the expected
        // order cannot come from the order of creation. The folder without photos must give no
        // row.
        addPhotos("Holiday", 1);
        addPhotos("", 2);
        std::filesystem::create_directories(AssetsLibrary::photosFolder() / "Empty");
        openSource(profile);
        EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Camera Roll (2)", "Holiday (1)"}));
        EXPECT_TRUE(albumList()->emptyView()->isHidden());
        EXPECT_EQ(albumList()->assetsGroupsTableView()->alpha(), 1.0);
        // The count banner shows from the start, with nothing chosen.
        ASSERT_TRUE(albumList()->scoreLabel());
        EXPECT_EQ(albumList()->scoreLabel()->text(), "0");
        TearDown();
    }
    SetUp();
}

TEST_F(PhotoAlbumsTest, AnEmptyLibraryShowsNoPhotos) {
    // A folder without photos still counts as an empty library: the list has no groups, the notice
    // is shown and the table is made fully transparent.
    std::filesystem::create_directories(AssetsLibrary::photosFolder() / "Empty");
    openSource("phone568");
    auto list = albumList();
    EXPECT_TRUE(list->assetsGroups().empty());
    EXPECT_FALSE(list->emptyView()->isHidden());
    EXPECT_EQ(list->noPicturesLabel()->text(), "No Photos");
    EXPECT_EQ(list->assetsGroupsTableView()->alpha(), 0.0);
    EXPECT_FALSE(nextEnabled(*list));
}

TEST_F(PhotoAlbumsTest, OneSelectionAcrossAlbumsWithBadgesAndNext) {
    addPhotos("", 2);
    addPhotos("Holiday", 2);
    openSource("phone480");
    auto list = albumList();
    EXPECT_FALSE(nextEnabled(*list));
    openAlbum("Holiday");
    EXPECT_FALSE(nextEnabled(*grid()));
    // tapPhoto counts photos from 1 and thumbnail() from 0, so photo 2 is thumbnail(1) throughout
    // these tests.
    ASSERT_EQ(tapPhoto(2), InputResult::Done);
    EXPECT_TRUE(thumbnail(1)->isSelected());
    EXPECT_EQ(thumbnail(1)->imageView().alpha(), 0.3);
    ASSERT_TRUE(thumbnail(1)->checkImageView());
    EXPECT_TRUE(nextEnabled(*grid()));
    EXPECT_EQ(grid()->scoreLabel()->text(), "1");
    grid()->back();
    step(1);
    openAlbum("Camera Roll");
    // Chosen elsewhere, still chosen here: "Next" is on from the start.
    EXPECT_TRUE(nextEnabled(*grid()));
    ASSERT_EQ(tapPhoto(1), InputResult::Done);
    ASSERT_EQ(tapPhoto(2), InputResult::Done);
    grid()->back();
    step(1);
    // One photo from Holiday and two from the camera roll make 3. The badges split that by album:
    // 2 on row 0, the camera roll, and 1 on row 1.
    EXPECT_EQ(list->selectedPhotos().size(), 3u);
    EXPECT_EQ(badgeOf(0), "2");
    EXPECT_EQ(badgeOf(1), "1");
    EXPECT_EQ(list->scoreLabel()->text(), "3");
    EXPECT_TRUE(nextEnabled(*list));

    // Back in the album, the chosen photo shows chosen; unchoosing it there
    // takes it out of the one selection.
    openAlbum("Holiday");
    EXPECT_FALSE(thumbnail(0)->isSelected());
    EXPECT_TRUE(thumbnail(1)->isSelected());
    ASSERT_EQ(tapPhoto(2), InputResult::Done);
    EXPECT_FALSE(thumbnail(1)->isSelected());
    EXPECT_EQ(thumbnail(1)->imageView().alpha(), 1.0);
    // The photo is dropped from the total of 3 at once, while the grid is still open.
    EXPECT_EQ(list->selectedPhotos().size(), 2u);
}

TEST_F(PhotoAlbumsTest, SelectingTwiceInOneAlbumKeepsOneItemAndUnknownUnselectChangesNothing) {
    addPhotos("Holiday", 1);
    openSource("phone480");
    auto list = albumList();
    ASSERT_EQ(list->assetsGroups().size(), 1u);
    const auto album = list->assetsGroups().front();
    std::shared_ptr<Asset> photo;
    album->enumerateAssets([&](const std::shared_ptr<Asset>& a, int, bool*) {
        // The enumeration may also pass a null asset, which must not replace the photo found.
        if (a) photo = a;
    });
    ASSERT_TRUE(photo);
    // Calls the list directly, because a second tap in the grid would unchoose the photo. Choosing
    // what is already chosen has to leave the selection as it is.
    list->assetPhotoSelectedOnAlbum(photo, album);
    list->assetPhotoSelectedOnAlbum(photo, album);
    EXPECT_EQ(list->selectedPhotos().size(), 1u);
    // Has the same folder as the real album but another name and ID, so matching by folder alone
    // would fail both checks below. An item is the photo together with its album.
    auto other = std::make_shared<AssetsGroup>(album->folder(), AssetsGroupAlbum, "Other", "OTHER-ID", 1);
    list->assetPhotoUnselectedOnAlbum(photo, other);
    EXPECT_EQ(list->selectedPhotos().size(), 1u);
    // The same photo chosen through another album is a second item.
    list->assetPhotoSelectedOnAlbum(photo, other);
    EXPECT_EQ(list->selectedPhotos().size(), 2u);
}

TEST_F(PhotoAlbumsTest, FiftyPhotosAtMostFromBothSides) {
    // One more than the limit, so that the last photo can be the refused one.
    addPhotos("Many", 51);
    openSource("phone480");
    openAlbum("Many");
    // The grid scrolls as a user would to reach every thumbnail.
    for (int n = 1; n <= 49; ++n) ASSERT_EQ(tapPhoto(n), InputResult::Done) << n;
    EXPECT_EQ(albumList()->selectedPhotos().size(), 49u);
    ASSERT_EQ(tapPhoto(50), InputResult::Done);
    // The limit is inclusive: the 50th photo is accepted and brings no notice. Checking this
    // before the next tap shows that the notice comes from the 51st.
    EXPECT_EQ(albumList()->selectedPhotos().size(), 50u);
    EXPECT_FALSE(bannerShows(limitNotice()));
    // The 51st is refused with the notice, rising from behind the banner.
    ASSERT_EQ(tapPhoto(51), InputResult::Done);
    // Done from tapPhoto says that the tap was delivered, not that the photo was chosen. The
    // refusal shows in the count, which stays at 50, and in the thumbnail.
    EXPECT_EQ(albumList()->selectedPhotos().size(), 50u);
    EXPECT_FALSE(thumbnail(50)->isSelected());
    EXPECT_TRUE(bannerShows(limitNotice()));
    // The camera refuses too, and opens nothing.
    ASSERT_EQ(ScreenInput::tap("Camera"), InputResult::Done);
    EXPECT_FALSE(ImagePickerController::frontPicker());
    // Unchoosing still works.
    ASSERT_EQ(tapPhoto(1), InputResult::Done);
    // At the limit only adding is blocked; taking one away brings 50 down to 49.
    EXPECT_EQ(albumList()->selectedPhotos().size(), 49u);
}

TEST_F(PhotoAlbumsTest, TapsWithinASecondOfALibraryChangeDoNothing) {
    addPhotos("Holiday", 2);
    openSource("phone480");
    openAlbum("Holiday");
    addPhoto("Elsewhere");  // a change the grid did not make
    // The steps put the three taps about 0.01, 0.91 and 1.11 seconds after the change. Only the
    // last is past the second, and it works although a tap was refused shortly before, so a
    // refused tap does not start the wait again.
    step(0.01);
    ASSERT_EQ(tapPhoto(1), InputResult::Done);
    EXPECT_FALSE(thumbnail(0)->isSelected());
    step(0.9);
    ASSERT_EQ(tapPhoto(1), InputResult::Done);
    EXPECT_FALSE(thumbnail(0)->isSelected()) << "still within the second";
    step(0.2);
    ASSERT_EQ(tapPhoto(1), InputResult::Done);
    EXPECT_TRUE(thumbnail(0)->isSelected());
}

TEST_F(PhotoAlbumsTest, AlbumTapsWithinASecondOfAReloadAreIgnored) {
    addPhotos("Holiday", 1);
    openSource("phone480");
    addPhoto("Holiday", "late.png");  // the list reloads
    step(0.5);
    // The new count of 2 proves that the reload has already happened, so the tap that follows
    // meets the guard and not an old list.
    EXPECT_EQ(albumList()->assetsGroups().front()->numberOfAssets(), 2);
    ASSERT_EQ(ScreenInput::tap("Holiday"), InputResult::Done);
    step(0.1);
    EXPECT_FALSE(grid());
    // An ignored tap must not leave the row highlighted either, as if its album were open.
    EXPECT_FALSE(albumList()->assetsGroupsTableView()->indexPathForSelectedRow());
    // Brings the time since the photo was added to about 1.1 seconds, past the guard, so the same
    // album now opens.
    step(0.5);
    openAlbum("Holiday");
}

TEST_F(PhotoAlbumsTest, LeavingWithASelectionAsksFirst) {
    addPhotos("Holiday", 1);
    openSource("phone480");
    openAlbum("Holiday");
    ASSERT_EQ(tapPhoto(1), InputResult::Done);
    grid()->back();
    step(1);
    // Leaving the list would lose the selection, so the question comes here. Both answers are
    // tried in turn: button 1 stays on the list, and a second attempt asks again, where button 0
    // leaves for the dashboard.
    albumList()->back();
    step(0.1);
    auto alert = app().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), localizedString("hint71"));
    ASSERT_EQ(ScreenInput::chooseAlertButton(1), InputResult::Done);  // "No"
    step(1);
    EXPECT_EQ(topClass(), "ChoosePicturePluginViewController");
    albumList()->back();
    step(0.1);
    ASSERT_EQ(ScreenInput::chooseAlertButton(0), InputResult::Done);  // "Yes"
    step(1);
    EXPECT_EQ(topClass(), "DashBoardViewController");
}

TEST_F(PhotoAlbumsTest, CameraInTheGridSavesAndChoosesThePicture) {
    addPhotos("", 1);
    addPhotos("Holiday", 1);
    openSource("phone568");
    openAlbum("Camera Roll");
    ASSERT_EQ(ScreenInput::tap("Camera"), InputResult::Done);
    step(1);
    ASSERT_TRUE(ImagePickerController::frontPicker());
    // No step follows before the next checks, because they look at the state while the picture is
    // still being saved. The later step of one second lets the saving finish.
    ASSERT_TRUE(ImagePickerController::takePictureFromFile(pictureFile("shot.png", 60, 40)));
    // The picture is being saved: the working banner, the bar's buttons off.
    EXPECT_TRUE(grid()->loadingTakePicture());
    EXPECT_TRUE(bannerShows(localizedString("notification0")));
    EXPECT_FALSE(grid()->navigationItem().leftBarButtonItem->isEnabled());
    // A second tap meanwhile does nothing.
    ASSERT_EQ(ScreenInput::tap("Camera"), InputResult::Done);
    // The tap itself is delivered, so only the missing picker shows that the camera stays closed
    // during a save.
    EXPECT_FALSE(ImagePickerController::frontPicker());
    step(1);
    EXPECT_FALSE(grid()->loadingTakePicture());
    EXPECT_TRUE(bannerShows(localizedString("notification67")));
    // The camera roll's grid shows the new picture chosen, last.
    ASSERT_EQ(grid()->thumbnails().size(), 2u);
    // The roll held one photo, so the new one is second, at index 1, and it is chosen without a
    // tap.
    EXPECT_TRUE(thumbnail(1)->isSelected());
    EXPECT_EQ(albumList()->selectedPhotos().size(), 1u);
    // Taps are refused for a second after the change.
    ASSERT_EQ(tapPhoto(1), InputResult::Done);
    // The grid's own save starts the one-second guard too, not only changes from elsewhere.
    EXPECT_FALSE(thumbnail(0)->isSelected());
}

TEST_F(PhotoAlbumsTest, CameraFromAnotherAlbumGoesBackToTheList) {
    // There is no camera roll yet. The picture goes there and not into Holiday, so the open grid
    // could not show it; the way back to the list leads to a new first row with a count and a
    // badge of 1.
    addPhotos("Holiday", 1);
    openSource("phone480");
    openAlbum("Holiday");
    ASSERT_EQ(ScreenInput::tap("Camera"), InputResult::Done);
    step(1);
    ASSERT_TRUE(ImagePickerController::takePictureFromFile(pictureFile("shot.png")));
    step(2);
    EXPECT_EQ(topClass(), "ChoosePicturePluginViewController");
    step(1.5);
    // Looked at 3.5 seconds after the picture was taken, later than the return to the list, which
    // is checked after 2.
    EXPECT_EQ(albumList()->selectedPhotos().size(), 1u);
    EXPECT_EQ(rowTitles().front(), "Camera Roll (1)");
    EXPECT_EQ(badgeOf(0), "1");
}

TEST_F(PhotoAlbumsTest, CameraCancelledOrWithoutAPictureChoosesNothing) {
    addPhotos("Holiday", 1);
    openSource("phone480");
    openAlbum("Holiday");
    ASSERT_EQ(ScreenInput::tap("Camera"), InputResult::Done);
    step(1);
    ASSERT_TRUE(ImagePickerController::cancelFrontPicker());
    step(1);
    // After a cancel the grid has to be usable again: the second half of the test opens the camera
    // from this same grid.
    EXPECT_FALSE(ImagePickerController::frontPicker());
    EXPECT_TRUE(albumList()->selectedPhotos().empty());
    EXPECT_EQ(grid()->scoreLabel()->text(), "0");

    // A file that is no picture: the camera gave nothing.
    ASSERT_EQ(ScreenInput::tap("Camera"), InputResult::Done);
    step(1);
    const auto notPicture = files_.path() / "not-a-picture.png";
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // picker reads the file.
    std::ofstream(notPicture) << "text";
    // True means that the file was handed over, not that it holds a picture. The failure shows
    // afterwards, in the banner and in the empty selection.
    ASSERT_TRUE(ImagePickerController::takePictureFromFile(notPicture));
    step(0.1);
    EXPECT_TRUE(bannerShows(localizedString("notification66")));
    EXPECT_FALSE(grid()->loadingTakePicture());
    EXPECT_TRUE(albumList()->selectedPhotos().empty());
}

TEST_F(PhotoAlbumsTest, CameraOnTheListPicksUpItsOwnPictureNotANewerOne) {
    addPhotos("", 1);
    openSource("phone480");
    ASSERT_EQ(ScreenInput::tap("Camera"), InputResult::Done);
    step(1);
    ASSERT_TRUE(ImagePickerController::takePictureFromFile(pictureFile("shot.png")));
    // A photo arriving at the same moment lands in the camera roll after the
    // camera's picture.
    addPhoto("", "arrived.png");
    // Both files are in the library before the list has had time to act, so simply taking the
    // newest photo would choose arrived.png.
    step(3);
    auto list = albumList();
    EXPECT_FALSE(list->loadingTakePicture());
    ASSERT_EQ(list->selectedPhotos().size(), 1u);
    // Checked by excluding the other file's name, since the test does not know the name under
    // which the camera's picture is stored.
    EXPECT_NE(list->selectedPhotos().front().asset->filePath().filename(), "arrived.png");
    EXPECT_TRUE(nextEnabled(*list));
    EXPECT_TRUE(list->navigationItem().leftBarButtonItem->isEnabled());
}

// The list's camera on a tablet opens the camera roll's grid in the pane with
// the new picture chosen, also when that picture is the one that makes the
// camera roll (listed only once the albums are read again); a phone stays
// on the list.
TEST_F(PhotoAlbumsTest, TheListsCameraOpensTheCameraRollWithThePictureChosen) {
    const struct {
        const char* profile;
        bool cameraRollBefore;
    } cases[] = {{"tablet", true}, {"tablet", false}, {"phone480", false}};
    // The phone case also starts without a camera roll, so the new album has to appear there as
    // well, though only its row and badge are checked and no grid.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + (c.cameraRollBefore ? ", a camera roll" : ", no camera roll"));
        SetUp();
        addPhotos("Holiday", 1);
        if (c.cameraRollBefore) addPhotos("", 2);
        openSource(c.profile);
        ASSERT_EQ(ScreenInput::tap("Camera"), InputResult::Done);
        step(1);
        ASSERT_TRUE(ImagePickerController::takePictureFromFile(pictureFile("shot.png", 60, 40)));
        step(3);
        auto list = albumList();
        EXPECT_FALSE(list->loadingTakePicture());
        EXPECT_TRUE(bannerShows(localizedString("notification67")));
        ASSERT_EQ(list->selectedPhotos().size(), 1u);
        // Two photos and the new one make 3; without an earlier camera roll the new picture is the
        // only one.
        EXPECT_EQ(rowTitles().front(), c.cameraRollBefore ? "Camera Roll (3)" : "Camera Roll (1)");
        EXPECT_EQ(badgeOf(0), "1");
        if (std::string(c.profile) != "tablet") {
            EXPECT_EQ(topClass(), "ChoosePicturePluginViewController");
            EXPECT_TRUE(nextEnabled(*list));
            // The rest of the loop body is skipped for the phone, so this branch has to tear down
            // for itself.
            TearDown();
            continue;
        }
        auto shown = grid();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->chosenAssetsGroup()->type(), AssetsGroupSavedPhotos);
        const auto count = c.cameraRollBefore ? 3u : 1u;
        ASSERT_EQ(shown->thumbnails().size(), count);
        // The new picture is the last thumbnail: index 2 of three, or index 0 when it is alone.
        EXPECT_TRUE(thumbnail(static_cast<int>(count) - 1)->isSelected());
        EXPECT_TRUE(shown->navigationItem().rightBarButtonItem->isEnabled());
        // The list marks the camera roll's row as the one open.
        auto selected = list->assetsGroupsTableView()->indexPathForSelectedRow();
        ASSERT_TRUE(selected);
        EXPECT_EQ(selected->row, 0u);
        TearDown();
    }
    SetUp();
}

TEST_F(PhotoAlbumsTest, EmptyDetailPaneTexts) {
    // No type and type 0 must give the same texts and picture. Type 1 changes the description and
    // the picture; type 2 keeps that picture but has a title and description of its own.
    const struct {
        std::optional<unsigned> type;
        std::string title;
        std::string description;
        std::string picture;
    } cases[] = {
        {std::nullopt, localizedString("hint113"), localizedString("hint108"), "empty_EMAIL_"},
        {0u, localizedString("hint113"), localizedString("hint108"), "empty_EMAIL_"},
        {1u, localizedString("hint113"), localizedString("hint111"), "empt_IMAGES_"},
        {2u, "Nothing here", "Choose something on the left.", "empt_IMAGES_"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type ? std::to_string(*c.type) : "plain");
        auto pane = c.type ? std::make_shared<DummyPluginViewController>(*c.type)
                           : std::make_shared<DummyPluginViewController>();
        // Asking for the view makes the pane load it; the labels and the image are read only after
        // that.
        pane->view();
        EXPECT_EQ(pane->emptyTitleLabel()->text(), c.title);
        EXPECT_EQ(pane->emptyDescriptionLabel()->text(), c.description);
        ASSERT_TRUE(pane->emptyImage());
        EXPECT_EQ(pane->emptyImage()->image().describeName(), c.picture);
    }
}

TEST_F(PhotoAlbumsTest, TheTabletOpensAlbumsInTheDetailPaneBesideThePicturesPane) {
    addPhotos("Holiday", 2);
    openSource("tablet");
    auto split = std::dynamic_pointer_cast<lumora::PluginSplitViewController>(
        shell->navControl()->topViewController());
    ASSERT_TRUE(split);
    auto detail = std::dynamic_pointer_cast<NavigationController>(split->detailViewController());
    // The front of the detail stack is its root, the pane shown while no album is open.
    auto pane = std::dynamic_pointer_cast<DummyPluginViewController>(detail->viewControllers().front());
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->dummyText(), DummyPluginViewController::kPictureTexts);
    // No "Next" on the list: the grid prints.
    EXPECT_FALSE(albumList()->navigationItem().rightBarButtonItem);
    openAlbum("Holiday");
    // The grid is pushed on top of the empty pane and does not replace it, so the stack grows from
    // one to two.
    EXPECT_EQ(detail->viewControllers().size(), 2u);
    // The tablet's grid has no count banner; the limit notice has the
    // screen's bottom.
    EXPECT_FALSE(grid()->totalSelectedView());
    ASSERT_EQ(tapPhoto(1), InputResult::Done);
    EXPECT_TRUE(grid()->navigationItem().rightBarButtonItem->isEnabled());
}

}  // namespace
