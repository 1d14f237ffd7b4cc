/*
 * Picks the decoder by the kind of bytes and makes pictures of a requested size from the result.
 * Thumbnails go through the decoder first, with their side as the minimum size, and then through
 * the box filter, which does the exact reduction. Bad input or sizes come back as nothing.
 */
#include "Platform/Graphics/ImageDecoding.h"

#include <algorithm>

#include "Platform/Graphics/BoxFilter.h"
#include "Platform/Graphics/JpegDecoding.h"
#include "Platform/Graphics/PngDecoding.h"

namespace platform {

int exifOrientation(const Data& bytes) {
    const auto header = readJpegHeader(bytes);
    return header ? header->orientation : 1;
}

std::optional<PixelSize> imagePixelSize(const Data& bytes) {
    if (isPngData(bytes)) return readPngSize(bytes);
    const auto header = readJpegHeader(bytes);
    // Widened to 64 bits before multiplying, since 65535 x 65535 would overflow an int and could
    // slip under the cap.
    if (!header || header->width <= 0 || header->height <= 0 ||
        static_cast<std::uint64_t>(header->width) * static_cast<std::uint64_t>(header->height) >
            Image::kMaxPixels) {
        return std::nullopt;
    }
    return jpegUprightSize(*header, 1);
}

std::shared_ptr<Image> decodeImage(const Data& bytes, int minWidth, int minHeight, double scale) {
    if (isJpegData(bytes)) return decodeJpeg(bytes, minWidth, minHeight, scale);
    return Image::imageWithData(bytes, scale);
}

std::shared_ptr<Image> squareThumbnail(const Data& bytes, int side) {
    if (side < 1) return nullptr;
    auto image = decodeImage(bytes, side, side);
    if (!image || image->isEmpty()) return nullptr;
    // A 400 x 301 image gives crop 301, left 49 (99 / 2 rounded down) and top 0.
    const int crop = std::min(image->pixelWidth(), image->pixelHeight());
    const auto left = static_cast<std::size_t>((image->pixelWidth() - crop) / 2);
    const auto top = static_cast<std::size_t>((image->pixelHeight() - crop) / 2);
    const std::size_t stride = static_cast<std::size_t>(image->pixelWidth()) * 4;
    // The pointer starts at the crop's first pixel while the stride stays that of the full image,
    // so the filter steps over the columns outside the square without a copy.
    auto pixels = boxResample(image->rgba().data() + top * stride + left * 4, stride, crop, crop, side, side);
    return std::make_shared<Image>(side, side, image->scale(), std::move(pixels));
}

std::shared_ptr<Image> resizedImage(const Image& image, int width, int height) {
    if (image.isEmpty() || width < 1 || height < 1) return nullptr;
    auto pixels = boxResample(image.rgba().data(), static_cast<std::size_t>(image.pixelWidth()) * 4,
                              image.pixelWidth(), image.pixelHeight(), width, height);
    return std::make_shared<Image>(width, height, image.scale(), std::move(pixels));
}

}  // namespace platform
