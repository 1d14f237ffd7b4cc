/*
 * Checks how the library turns a folder tree into groups and assets: what is listed, in which
 * order, under which addresses, and what a photo gives when it is opened. Tests write files below
 * photos(), list them through the fixture, and compare with what was written. Groups and assets
 * act as snapshots, so several tests change the disk after listing and then compare the old
 * objects with a new listing. Groups are delivered by the main loop and need a turn of it, while
 * assets arrive during the call.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <set>

#include "tests/photolibrary/PhotoLibraryFixture.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class PhotoLibraryListingTest : public lumora::test::PhotoLibraryFixture {
protected:
    // Camera Roll and three albums, with every kind of entry that must be
    // left out beside the photos that count.
    void makeMixedLibrary() {
        // PNG bytes under a JPG name still count as a photo, since the content decides.
        writeFile(photos() / "Camera Roll" / "IMG_0001.JPG", pngBytes());
        writeFile(photos() / "Camera Roll" / "IMG_0002.JPG", pngBytes());
        writeFile(photos() / "Zoo" / "lion.png", pngBytes());
        // Only the opening bytes look like a photo, which is enough to be listed.
        writeFile(photos() / "Zoo" / "broken.jpg", damagedJpegBytes());
        writeFile(photos() / "Zoo" / "notes.txt", "not a photo");
        // A photo's extension alone is not enough; its bytes are plain text.
        writeFile(photos() / "Zoo" / "fake.jpg", "text named like a photo");
        writeFile(photos() / "Zoo" / ".hidden.png", pngBytes());
        // A folder named like a photo, which must be neither counted nor opened as an album inside
        // an album.
        fs::create_directories(photos() / "Zoo" / "inner.png");
        // Points at a real photo in the same album, so following links would count the lion twice.
        fs::create_symlink(photos() / "Zoo" / "lion.png", photos() / "Zoo" / "linked.png");
        // An album without photos is still listed, with a count of 0.
        fs::create_directories(photos() / "Album B");
        writeFile(photos() / "album a" / "one.png", pngBytes());
        writeFile(photos() / ".hidden" / "secret.png", pngBytes());
        // Lies directly in the library folder, outside any album, so it belongs to no group.
        writeFile(photos() / "stray.png", pngBytes());
        // Leads to a real album; were it followed, Zoo's photos would appear under a second name.
        fs::create_directory_symlink(photos() / "Zoo", photos() / "Linked album");
    }
};

TEST_F(PhotoLibraryListingTest, SavedPhotosComeFirstThenRealAlbumsByNameWithTheirPhotosCounted) {
    makeMixedLibrary();
    const auto listing = listGroups();
    ASSERT_FALSE(listing.failure);
    // The end mark arrives exactly once, after the groups.
    EXPECT_EQ(listing.endCalls, 1);
    // Byte order: capitals before lower case.
    EXPECT_EQ(namesOf(listing.groups),
              (std::vector<std::string>{"Camera Roll", "Album B", "Zoo", "album a"}));
    std::vector<std::uint32_t> types;
    std::vector<int> counts;
    for (const auto& group : listing.groups) {
        types.push_back(group->type());
        counts.push_back(group->numberOfAssets());
        EXPECT_EQ(group->folder(), photos() / group->name());
    }
    EXPECT_EQ(types, (std::vector<std::uint32_t>{AssetsGroupSavedPhotos, AssetsGroupAlbum, AssetsGroupAlbum,
                                                 AssetsGroupAlbum}));
    // In the order of the names above: two in Camera Roll, none in Album B, lion.png and
    // broken.jpg in Zoo, one in album a.
    EXPECT_EQ(counts, (std::vector<int>{2, 0, 2, 1}));
    // The damaged photo is listed (by its first bytes); the rest are not.
    std::set<std::string> zoo;
    // Collected in a set because the order depends on modification times, which this test doesn't
    // control.
    for (const auto& name : photoNamesIn("Zoo")) zoo.insert(name);
    EXPECT_EQ(zoo, (std::set<std::string>{"broken.jpg", "lion.png"}));
}

TEST_F(PhotoLibraryListingTest, TheTypesAskedForChooseTheGroups) {
    makeMixedLibrary();
    // The types form a bit mask. Asking for both kinds still puts Camera Roll first, whichever way
    // the mask is written, and kinds with no folder behind them give no groups but still the end
    // mark.
    const struct {
        std::uint32_t types;
        std::vector<std::string> names;
    } cases[] = {
        {AssetsGroupSavedPhotos, {"Camera Roll"}},
        {AssetsGroupAlbum, {"Album B", "Zoo", "album a"}},
        {AssetsGroupAlbum | AssetsGroupSavedPhotos, {"Camera Roll", "Album B", "Zoo", "album a"}},
        {AssetsGroupLibrary | AssetsGroupEvent | AssetsGroupFaces, {}},
    };
    for (const auto& c : cases) {
        const auto listing = listGroups(c.types);
        EXPECT_EQ(namesOf(listing.groups), c.names) << "types " << c.types;
        EXPECT_EQ(listing.endCalls, 1) << "types " << c.types;
    }
    // The saved photos group exists only while its folder does; it isn't made up when the folder
    // is missing.
    fs::remove_all(photos() / "Camera Roll");
    EXPECT_TRUE(listGroups(AssetsGroupSavedPhotos).groups.empty());
}

TEST_F(PhotoLibraryListingTest, PersistentIdsSurviveANewLibraryAndNewPhotosAndDifferBetweenAlbums) {
    makeMixedLibrary();
    // Each call to listGroups builds its own AssetsLibrary, so equal ids can't come from state
    // kept in one library object.
    const auto first = listGroups();
    writeFile(photos() / "Zoo" / "tiger.png", pngBytes());
    const auto second = listGroups();
    // The loop below indexes both listings with one counter, so they must be equally long.
    ASSERT_EQ(first.groups.size(), second.groups.size());
    // Upper-case hex in groups of 8, 4, 4, 4 and 12 digits.
    const std::regex uuidShape("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    std::set<std::string> ids;
    for (std::size_t i = 0; i < first.groups.size(); ++i) {
        EXPECT_EQ(first.groups[i]->persistentID(), second.groups[i]->persistentID())
            << first.groups[i]->name();
        EXPECT_TRUE(std::regex_match(first.groups[i]->persistentID(), uuidShape))
            << first.groups[i]->persistentID();
        ids.insert(first.groups[i]->persistentID());
    }
    // A set drops duplicates, so equal sizes mean that no two albums share an id.
    EXPECT_EQ(ids.size(), first.groups.size());
    // A snapshot keeps its count; the new listing sees the new photo.
    EXPECT_EQ(first.groups[2]->numberOfAssets(), 2);
    // Index 2 is Zoo in the order Camera Roll, Album B, Zoo, album a. Its two photos become three
    // with tiger.png.
    EXPECT_EQ(second.groups[2]->numberOfAssets(), 3);
}

TEST_F(PhotoLibraryListingTest, GroupsArriveOnTheMainLoopOnlyAfterTheCallReturnsAndStopEndsThem) {
    makeMixedLibrary();
    AssetsLibrary library;
    // One list for groups, end mark and failure, so the final comparison also shows which of them
    // did not come.
    std::vector<std::string> seen;
    library.enumerateGroupsWithTypes(
        AssetsGroupAll,
        [&seen](const std::shared_ptr<AssetsGroup>& group, bool* stop) {
            seen.push_back(group ? group->name() : "<end>");
            // Set during the second group. Zoo and album a are then not delivered, and neither is
            // the end mark.
            if (group && group->name() == "Album B") *stop = true;
        },
        [&seen](const std::string&) { seen.push_back("<failure>"); });
    // The callbacks must not run inside the call, even though the folder could be read at once.
    EXPECT_TRUE(seen.empty());
    // The snapshot is taken by the call: a folder made after it is not in it.
    fs::create_directories(photos() / "Later");
    turnMainLoop();
    EXPECT_EQ(seen, (std::vector<std::string>{"Camera Roll", "Album B"}));
}

TEST_F(PhotoLibraryListingTest, NoPhotosFolderIsAnEmptyLibraryAndAnUnreadableOneAFailure) {
    // Nothing has been written yet, so the library folder is missing. That counts as an empty
    // library: no groups, one end mark, no error.
    auto listing = listGroups();
    EXPECT_TRUE(listing.groups.empty());
    EXPECT_EQ(listing.endCalls, 1);
    EXPECT_FALSE(listing.failure);

    const struct {
        const char* what;
        std::function<void()> make;
    } unreadable[] = {
        {"a file", [] { writeFile(photos(), "not a folder"); }},
        {"a link to a folder",
         [this] {
             // The target holds a folder that would pass for an album, so following the link would
             // list Trip instead of failing.
             fs::create_directories(outside() / "pictures" / "Trip");
             fs::create_directory_symlink(outside() / "pictures", photos());
         }},
    };
    for (const auto& c : unreadable) {
        // Clears what the previous row made. remove_all on a symbolic link removes the link, not
        // the folder it leads to.
        fs::remove_all(photos());
        c.make();
        // Enumerates directly rather than through listGroups, which turns the loop itself and
        // would hide whether the failure came too early.
        AssetsLibrary library;
        std::optional<std::string> failure;
        int blockCalls = 0;
        library.enumerateGroupsWithTypes(
            AssetsGroupAll, [&blockCalls](const std::shared_ptr<AssetsGroup>&, bool*) { ++blockCalls; },
            [&failure](const std::string& error) { failure = error; });
        // The failure is also delivered by the main loop, not from within the call.
        EXPECT_FALSE(failure) << c.what;
        turnMainLoop();
        ASSERT_TRUE(failure) << c.what;
        EXPECT_FALSE(failure->empty());
        // A failure replaces the end mark: the group callback isn't called at all, not even with
        // null.
        EXPECT_EQ(blockCalls, 0) << c.what;
    }
}

TEST_F(PhotoLibraryListingTest, AssetsComeOldestFirstThenByNameAndStopEndsThem) {
    // One hour back, in nanoseconds. The offsets below are single nanoseconds, so the order holds
    // only if times are compared at full precision.
    const std::int64_t base = nowNanoseconds() - 3600'000'000'000;
    const struct {
        const char* name;
        std::int64_t offset;
    } files[] = {{"c.png", 0}, {"b.png", 7}, {"a.png", 7}, {"d.png", 6}};
    for (const auto& f : files) {
        // The time is set after the write, because writing the file would change it again.
        setModifiedNanoseconds(writeFile(photos() / "Trip" / f.name, pngBytes()), base + f.offset);
    }
    const auto group = groupNamed("Trip");
    ASSERT_TRUE(group);
    std::vector<std::string> names;
    std::vector<int> indices;
    group->enumerateAssets([&](const std::shared_ptr<Asset>& asset, int index, bool*) {
        names.push_back(asset ? asset->filePath().filename().string() : "<end>");
        indices.push_back(index);
    });
    // Offsets 0 and 6 put c and d first. a and b share offset 7, so the name decides, although b
    // was written before a.
    EXPECT_EQ(names, (std::vector<std::string>{"c.png", "d.png", "a.png", "b.png", "<end>"}));
    // The end mark carries index -1 in place of a position.
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3, -1}));

    names.clear();
    // Enumerates the same group object again from the start. Stop is set at index 1, so two names
    // arrive and the end mark doesn't.
    group->enumerateAssets([&](const std::shared_ptr<Asset>& asset, int index, bool* stop) {
        names.push_back(asset ? asset->filePath().filename().string() : "<end>");
        *stop = index == 1;
    });
    EXPECT_EQ(names, (std::vector<std::string>{"c.png", "d.png"}));
}

TEST_F(PhotoLibraryListingTest, AssetAddressesNameTheKindAreStableAndDifferBetweenAlbums) {
    writeFile(photos() / "One" / "same.jpg", pngBytes());
    writeFile(photos() / "Two" / "same.jpg", pngBytes());
    // Begins with the bytes of a JPEG under a PNG name, the reverse of the two files above.
    writeFile(photos() / "Two" / "shot.png", std::string("\xFF\xD8\xFF", 3) + "rest");
    const auto one = assetsOf(*groupNamed("One"));
    const auto two = assetsOf(*groupNamed("Two"));
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(two.size(), 2u);
    // The id takes 36 characters: 32 hex digits and 4 dashes. The kind appears twice, in the asset
    // name and in ext.
    const std::regex pngAddress("assets-library://asset/asset\\.PNG\\?id=[0-9A-F-]{36}&ext=PNG");
    const std::regex jpegAddress("assets-library://asset/asset\\.JPG\\?id=[0-9A-F-]{36}&ext=JPG");
    // The kind comes from the content, not the name.
    EXPECT_TRUE(std::regex_match(one[0]->url(), pngAddress)) << one[0]->url();
    // Picked by name, since the two files were written moments apart and either may be listed
    // first.
    const auto shot = two[0]->filePath().filename() == "shot.png" ? two[0] : two[1];
    EXPECT_TRUE(std::regex_match(shot->url(), jpegAddress)) << shot->url();
    // The pairs hold a type identifier and an address; a photo has one pair, matching the kind
    // found in its content.
    EXPECT_EQ(shot->urls(), (std::vector<std::pair<std::string, std::string>>{{"public.jpeg", shot->url()}}));
    EXPECT_EQ(one[0]->urls(),
              (std::vector<std::pair<std::string, std::string>>{{"public.png", one[0]->url()}}));

    const auto sameInTwo = two[0] == shot ? two[1] : two[0];
    // Same file name and same bytes, so only the album can make the two addresses differ.
    EXPECT_NE(one[0]->url(), sameInTwo->url());
    // Listed again from the disk, the photo has to get the address it had before.
    EXPECT_EQ(assetsOf(*groupNamed("One"))[0]->url(), one[0]->url());
}

TEST_F(PhotoLibraryListingTest, AssetForURLFindsTheListedPhotoAndMissesOthers) {
    writeFile(photos() / "Camera Roll" / "IMG_0001.JPG", pngBytes());
    writeFile(photos() / "Trip" / "beach.png", pngBytes());
    writeFile(photos() / "Trip" / "gone.png", pngBytes());
    const auto trip = assetsOf(*groupNamed("Trip"));
    ASSERT_EQ(trip.size(), 2u);
    AssetsLibrary library;
    for (const auto& asset : trip) {
        // The lookup starts from the address alone, with a library object that has listed nothing
        // itself.
        const auto found = library.assetForURL(asset->url());
        ASSERT_TRUE(found) << asset->url();
        EXPECT_EQ(found->filePath(), asset->filePath());
        EXPECT_EQ(found->url(), asset->url());
    }
    // The listing order isn't fixed by this test, so the file to delete is found by its name.
    const auto gone = trip[0]->filePath().filename() == "gone.png" ? trip[0] : trip[1];
    fs::remove(gone->filePath());
    // The asset object is still held here, but the address is looked up on disk, so a deleted
    // photo is not found.
    EXPECT_FALSE(library.assetForURL(gone->url()));
    EXPECT_FALSE(library.assetForURL(""));
    EXPECT_FALSE(library.assetForURL(
        "assets-library://asset/asset.JPG?id=00000000-0000-0000-0000-000000000000&ext=JPG"));
    // The same id with the other kind names no photo.
    std::string otherKind = trip[0]->url();
    otherKind.replace(otherKind.find("PNG"), 3, "JPG");
    EXPECT_FALSE(library.assetForURL(otherKind));
}

TEST_F(PhotoLibraryListingTest, APhotoGivesItsThumbnailPicturesSizeAndBytes) {
    const std::string bytes = pngBytes(300, 200);
    writeFile(photos() / "Trip" / "wide.png", bytes);
    const auto assets = assetsOf(*groupNamed("Trip"));
    ASSERT_EQ(assets.size(), 1u);
    const auto thumbnail = assets[0]->thumbnail();
    ASSERT_TRUE(thumbnail);
    // The thumbnail is square although the photo is 300 by 200.
    EXPECT_EQ(thumbnail->pixelWidth(), kAssetThumbnailPixels);
    EXPECT_EQ(thumbnail->pixelHeight(), kAssetThumbnailPixels);
    EXPECT_EQ(thumbnail->scale(), 2.0);
    // Compares pointers: the second call must return the very same image object.
    EXPECT_EQ(assets[0]->thumbnail(), thumbnail) << "kept, not decoded again";

    const AssetRepresentation representation = assets[0]->defaultRepresentation();
    EXPECT_EQ(representation.filename(), "wide.png");
    EXPECT_EQ(representation.orientation(), 0);
    // The size of the stored picture in pixels, not that of the thumbnail made above.
    EXPECT_EQ(representation.dimensions(), (PixelSize{300, 200}));
    const auto full = representation.fullResolutionImage();
    ASSERT_TRUE(full);
    EXPECT_EQ(full->pixelWidth(), 300);
    EXPECT_EQ(full->pixelHeight(), 200);
    const auto covering = representation.imageCovering(100, 50);
    ASSERT_TRUE(covering);
    // A lower bound on both sides, not an exact size: the result has to cover 100 by 50 and may be
    // larger.
    EXPECT_GE(covering->pixelWidth(), 100);
    EXPECT_GE(covering->pixelHeight(), 50);
    ASSERT_TRUE(representation.data());
    // The file's own bytes, not a picture encoded again.
    EXPECT_EQ(stringFromData(*representation.data()), bytes);
}

TEST_F(PhotoLibraryListingTest, ADamagedPhotoIsListedButGivesNoPictureAndIsNotDecodedAgain) {
    writeFile(photos() / "Trip" / "broken.jpg", damagedJpegBytes());
    const auto assets = assetsOf(*groupNamed("Trip"));
    ASSERT_EQ(assets.size(), 1u);
    const AssetRepresentation representation = assets[0]->defaultRepresentation();
    // Missing pictures and missing dimensions are reported as empty results, without an exception.
    EXPECT_FALSE(assets[0]->thumbnail());
    EXPECT_FALSE(representation.fullResolutionImage());
    EXPECT_FALSE(representation.imageCovering(10, 10));
    EXPECT_FALSE(representation.dimensions());
    // Reading the bytes needs no decoding, so a damaged file still gives them in full.
    ASSERT_TRUE(representation.data());
    EXPECT_EQ(stringFromData(*representation.data()), damagedJpegBytes());

    // Mended in place: this asset remembers its failure, a new listing
    // decodes the file anew.
    writeFile(assets[0]->filePath(), pngBytes());
    // The file on disk is a valid PNG by now, so an empty result shows that the earlier failure
    // was kept with this asset.
    EXPECT_FALSE(assets[0]->thumbnail());
    EXPECT_TRUE(assetsOf(*groupNamed("Trip"))[0]->thumbnail());
}

TEST_F(PhotoLibraryListingTest, AnOversizedOrReplacedFileIsNotRead) {
    // Grown below to one byte over 256 MiB, or 268,435,457 bytes. The PNG at its start is
    // untouched, so the file is still recognised as a photo.
    const fs::path huge = writeFile(photos() / "Trip" / "huge.png", pngBytes());
    // Sparse: no disk is used for the size.
    ASSERT_EQ(::truncate(huge.c_str(), 256LL * 1024 * 1024 + 1), 0);
    writeFile(photos() / "Trip" / "swapped.png", pngBytes());
    const auto assets = assetsOf(*groupNamed("Trip"));
    // The size doesn't keep a file out of the listing; it matters only when the content is asked
    // for.
    ASSERT_EQ(assets.size(), 2u);
    for (const auto& asset : assets) {
        if (asset->filePath() == huge) {
            EXPECT_FALSE(asset->defaultRepresentation().data());
            EXPECT_FALSE(asset->defaultRepresentation().fullResolutionImage());
            EXPECT_FALSE(asset->thumbnail());
        } else {
            // A link put where a listed photo was is not followed.
            writeFile(outside() / "elsewhere.png", pngBytes());
            // Removed first because create_symlink fails when the path exists. The link's target
            // is a valid PNG, so a picture here could only come from following it.
            fs::remove(asset->filePath());
            fs::create_symlink(outside() / "elsewhere.png", asset->filePath());
            EXPECT_FALSE(asset->defaultRepresentation().data());
            EXPECT_FALSE(asset->thumbnail());
        }
    }
}

}  // namespace
