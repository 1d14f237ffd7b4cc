/*
 * Saves pictures and adds photo files to the library, then checks the files on disk, their names,
 * order and permissions, and what the caller hears back. There are two ways in:
 * writeImageToSavedPhotosAlbum answers through a completion, while addPhotoFile returns an address
 * and a reason at once. Change notices from both wait until the main loop turns, so a test has to
 * call turnMainLoop before it counts them. Each test builds its own state under photos(), the
 * library's folder, and outside(), which holds the sources and link targets.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/photolibrary/PhotoLibraryFixture.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class PhotoLibraryWriteTest : public lumora::test::PhotoLibraryFixture {
protected:
    // A successful save sets url and leaves error unset; a failed one leaves url unset and gives
    // an error text that is not empty.
    struct SaveOutcome {
        std::vector<std::string> events;  // "completion ..." and "notice ..." in the order they came
        std::optional<std::string> url;
        std::optional<std::string> error;
    };
    // Saves a picture and turns the main loop once, recording what came.
    static SaveOutcome savePicture(std::shared_ptr<const Image> image) {
        // Both callbacks below hold this by reference, so they have to run before the function
        // returns; the single turn of the main loop is where they are expected.
        SaveOutcome outcome;
        const auto token = NotificationCenter::defaultCenter().addObserver(
            kAssetsLibraryChangedNotification, [&outcome](const Notification& note) {
                const auto* change = note.payload<AssetsLibraryChange>();
                // A missing payload, or one with no address or several, is recorded as text that
                // matches no address, so the comparison of events fails without indexing an empty
                // list.
                outcome.events.push_back("notice " + (change && change->updatedAssetURLs.size() == 1
                                                          ? change->updatedAssetURLs[0]
                                                          : std::string("without one address")));
            });
        AssetsLibrary::writeImageToSavedPhotosAlbum(
            std::move(image), [&outcome](std::optional<std::string> url, std::optional<std::string> error) {
                outcome.events.push_back("completion " + url.value_or("none"));
                outcome.url = url;
                outcome.error = error;
            });
        EXPECT_TRUE(outcome.events.empty()) << "nothing before the main loop turns";
        turnMainLoop();
        return outcome;
    }

    static std::vector<std::string> folderEntries(const fs::path& folder) {
        std::vector<std::string> names;
        // With an error code, a folder that can't be opened gives an empty list instead of an
        // exception. An empty result alone therefore doesn't tell an empty folder from a missing
        // one.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename());
        // Directory order is unspecified, so the names are sorted before they are compared with
        // fixed lists.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(PhotoLibraryWriteTest, ASavedPictureIsANumberedFileWhoseCompletionComesBeforeItsNotice) {
    const auto first = savePicture(picture(40, 30));
    ASSERT_TRUE(first.url) << first.error.value_or("");
    EXPECT_FALSE(first.error);
    // Comparing the whole list fixes both order and number: one completion, then one notice, with
    // the same address.
    EXPECT_EQ(first.events, (std::vector<std::string>{"completion " + *first.url, "notice " + *first.url}));
    const fs::path roll = photos() / kSavedPhotosFolder;
    // The exact listing would also reveal a temporary file left behind by the write.
    EXPECT_EQ(folderEntries(roll), (std::vector<std::string>{"IMG_0001.JPG"}));
    EXPECT_EQ(permissionsOf(photos()), 0700u);
    EXPECT_EQ(permissionsOf(roll), 0700u);
    EXPECT_EQ(permissionsOf(roll / "IMG_0001.JPG"), 0600u);

    const auto found = AssetsLibrary().assetForURL(*first.url);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->filePath(), roll / "IMG_0001.JPG");
    const auto size = found->defaultRepresentation().dimensions();
    EXPECT_EQ(size, (PixelSize{40, 30}));

    // Numbered after the highest number there, never into a gap.
    writeFile(roll / "IMG_0041.JPG", pngBytes());
    // With 1 and 41 taken, the next number is 42; filling the gap would give 2 and counting the
    // files would give 3.
    const auto second = savePicture(picture(10, 10));
    ASSERT_TRUE(second.url);
    EXPECT_NE(*second.url, *first.url);
    EXPECT_EQ(folderEntries(roll),
              (std::vector<std::string>{"IMG_0001.JPG", "IMG_0041.JPG", "IMG_0042.JPG"}));
    EXPECT_EQ(photoNamesIn(kSavedPhotosFolder).back(), "IMG_0042.JPG");
}

TEST_F(PhotoLibraryWriteTest, AFailedSaveReportsWhyAndPostsNothing) {
    const struct {
        const char* what;
        std::shared_ptr<const Image> image;
        // Puts the obstacle in place after the photo folder has been removed. The first two cases
        // need none, since the picture itself is the reason to fail.
        std::function<void()> prepare;
    } cases[] = {
        {"no picture", nullptr, [] {}},
        {"an empty picture", Image::emptyImage(), [] {}},
        {"Camera Roll is a file", picture(8, 8), [] { writeFile(photos() / kSavedPhotosFolder, "a file"); }},
        {"Photos is a file", picture(8, 8), [] { writeFile(photos(), "a file"); }},
        {"Camera Roll is a link", picture(8, 8),
         [this] {
             fs::create_directories(outside() / "roll");
             fs::create_directories(photos());
             fs::create_directory_symlink(outside() / "roll", photos() / kSavedPhotosFolder);
         }},
    };
    for (const auto& c : cases) {
        // Clears what the previous case left, be it file, folder or link, so that one obstacle
        // can't cause the next case's failure. Removing a link leaves its target alone.
        fs::remove_all(photos());
        c.prepare();
        const auto outcome = savePicture(c.image);
        EXPECT_FALSE(outcome.url) << c.what;
        ASSERT_TRUE(outcome.error) << c.what;
        EXPECT_FALSE(outcome.error->empty()) << c.what;
        EXPECT_EQ(outcome.events, (std::vector<std::string>{"completion none"})) << c.what;
    }
    // The last case created this folder, so here an empty list does mean that nothing was written
    // into it.
    EXPECT_TRUE(folderEntries(outside() / "roll").empty()) << "nothing written through the link";
}

TEST_F(PhotoLibraryWriteTest, APhotoAddedLaterSortsLastEvenWithinOneTick) {
    // Photos stamped an hour ahead, two of them at the same instant: a copy
    // stamped with the time of its write alone would sort first.
    const std::int64_t ahead = nowNanoseconds() + 3600'000'000'000;
    // z.png is written before y.png, yet y.png is expected first: with equal times, the order of
    // writing doesn't decide.
    setModifiedNanoseconds(writeFile(photos() / "Trip" / "z.png", pngBytes()), ahead);
    setModifiedNanoseconds(writeFile(photos() / "Trip" / "y.png", pngBytes()), ahead);
    const fs::path source = writeFile(outside() / "a.png", pngBytes());
    // Adding one source three times gives a.png, "a 2.png" and "a 3.png". By name alone "a 2.png"
    // would come before a.png, because a space sorts before a dot, so the expected order needs
    // each copy to get a later time than the one before.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(AssetsLibrary::addPhotoFile(source, "Trip").first);
    EXPECT_EQ(photoNamesIn("Trip"),
              (std::vector<std::string>{"y.png", "z.png", "a.png", "a 2.png", "a 3.png"}));
    EXPECT_GT(modifiedNanoseconds(photos() / "Trip" / "a.png"), ahead);

    // The same rule is checked in the saved photos folder, once for a saved picture and once for
    // an added file.
    setModifiedNanoseconds(writeFile(photos() / kSavedPhotosFolder / "IMG_0001.JPG", pngBytes()), ahead);
    ASSERT_TRUE(savePicture(picture(4, 4)).url);
    ASSERT_TRUE(AssetsLibrary::addPhotoFile(source, "").first);
    EXPECT_EQ(photoNamesIn(kSavedPhotosFolder),
              (std::vector<std::string>{"IMG_0001.JPG", "IMG_0002.JPG", "a.png"}));
}

TEST_F(PhotoLibraryWriteTest, AddPhotoFileRefusesWhatIsNoPhotoOrNoPlainAlbum) {
    // This photo is good, so the cases that use it can fail only because of the album name.
    const fs::path photo = writeFile(outside() / "good.png", pngBytes());
    writeFile(outside() / "notes.txt", "plain text");
    writeFile(outside() / "broken.jpg", damagedJpegBytes());
    writeFile(outside() / "picture.gif", "GIF89a\x01\x00\x01\x00");
    fs::create_directories(outside() / "folder.png");
    fs::create_directory_symlink(outside() / "folder.png", outside() / "link-to-folder.png");
    // The first six cases vary the source and the last seven the album. The name with a zero byte
    // is built with its length, 5, or it would end at "Tr" and be a plain name.
    const struct {
        fs::path source;
        std::string album;
    } cases[] = {
        {outside() / "folder.png", ""},
        {outside() / "link-to-folder.png", ""},
        {outside() / "missing.png", "Trip"},
        {outside() / "notes.txt", "Trip"},
        {outside() / "broken.jpg", "Trip"},
        {outside() / "picture.gif", "Trip"},
        {photo, ".."},
        {photo, "."},
        {photo, "a/b"},
        {photo, "/Trip"},
        {photo, ".hidden"},
        {photo, std::string("Tr\0ip", 5)},
        {photo, std::string(256, 'x')},
    };
    ChangeRecorder changes;
    for (const auto& c : cases) {
        const auto [url, reason] = AssetsLibrary::addPhotoFile(c.source, c.album);
        EXPECT_FALSE(url) << c.source << " into " << c.album;
        EXPECT_FALSE(reason.empty()) << c.source << " into " << c.album;
    }
    // Notices arrive only on the main loop, so a count of zero before this turn would prove
    // nothing.
    turnMainLoop();
    EXPECT_EQ(changes.notices, 0);
    // A refusal comes before any folder is made, so not even an empty photo folder is left.
    EXPECT_FALSE(fs::exists(photos()));

    // The longest plain name is taken.
    const std::string longest(255, 'x');
    EXPECT_TRUE(AssetsLibrary::addPhotoFile(photo, longest).first);
    EXPECT_EQ(photoNamesIn(longest), (std::vector<std::string>{"good.png"}));
}

TEST_F(PhotoLibraryWriteTest, AHostileNameIsStoredSafelyInsideItsAlbumAndTheSourceStaysAsItWas) {
    // Both folders must exist for the path with two ".." steps to resolve back to outside().
    fs::create_directories(outside() / "deep" / "er");
    const struct {
        fs::path source;  // the file as a person names it
        fs::path file;    // where it really is
        std::string stored;
    } cases[] = {
        {outside() / "a\nb.png", outside() / "a\nb.png", "a_b.png"},
        {outside() / "deep" / "er" / ".." / ".." / "x.jpg", outside() / "x.jpg", "x.jpg"},
        {outside() / "..hidden.png", outside() / "..hidden.png", "hidden.png"},
        {outside() / "\xC3\xA9t\xC3\xA9 \xF0\x9F\x93\xB7.png",
         outside() / "\xC3\xA9t\xC3\xA9 \xF0\x9F\x93\xB7.png", "_t_ _.png"},
        {outside() / "link.png", outside() / "x.jpg", "link.png"},
    };
    // Two cases read x.jpg, one directly and one through link.png, so it is written before the
    // loop. It holds PNG bytes under a .jpg name and is still accepted.
    writeFile(outside() / "x.jpg", pngBytes());
    fs::create_symlink(outside() / "x.jpg", outside() / "link.png");
    ChangeRecorder changes;
    std::vector<std::string> urls;
    for (const auto& c : cases) {
        if (!fs::exists(c.file)) writeFile(c.file, pngBytes(12, 9));
        const std::int64_t before = modifiedNanoseconds(c.file);
        const std::string bytes = lumora::test::readFile(c.file);
        const auto [url, reason] = AssetsLibrary::addPhotoFile(c.source, "Trip");
        ASSERT_TRUE(url) << c.source << ": " << reason;
        urls.push_back(*url);
        const fs::path stored = photos() / "Trip" / c.stored;
        // symlink_status doesn't follow links, so a stored link would fail here even if it led to
        // a regular file.
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(stored))) << c.stored;
        // Both sides are resolved, so a link higher up in the path can't make equal folders look
        // different.
        EXPECT_EQ(fs::canonical(stored).parent_path(), fs::canonical(photos() / "Trip"));
        EXPECT_EQ(permissionsOf(stored), 0600u);
        EXPECT_EQ(lumora::test::readFile(stored), bytes);
        EXPECT_EQ(lumora::test::readFile(c.file), bytes) << "source unchanged";
        EXPECT_EQ(modifiedNanoseconds(c.file), before) << "source unchanged";
        EXPECT_TRUE(fs::is_symlink(outside() / "link.png"));
        const auto found = AssetsLibrary().assetForURL(*url);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->filePath(), stored);
    }
    EXPECT_EQ(permissionsOf(photos() / "Trip"), 0700u);
    EXPECT_EQ(changes.notices, 0) << "the notices come on the main loop";
    turnMainLoop();
    // Each added photo is announced once, in the order of the calls.
    EXPECT_EQ(changes.urls, urls);
    EXPECT_EQ(photoNamesIn("Trip").size(), std::size(cases));
}

TEST_F(PhotoLibraryWriteTest, AnAlbumThatIsALinkIsNotWrittenThrough) {
    // The link's target exists and is empty, so a write that followed the link would succeed and
    // leave a file to be found.
    fs::create_directories(outside() / "elsewhere");
    fs::create_directories(photos());
    fs::create_directory_symlink(outside() / "elsewhere", photos() / "Linked");
    const fs::path source = writeFile(outside() / "a.png", pngBytes());
    const auto [url, reason] = AssetsLibrary::addPhotoFile(source, "Linked");
    EXPECT_FALSE(url);
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(folderEntries(outside() / "elsewhere").empty());
}

TEST_F(PhotoLibraryWriteTest, APhotoAddedWithoutAnAlbumGoesToTheSavedPhotosGroup) {
    const fs::path source = writeFile(outside() / "shot.png", pngBytes());
    const auto [url, reason] = AssetsLibrary::addPhotoFile(source, "");
    ASSERT_TRUE(url) << reason;
    const auto listing = listGroups();
    ASSERT_EQ(namesOf(listing.groups), (std::vector<std::string>{"Camera Roll"}));
    EXPECT_EQ(listing.groups[0]->type(), AssetsGroupSavedPhotos);
    const auto assets = assetsOf(*listing.groups[0]);
    ASSERT_EQ(assets.size(), 1u);
    // The address returned by the call is the one the listed asset carries.
    EXPECT_EQ(assets[0]->url(), *url);
}

}  // namespace
