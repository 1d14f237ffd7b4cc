#include <string_view>

#include "Platform/Graphics/ImageDecoding.h"
#include "Platform/Photos/AssetsLibrary.h"
#include "Platform/Photos/PhotoFiles.h"

namespace platform {

namespace {
// The thumbnail stands for a screen of twice the points' density, whatever
// the device's own scale: its side in points is what the grids lay out.
constexpr double kThumbnailScale = 2.0;
}  // namespace

Asset::Asset(std::filesystem::path file, std::string url) : file_(std::move(file)), url_(std::move(url)) {}

std::vector<std::pair<std::string, std::string>> Asset::urls() const {
    const bool png = std::string_view(url_).ends_with("&ext=PNG");
    return {{png ? "public.png" : "public.jpeg", url_}};
}

std::shared_ptr<const Image> Asset::thumbnail() const {
    {
        std::lock_guard lock(thumbnailLock_);
        if (thumbnailTried_) return thumbnail_;
    }
    // Decoded outside the lock so that a slow photo does not hold up other
    // readers; of two threads decoding at once, the first to finish sets it.
    std::shared_ptr<const Image> made;
    if (const auto bytes = photos::readPhotoBytes(file_, false)) {
        if (const auto square = squareThumbnail(*bytes, kAssetThumbnailPixels)) {
            made = square->imageWithScale(kThumbnailScale);
        }
    }
    std::lock_guard lock(thumbnailLock_);
    if (!thumbnailTried_) {
        thumbnailTried_ = true;
        thumbnail_ = std::move(made);
    }
    return thumbnail_;
}

AssetRepresentation Asset::defaultRepresentation() const {
    return AssetRepresentation(file_);
}

}  // namespace platform
