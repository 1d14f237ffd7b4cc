// PNG pictures written by the screen layer and the runner's shots: both
// compressions give back exactly the pixels they were given, and the screen
// layer's trip through a drawing surface keeps what premultiplied pixels can
// hold.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "Platform/Graphics/PngDecoding.h"
#include "Platform/UI/Render/DrawContext.h"

namespace photo_png_writing_test {

using platform::Image;

// Every alpha from 0 to 255 against every channel value, with noise, so
// that neither compression finds it trivial and the premultiplied trip
// meets every rounding.
Image everyAlpha(int width, int height) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    unsigned noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            auto* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x)) *
                            4];
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y * 7 + x);
            p[2] = static_cast<std::uint8_t>(noise >> 16);
            p[3] = static_cast<std::uint8_t>(y % 2 ? 255 : (x + y) % 256);
        }
    }
    return Image(width, height, 2.0, std::move(rgba));
}

TEST(PngRepresentationTest, BothCompressionsGiveBackTheSamePixels) {
    const Image image = everyAlpha(300, 211);
    const auto smallest = platform::pngRepresentation(image, platform::PngCompression::Smallest);
    const auto fastest = platform::pngRepresentation(image, platform::PngCompression::Fastest);
    ASSERT_TRUE(smallest);
    ASSERT_TRUE(fastest);
    EXPECT_NE(*smallest, *fastest) << "the two compressions are not the same settings";
    for (const auto* bytes : {&*smallest, &*fastest}) {
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgba;
        ASSERT_TRUE(platform::decodePng(*bytes, width, height, rgba));
        EXPECT_EQ(width, 300);
        EXPECT_EQ(height, 211);
        EXPECT_TRUE(rgba == image.rgba()) << "the pixels differ after " << bytes->size() << " bytes";
    }
    // A picture of one pixel, and one that compresses to almost nothing.
    const Image one(1, 1, 1.0, {1, 2, 3, 4});
    const Image flat(640, 960, 2.0, std::vector<std::uint8_t>(640 * 960 * 4, 255));
    for (const auto* small : {&one, &flat}) {
        const auto bytes = platform::pngRepresentation(*small, platform::PngCompression::Fastest);
        ASSERT_TRUE(bytes);
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgba;
        ASSERT_TRUE(platform::decodePng(*bytes, width, height, rgba));
        EXPECT_TRUE(rgba == small->rgba());
    }
    EXPECT_FALSE(platform::pngRepresentation(Image(0, 0, 1.0, {})));
}

TEST(SurfaceConversionTest, APictureThroughADrawingSurfaceKeepsWhatPremultipliedPixelsHold) {
    const Image image = everyAlpha(256, 64);
    cairo_surface_t* surface = platform::surfaceFromImage(image);
    const auto back = platform::imageFromSurface(surface, image.scale());
    cairo_surface_destroy(surface);
    ASSERT_EQ(back->pixelWidth(), 256);
    ASSERT_EQ(back->pixelHeight(), 64);
    EXPECT_EQ(back->scale(), 2.0);
    const auto& in = image.rgba();
    const auto& out = back->rgba();
    ASSERT_EQ(out.size(), in.size());
    int exactOpaque = 0, opaque = 0;
    for (std::size_t i = 0; i < in.size(); i += 4) {
        const int a = in[i + 3];
        ASSERT_EQ(out[i + 3], a) << "pixel " << i / 4;
        for (std::size_t c = 0; c < 3; ++c) {
            if (a == 0) {
                ASSERT_EQ(out[i + c], 0) << "a clear pixel has no colour, pixel " << i / 4;
            } else {
                // Premultiplied, a channel keeps about a alpha's worth of
                // steps: the error is at most half of 255/a, rounded up.
                const int tolerance = (255 + a - 1) / a / 2 + 1;
                ASSERT_LE(std::abs(out[i + c] - in[i + c]), tolerance)
                    << "pixel " << i / 4 << " channel " << c << " alpha " << a;
            }
        }
        if (a == 255) {
            ++opaque;
            exactOpaque += out[i] == in[i] && out[i + 1] == in[i + 1] && out[i + 2] == in[i + 2];
        }
    }
    EXPECT_EQ(exactOpaque, opaque) << "opaque pixels come back exactly";
}

}  // namespace photo_png_writing_test
