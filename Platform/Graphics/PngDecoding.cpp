/*
 * Recognises PNG data, reads its size and decodes it through libpng's simplified API. Both readers
 * parse the header into a png_image and test its pixel count against the cap; only the decoder
 * then goes on to allocate and fill a buffer. A png_image whose reading has begun holds libpng
 * memory, so each early way out after that has to free it.
 */
#include "Platform/Graphics/PngDecoding.h"

#include <png.h>

#include <new>

#include "Platform/Graphics/Image.h"

namespace platform {
namespace {

// The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the cap.
bool pngWithinCap(const png_image& image) {
    return image.width > 0 && image.height > 0 &&
           static_cast<std::uint64_t>(image.width) * image.height <= Image::kMaxPixels;
}

}  // namespace

bool isPngData(const Data& bytes) {
    return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

std::optional<PixelSize> readPngSize(const Data& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!isPngData(bytes) || png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
        return std::nullopt;
    }
    std::optional<PixelSize> size;
    if (pngWithinCap(image)) size = PixelSize{static_cast<int>(image.width), static_cast<int>(image.height)};
    png_image_free(&image);
    return size;
}

bool decodePng(const Data& bytes, int& width, int& height, std::vector<std::uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
        return false;
    }
    if (!pngWithinCap(image)) {
        png_image_free(&image);
        return false;
    }
    // The format must be set before PNG_IMAGE_SIZE, which depends on it: 4 bytes a pixel here, so
    // 10 x 10 needs 400.
    image.format = PNG_FORMAT_RGBA;
    try {
        rgba.resize(PNG_IMAGE_SIZE(image));
    } catch (const std::bad_alloc&) {
        png_image_free(&image);
        return false;
    }
    if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}

}  // namespace platform
