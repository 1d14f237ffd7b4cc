#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"

// The file-system side of the photo library: which entries count as albums
// and photos, how they are named and addressed, and bounded reading. Shared
// by the library's classes; not an interface for the rest of the system.
namespace platform::photos {

enum class PhotoKind { Jpeg, Png };

// A photo file larger than this is refused rather than read: a folder of
// outside files must not make us allocate without bound.
inline constexpr std::size_t kMaxPhotoBytes = 256u * 1024 * 1024;

// The kind the first bytes announce; nothing for anything else.
std::optional<PhotoKind> photoKindOfBytes(const Data& bytes);

// Whether a folder entry of this name is listed at all: hidden names (a
// leading '.') and empty ones are not.
bool isListedName(std::string_view name);

// Whether the path is a folder itself, not a link to one.
bool isRealFolder(const std::filesystem::path& path);

// A stable identifier of a path below Photos/: the first 16 bytes of its
// SHA-256, as upper-case hex in the 8-4-4-4-12 shape of a UUID.
std::string pathIdentifier(std::string_view relativePath);

// "assets-library://asset/asset.JPG?id=<identifier>&ext=JPG" (PNG alike).
std::string assetURLFor(std::string_view relativePath, PhotoKind kind);

struct PhotoFile {
    std::filesystem::path path;
    std::string name;
    PhotoKind kind = PhotoKind::Jpeg;
    std::int64_t modifiedNanoseconds = 0;
};

// The photos of one folder, oldest first (modification time, then name):
// regular files, not links and not hidden, whose content starts like a JPEG
// or a PNG. Empty when the folder cannot be read.
std::vector<PhotoFile> photosInFolder(const std::filesystem::path& folder);

// The names of the real, listed folders directly in `photos`, in byte order;
// nothing when `photos` is there but cannot be listed (not a folder,
// unreadable). A missing `photos` is an empty list.
std::optional<std::vector<std::string>> albumFolderNames(const std::filesystem::path& photos);

// The bytes of a file, refusing anything above kMaxPhotoBytes; with
// `prefixBytes`, only that many at most. Files of the library are opened
// without following a link (`followLinks` false); a file a person names may
// be a link.
std::optional<Data> readPhotoBytes(const std::filesystem::path& file, bool followLinks,
                                   std::optional<std::size_t> prefixBytes = std::nullopt);

// Sets the file's modification time to the later of now and 1 ns after the
// newest other file of its folder, so that a photo the library just wrote
// sorts after every one already there, even within one tick of the clock.
std::optional<Error> stampAsNewestInFolder(const std::filesystem::path& file);

}  // namespace platform::photos
