#include "Platform/Graphics/PixelOrientation.h"

#include <algorithm>
#include <cstring>

#include "Platform/Graphics/ImageDecoding.h"

namespace platform {
namespace {

// A pixel moves as one 32-bit word; memcpy keeps that free of aliasing
// questions and compiles to a plain load or store.
std::uint32_t loadPixel(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void storePixel(std::uint8_t* p, std::uint32_t v) {
    std::memcpy(p, &v, 4);
}

void swapPixels(std::uint8_t* a, std::uint8_t* b) {
    const auto va = loadPixel(a);
    storePixel(a, loadPixel(b));
    storePixel(b, va);
}

void mirrorRows(std::vector<std::uint8_t>& rgba, std::size_t width, std::size_t height) {
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t* row = rgba.data() + y * width * 4;
        for (std::size_t x = 0; x < width / 2; ++x) swapPixels(row + x * 4, row + (width - 1 - x) * 4);
    }
}

void flipRows(std::vector<std::uint8_t>& rgba, std::size_t width, std::size_t height) {
    const std::size_t stride = width * 4;
    for (std::size_t y = 0; y < height / 2; ++y) {
        std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(y * stride),
                         rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * stride),
                         rgba.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * stride));
    }
}

void reversePixels(std::vector<std::uint8_t>& rgba, std::size_t count) {
    for (std::size_t i = 0; i < count / 2; ++i) swapPixels(&rgba[i * 4], &rgba[(count - 1 - i) * 4]);
}

// Orientations 5 to 8: the stored rows become columns. The source is walked
// in tiles so that the scattered writes stay within a few cache lines.
std::vector<std::uint8_t> transposed(const std::vector<std::uint8_t>& rgba, std::size_t width,
                                     std::size_t height, int orientation) {
    constexpr std::size_t kTile = 32;
    std::vector<std::uint8_t> out(rgba.size());
    const std::size_t outWidth = height;
    // The stored row becomes an upright column, counted from the right for 6
    // and 7; the stored column an upright row, counted from the bottom for 7
    // and 8.
    const bool columnsFromRight = orientation == 6 || orientation == 7;
    const bool rowsFromBottom = orientation == 7 || orientation == 8;
    for (std::size_t ty = 0; ty < height; ty += kTile) {
        for (std::size_t tx = 0; tx < width; tx += kTile) {
            const std::size_t yEnd = std::min(ty + kTile, height);
            const std::size_t xEnd = std::min(tx + kTile, width);
            for (std::size_t sy = ty; sy < yEnd; ++sy) {
                const std::size_t ox = columnsFromRight ? height - 1 - sy : sy;
                const std::uint8_t* source = rgba.data() + sy * width * 4;
                for (std::size_t sx = tx; sx < xEnd; ++sx) {
                    const std::size_t oy = rowsFromBottom ? width - 1 - sx : sx;
                    storePixel(out.data() + (oy * outWidth + ox) * 4, loadPixel(source + sx * 4));
                }
            }
        }
    }
    return out;
}

}  // namespace

std::vector<std::uint8_t> orientPixels(std::vector<std::uint8_t> rgba, int& width, int& height,
                                       int orientation) {
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    if (rgba.size() != w * h * 4) return rgba;
    switch (orientation) {
        case 2:
            mirrorRows(rgba, w, h);
            return rgba;
        case 3:
            reversePixels(rgba, w * h);
            return rgba;
        case 4:
            flipRows(rgba, w, h);
            return rgba;
        case 5:
        case 6:
        case 7:
        case 8:
            std::swap(width, height);
            return transposed(rgba, w, h, orientation);
        default:
            return rgba;
    }
}

std::shared_ptr<Image> orientedImage(const Image& image, int orientation) {
    int width = image.pixelWidth();
    int height = image.pixelHeight();
    // Turning by a quarter makes a new buffer anyway: no copy before it.
    if (orientation >= 5 && orientation <= 8 && !image.isEmpty()) {
        auto pixels = transposed(image.rgba(), static_cast<std::size_t>(width),
                                 static_cast<std::size_t>(height), orientation);
        return std::make_shared<Image>(height, width, image.scale(), std::move(pixels));
    }
    auto pixels = orientPixels(image.rgba(), width, height, orientation);
    return std::make_shared<Image>(width, height, image.scale(), std::move(pixels));
}

}  // namespace platform
