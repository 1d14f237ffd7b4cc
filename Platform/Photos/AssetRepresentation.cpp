#include "Platform/Photos/AssetsLibrary.h"
#include "Platform/Photos/PhotoFiles.h"

namespace platform {

namespace {
// Enough for the header of nearly every photo (a JPEG's EXIF block comes
// before its frame header and is at most 64 KiB); a larger header costs a
// read of the whole file.
constexpr std::size_t kHeaderReadBytes = 256 * 1024;
}  // namespace

std::shared_ptr<Image> AssetRepresentation::fullResolutionImage() const {
    const auto bytes = photos::readPhotoBytes(file_, false);
    return bytes ? decodeImage(*bytes) : nullptr;
}

std::optional<PixelSize> AssetRepresentation::dimensions() const {
    const auto head = photos::readPhotoBytes(file_, false, kHeaderReadBytes);
    if (!head) return std::nullopt;
    if (auto size = imagePixelSize(*head)) return size;
    if (head->size() < kHeaderReadBytes) return std::nullopt;
    const auto whole = photos::readPhotoBytes(file_, false);
    return whole ? imagePixelSize(*whole) : std::nullopt;
}

std::shared_ptr<Image> AssetRepresentation::imageCovering(int minWidth, int minHeight) const {
    const auto bytes = photos::readPhotoBytes(file_, false);
    return bytes ? decodeImage(*bytes, minWidth, minHeight) : nullptr;
}

std::optional<Data> AssetRepresentation::data() const {
    return photos::readPhotoBytes(file_, false);
}

}  // namespace platform
