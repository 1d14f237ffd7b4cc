#pragma once

#include <any>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/ImageDecoding.h"

namespace platform {

// The device's photo library, kept in folders under the data root:
//
//   <data root>/Photos/<album>/<photo>  an album per folder (type Album)
//   <data root>/Photos/Camera Roll/     the saved-photos group (type
//                                       SavedPhotos), where the camera's
//                                       pictures go; always listed first
//
// Other albums follow by name. A photo is a regular file (JPEG or PNG, by
// content); hidden files and anything else are left out. No link is
// followed, nor written through: Photos/, an album and a photo are each the
// real thing or not part of the library. Assets are listed
// oldest first (modification time, then name). A group's persistent
// identifier is a stable hash of its folder's path under Photos/, an asset's
// address one of its file's path there, so both survive restarts.
//
// Photos are outside input: decoding is bounded by Image's pixel cap and a
// damaged file gives no picture (thumbnail and full image answer nothing)
// rather than failing the listing.
//
// Threads: group and asset objects are snapshots taken when listed and may
// be read on any thread; a group's asset enumeration and an asset's pictures
// read the file system on the calling thread. The library's callbacks and
// its change notice run on the main thread.

enum AssetsGroupType : std::uint32_t {
    AssetsGroupLibrary = 1u << 0,
    AssetsGroupAlbum = 1u << 1,
    AssetsGroupEvent = 1u << 2,
    AssetsGroupFaces = 1u << 3,
    AssetsGroupSavedPhotos = 1u << 4,
    AssetsGroupAll = 0xFFFFFFFFu,
};

// Posted on the main thread through NotificationCenter::defaultCenter()
// whenever the library writes (a saved picture, an added photo). Its object
// is an AssetsLibraryChange, or empty when the change carries no details.
inline constexpr const char* kAssetsLibraryChangedNotification = "ALAssetsLibraryChangedNotification";
struct AssetsLibraryChange {
    std::vector<std::string> updatedAssetURLs;
};

// Name of the saved-photos group's folder, and its shown name.
inline constexpr const char* kSavedPhotosFolder = "Camera Roll";

// The upright side of the square thumbnail, in pixels.
inline constexpr int kAssetThumbnailPixels = 240;

class AssetRepresentation;

class Asset {
public:
    Asset(std::filesystem::path file, std::string url);
    // "assets-library://asset/asset.JPG?id=<hash>&ext=JPG" (PNG for a PNG).
    const std::string& url() const { return url_; }
    // Representation type to address, in the order the device lists them:
    // the first entry's value is the asset's address.
    std::vector<std::pair<std::string, std::string>> urls() const;
    const std::filesystem::path& filePath() const { return file_; }
    // The square thumbnail (kAssetThumbnailPixels, upright, scale 2);
    // decoded on the first call and kept. Nothing when the photo cannot be
    // read or decoded. Any thread.
    std::shared_ptr<const Image> thumbnail() const;
    AssetRepresentation defaultRepresentation() const;

private:
    std::filesystem::path file_;
    std::string url_;
    mutable std::mutex thumbnailLock_;
    mutable bool thumbnailTried_ = false;
    mutable std::shared_ptr<const Image> thumbnail_;
};

// The photo's file as stored.
class AssetRepresentation {
public:
    explicit AssetRepresentation(std::filesystem::path file) : file_(std::move(file)) {}
    // The whole photo decoded, upright (so orientation() is always 0, "up");
    // nothing when it cannot be read or decoded. Decoded anew on each call.
    std::shared_ptr<Image> fullResolutionImage() const;
    int orientation() const { return 0; }
    // The upright size in pixels, from the file's header; nothing as above.
    std::optional<PixelSize> dimensions() const;
    // Decoded at about the size it will be shown (decodeImage).
    std::shared_ptr<Image> imageCovering(int minWidth, int minHeight) const;
    // The file's bytes; nothing when it cannot be read.
    std::optional<Data> data() const;
    std::string filename() const { return file_.filename().string(); }

private:
    std::filesystem::path file_;
};

class AssetsGroup {
public:
    AssetsGroup(std::filesystem::path folder, std::uint32_t type, std::string name, std::string persistentID,
                int numberOfAssets);
    std::uint32_t type() const { return type_; }
    const std::string& name() const { return name_; }
    const std::string& persistentID() const { return persistentID_; }
    // Counted when the group was listed.
    int numberOfAssets() const { return count_; }
    const std::filesystem::path& folder() const { return folder_; }
    // The group's assets now, oldest first, synchronously on the calling
    // thread: one call per asset with its index, then one with nothing and
    // -1; setting *stop ends it (without the final call).
    void enumerateAssets(
        const std::function<void(const std::shared_ptr<Asset>&, int index, bool* stop)>& block) const;

private:
    std::filesystem::path folder_;
    std::uint32_t type_;
    std::string name_;
    std::string persistentID_;
    int count_;
};

class AssetsLibrary {
public:
    // <data root>/Photos.
    static std::filesystem::path photosFolder();

    // The groups of the given types, on the main thread after this call has
    // returned: one call per group, then one with nothing (unless *stop was
    // set). `failure` instead when the library cannot be read (Photos/ is
    // there but no folder, a link to one included, or unreadable); no
    // Photos/ folder is an empty library.
    void enumerateGroupsWithTypes(std::uint32_t types,
                                  std::function<void(const std::shared_ptr<AssetsGroup>&, bool* stop)> block,
                                  std::function<void(const std::string& error)> failure);
    // The asset of that address, now; nothing when it is gone.
    std::shared_ptr<Asset> assetForURL(const std::string& url) const;

    // Saves a picture into the saved-photos group as a new JPEG of quality
    // 0.9. On the main thread after this call: `completion` with the new
    // asset's address (or an error text), then, on success, the change
    // notice naming that address.
    static void writeImageToSavedPhotosAlbum(
        std::shared_ptr<const Image> image,
        std::function<void(std::optional<std::string> assetURL, std::optional<std::string> error)>
            completion);

    // Copies a photo into an album (the saved-photos group when `album` is
    // empty), making the album's folder when missing, and posts the change
    // notice on the main thread. Only a regular file that decodes as an
    // image is taken; the source is only read. The stored name is the
    // source's file name reduced to safe characters, made unique in the
    // folder. An album name must be one plain folder name. A symbolic link
    // is read through unless `followLink` is false, when it is refused as a
    // folder is. Answers the new asset's address, or the reason for
    // refusing.
    static std::pair<std::optional<std::string>, std::string> addPhotoFile(
        const std::filesystem::path& source, const std::string& album, bool followLink = true);
};

}  // namespace platform
