#include "Platform/Graphics/ImageDecoding.h"

#include "Platform/Graphics/ImageEncoding.h"

namespace platform {

// Placeholder bodies; the decoding work replaces them.

int exifOrientation(const Data&) {
    return 1;
}

std::shared_ptr<Image> orientedImage(const Image& image, int) {
    return std::make_shared<Image>(image.pixelWidth(), image.pixelHeight(), image.scale(), image.rgba());
}

std::optional<PixelSize> imagePixelSize(const Data& bytes) {
    auto image = Image::imageWithData(bytes);
    if (!image) return std::nullopt;
    return PixelSize{image->pixelWidth(), image->pixelHeight()};
}

std::shared_ptr<Image> decodeImage(const Data& bytes, int, int, double scale) {
    return Image::imageWithData(bytes, scale);
}

std::shared_ptr<Image> resizedImage(const Image& image, int width, int height) {
    if (image.isEmpty() || width < 1 || height < 1) return nullptr;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int sx = x * image.pixelWidth() / width;
            const int sy = y * image.pixelHeight() / height;
            for (int c = 0; c < 4; ++c)
                out[(static_cast<std::size_t>(y) * width + x) * 4 + c] =
                    image.rgba()[(static_cast<std::size_t>(sy) * image.pixelWidth() + sx) * 4 + c];
        }
    }
    return std::make_shared<Image>(width, height, image.scale(), std::move(out));
}

std::shared_ptr<Image> squareThumbnail(const Data& bytes, int side) {
    auto image = decodeImage(bytes);
    if (!image || side < 1) return nullptr;
    return resizedImage(*image, side, side);
}

std::optional<Data> jpegRepresentation(const Image& image, double) {
    return pngRepresentation(image);
}

}  // namespace platform
