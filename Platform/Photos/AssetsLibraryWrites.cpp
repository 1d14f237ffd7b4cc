// The library's writes: a saved picture and an added photo file.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "Platform/Photos/AssetsLibrary.h"
#include "Platform/Photos/PhotoFiles.h"
#include "Platform/Photos/PhotoNames.h"
#include "Platform/Runtime/MainThread.h"

namespace platform {

namespace {

using PhotoWriteResult = std::pair<std::optional<std::string>, std::string>;

// Names tried before a write gives up ("name 2.jpg" up to "name 9999.jpg").
constexpr int kMaxPhotoNameAttempts = 10000;
constexpr double kSavedPictureQuality = 0.9;

void postLibraryChange(const std::string& url) {
    NotificationCenter::defaultCenter().postNotificationName(kAssetsLibraryChangedNotification,
                                                             AssetsLibraryChange{{url}});
}

// Makes Photos/<album> (0700) when missing. A reason when it, or Photos/,
// is anything but a real folder: the library never writes through a link.
std::optional<std::string> prepareAlbumFolder(const std::filesystem::path& folder) {
    if (auto error = FileManagerPaths::createPrivateDirectory(folder)) return error->description;
    if (!photos::isRealFolder(folder.parent_path()) || !photos::isRealFolder(folder)) {
        return "Not a folder of the photo library: " + folder.string();
    }
    return std::nullopt;
}

// Any other trouble with the name is left for the write to report.
bool pathIsTaken(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Writes the bytes as a new file of the album's folder under the first
// free name of nameFor(first), nameFor(first + 1), ...; never replaces a
// file, even one that appears meanwhile. Answers the new asset's address.
template <typename NameFor>
PhotoWriteResult writeNewPhoto(const std::string& album, const Data& bytes, NameFor&& nameFor, int first) {
    const auto kind = photos::photoKindOfBytes(bytes);
    if (!kind) return {std::nullopt, "Not a JPEG or PNG photo."};
    const std::filesystem::path folder = AssetsLibrary::photosFolder() / album;
    if (auto reason = prepareAlbumFolder(folder)) return {std::nullopt, *reason};
    for (int attempt = first; attempt < first + kMaxPhotoNameAttempts; ++attempt) {
        const std::string name = nameFor(attempt);
        const std::filesystem::path target = folder / name;
        if (pathIsTaken(target)) continue;
        if (auto error = AtomicFile::create(target, viewOfData(bytes), 0600)) {
            if (error->code == EEXIST) continue;
            return {std::nullopt, error->description};
        }
        // The photo is in place either way; a time that could not be set
        // only leaves it sorted by the time of its write.
        (void)photos::stampAsNewestInFolder(target);
        return {photos::assetURLFor(album + "/" + name, *kind), ""};
    }
    return {std::nullopt, "No free name for the photo in " + folder.string()};
}

int nextSavedPictureNumber(const std::filesystem::path& folder) {
    int highest = 0;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    for (const std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
        highest = std::max(highest, photos::savedPictureNumber(it->path().filename().string()));
    }
    return highest + 1;
}

PhotoWriteResult saveEncodedPicture(const std::shared_ptr<const Image>& image) {
    if (!image || image->isEmpty()) return {std::nullopt, "There is no picture to save."};
    const auto bytes = jpegRepresentation(*image, kSavedPictureQuality);
    if (!bytes) return {std::nullopt, "The picture could not be encoded."};
    const std::filesystem::path folder = AssetsLibrary::photosFolder() / kSavedPhotosFolder;
    // Numbered after the highest number there, so that a deleted picture's
    // name (and so its address) is not given to another one.
    return writeNewPhoto(kSavedPhotosFolder, *bytes, photos::savedPictureName,
                         nextSavedPictureNumber(folder));
}

}  // namespace

void AssetsLibrary::writeImageToSavedPhotosAlbum(
    std::shared_ptr<const Image> image,
    std::function<void(std::optional<std::string> assetURL, std::optional<std::string> error)> completion) {
    auto [url, reason] = saveEncodedPicture(image);
    dispatchAsyncMain([completion = std::move(completion), url = std::move(url), reason = std::move(reason)] {
        if (!url) {
            if (completion) completion(std::nullopt, reason);
            return;
        }
        if (completion) completion(*url, std::nullopt);
        postLibraryChange(*url);
    });
}

std::pair<std::optional<std::string>, std::string> AssetsLibrary::addPhotoFile(
    const std::filesystem::path& source, const std::string& album, bool followLink) {
    // A link to a file is taken when the caller lets it, since a person may
    // name one; it is only ever read.
    std::error_code ec;
    const auto status =
        followLink ? std::filesystem::status(source, ec) : std::filesystem::symlink_status(source, ec);
    if (!std::filesystem::is_regular_file(status) || ec) {
        return {std::nullopt, "Not a file: " + source.string()};
    }
    if (!album.empty() && !photos::isPlainAlbumName(album)) {
        return {std::nullopt, "An album is named by one plain folder name, not \"" + album + "\"."};
    }
    // Not following a link here too: one put in place of the file after the
    // check above is refused all the same.
    const auto bytes = photos::readPhotoBytes(source, followLink);
    if (!bytes) return {std::nullopt, "Cannot read " + source.string() + " (or it is too large)."};
    if (!photos::photoKindOfBytes(*bytes) || !imagePixelSize(*bytes)) {
        return {std::nullopt, "Not a JPEG or PNG photo: " + source.string()};
    }
    const std::string stored = photos::storedPhotoName(source.filename().string());
    auto result = writeNewPhoto(
        album.empty() ? std::string(kSavedPhotosFolder) : album, *bytes,
        [&stored](int n) { return photos::numberedPhotoName(stored, n); }, 1);
    if (result.first) dispatchAsyncMain([url = *result.first] { postLibraryChange(url); });
    return result;
}

}  // namespace platform
