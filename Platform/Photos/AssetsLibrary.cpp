/*
 * Presents the folders under Photos as groups and finds single photos by their URL. Nothing is
 * cached: each request reads the folders again. Enumeration lists the groups during the call and
 * posts the callbacks to the main thread, while the search by URL answers directly.
 */
#include "Platform/Photos/AssetsLibrary.h"

#include <algorithm>

#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Photos/PhotoFiles.h"
#include "Platform/Runtime/MainThread.h"

namespace platform {

namespace {

using GroupList = std::vector<std::shared_ptr<AssetsGroup>>;

std::shared_ptr<AssetsGroup> listedGroup(const std::filesystem::path& photosRoot,
                                         const std::string& folderName, std::uint32_t type) {
    const std::filesystem::path folder = photosRoot / folderName;
    // The count is taken at listing time, by going through the folder once for each group.
    const auto count = static_cast<int>(photos::photosInFolder(folder).size());
    return std::make_shared<AssetsGroup>(folder, type, folderName, photos::pathIdentifier(folderName), count);
}

// The groups of the given types as they are now; nothing when Photos/
// cannot be listed.
std::optional<GroupList> listGroups(std::uint32_t types) {
    const std::filesystem::path photosRoot = AssetsLibrary::photosFolder();
    const auto names = photos::albumFolderNames(photosRoot);
    if (!names) return std::nullopt;
    GroupList groups;
    // The saved photos come first, wherever their folder stands among the names, and are left out
    // of the albums below so that asking for both types doesn't list them twice.
    const bool hasSavedPhotos = std::find(names->begin(), names->end(), kSavedPhotosFolder) != names->end();
    if ((types & AssetsGroupSavedPhotos) != 0 && hasSavedPhotos) {
        groups.push_back(listedGroup(photosRoot, kSavedPhotosFolder, AssetsGroupSavedPhotos));
    }
    if ((types & AssetsGroupAlbum) != 0) {
        for (const std::string& name : *names) {
            if (name != kSavedPhotosFolder) groups.push_back(listedGroup(photosRoot, name, AssetsGroupAlbum));
        }
    }
    return groups;
}

}  // namespace

std::filesystem::path AssetsLibrary::photosFolder() {
    return FileManagerPaths::dataRoot() / "Photos";
}

void AssetsLibrary::enumerateGroupsWithTypes(
    std::uint32_t types, std::function<void(const std::shared_ptr<AssetsGroup>&, bool* stop)> block,
    std::function<void(const std::string& error)> failure) {
    // Listed now, so the caller sees the library as it was when it asked;
    // delivered later, so that it never runs inside the caller's own call.
    auto groups = listGroups(types);
    if (!groups) {
        std::string reason = "The photo library at " + photosFolder().string() + " cannot be read.";
        // The reason is built beforehand and both values are moved in, since the callback runs
        // after this call's locals are gone.
        dispatchAsyncMain([failure = std::move(failure), reason = std::move(reason)] {
            if (failure) failure(reason);
        });
        return;
    }
    dispatchAsyncMain([groups = std::move(*groups), block = std::move(block)] {
        if (!block) return;
        bool stop = false;
        for (const auto& group : groups) {
            block(group, &stop);
            if (stop) return;
        }
        // A null group tells the block that the list is complete, even when no group matched;
        // after a stop it is not sent.
        block(nullptr, &stop);
    });
}

std::shared_ptr<Asset> AssetsLibrary::assetForURL(const std::string& url) const {
    const std::filesystem::path photosRoot = photosFolder();
    const auto names = photos::albumFolderNames(photosRoot);
    if (!names) return nullptr;
    for (const std::string& album : *names) {
        for (const photos::PhotoFile& photo : photos::photosInFolder(photosRoot / album)) {
            // URLs aren't taken apart: each photo's URL is built from album and file name as
            // AssetsGroup::enumerateAssets does it, and compared whole. Both places must keep the
            // same form, or an asset's stored URL would no longer be found. The cost grows with
            // the number of photos in the library.
            if (photos::assetURLFor(album + "/" + photo.name, photo.kind) == url) {
                return std::make_shared<Asset>(photo.path, url);
            }
        }
    }
    return nullptr;
}

}  // namespace platform
