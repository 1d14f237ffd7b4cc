#include "Platform/Graphics/ImageEncoding.h"

#include <png.h>

namespace platform {

std::optional<Data> pngRepresentation(const Image& image) {
    if (image.isEmpty()) {
        return std::nullopt;
    }
    png_image info{};
    info.version = PNG_IMAGE_VERSION;
    info.width = static_cast<png_uint_32>(image.pixelWidth());
    info.height = static_cast<png_uint_32>(image.pixelHeight());
    info.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&info, nullptr, &size, 0, image.rgba().data(), 0, nullptr) == 0 ||
        size == 0) {
        return std::nullopt;
    }
    Data bytes(size);
    if (png_image_write_to_memory(&info, bytes.data(), &size, 0, image.rgba().data(), 0, nullptr) == 0) {
        return std::nullopt;
    }
    bytes.resize(size);
    return bytes;
}

}  // namespace platform
