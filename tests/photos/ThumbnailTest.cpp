// Square thumbnails of photos and the area-averaging resize under them.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/ImageDecoding.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "tests/photos/PhotoFixtures.h"

namespace photo_thumbnail_test {

using lumora::test::photos::ByteOrder;
using lumora::test::photos::colourNear;
using lumora::test::photos::describe;
using lumora::test::photos::encodeJpeg;
using lumora::test::photos::exifOrientationBlock;
using lumora::test::photos::filled;
using lumora::test::photos::pixelAt;
using lumora::test::photos::quadrants;
using platform::Color;
using platform::Data;
using platform::Image;

constexpr Color kRed{220, 30, 30, 255};
constexpr Color kGreen{30, 200, 40, 255};
constexpr Color kBlue{30, 40, 210, 255};

// Three squares side by side (or one above the other).
std::shared_ptr<Image> threeSquares(int side, bool across) {
    const Color colours[] = {kRed, kGreen, kBlue};
    const int width = across ? side * 3 : side;
    const int height = across ? side : side * 3;
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto& c = colours[(across ? x : y) / side];
            rgba.insert(rgba.end(), {c.red, c.green, c.blue, c.alpha});
        }
    }
    return std::make_shared<Image>(width, height, 1.0, std::move(rgba));
}

bool allPixels(const Image& image, Color colour, int tolerance) {
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            if (!colourNear(pixelAt(image, x, y), colour, tolerance)) {
                ADD_FAILURE() << "at " << x << "," << y << ": " << describe(pixelAt(image, x, y));
                return false;
            }
        }
    }
    return true;
}

TEST(SquareThumbnailTest, IsTheCentreSquareAtTheSideAsked) {
    struct Case {
        const char* name;
        Data bytes;
    };
    const std::vector<Case> cases = {
        {"landscape PNG", *platform::pngRepresentation(*threeSquares(48, true))},
        {"portrait PNG", *platform::pngRepresentation(*threeSquares(48, false))},
        {"landscape JPEG", encodeJpeg(*threeSquares(64, true))},
        {"portrait JPEG", encodeJpeg(*threeSquares(64, false))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Smaller than the picture at every DCT scale, a size that divides
        // nothing, the picture's own size, and larger than it.
        for (const int side : {1, 5, 17, 48, 100}) {
            SCOPED_TRACE("side " + std::to_string(side));
            const auto thumbnail = platform::squareThumbnail(c.bytes, side);
            ASSERT_TRUE(thumbnail);
            EXPECT_EQ(thumbnail->pixelWidth(), side);
            EXPECT_EQ(thumbnail->pixelHeight(), side);
            // The centre square is the green one; JPEG's chroma blurs its
            // edges at a side close to the picture's.
            const int inset = side / 8;
            for (int y = inset; y < side - inset; ++y) {
                for (int x = inset; x < side - inset; ++x) {
                    ASSERT_TRUE(colourNear(pixelAt(*thumbnail, x, y), kGreen, 16))
                        << "at " << x << "," << y << ": " << describe(pixelAt(*thumbnail, x, y));
                }
            }
        }
    }
    EXPECT_EQ(platform::squareThumbnail(*platform::pngRepresentation(*threeSquares(8, true)), 0), nullptr);
}

// Stored landscape with its top half blue and bottom half red, tagged 6:
// upright it is a portrait whose left half is red (the stored bottom row
// becomes the left column). Ignoring the tag would show blue over red;
// turning the wrong way would put the blue on the left.
TEST(SquareThumbnailTest, IsUprightForAPhotoTurnedAQuarter) {
    const auto stored = quadrants(256, 128, {kBlue, kBlue, kRed, kRed});
    const auto bytes = encodeJpeg(*stored, 100, {exifOrientationBlock(6, ByteOrder::Motorola)});
    for (const int side : {16, 40, 128}) {
        SCOPED_TRACE("side " + std::to_string(side));
        const auto thumbnail = platform::squareThumbnail(bytes, side);
        ASSERT_TRUE(thumbnail);
        ASSERT_EQ(thumbnail->pixelWidth(), side);
        ASSERT_EQ(thumbnail->pixelHeight(), side);
        for (const int y : {0, side / 2, side - 1}) {
            EXPECT_TRUE(colourNear(pixelAt(*thumbnail, 1, y), kRed, 16))
                << describe(pixelAt(*thumbnail, 1, y));
            EXPECT_TRUE(colourNear(pixelAt(*thumbnail, side - 2, y), kBlue, 16))
                << describe(pixelAt(*thumbnail, side - 2, y));
        }
    }
}

// A one-pixel checkerboard averages to grey at any reduction; picking one
// source pixel per output pixel would give black and white.
TEST(ResizedImageTest, ReducesByAveragingTheAreaCovered) {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 60; ++x) {
            const std::uint8_t v = (x + y) % 2 == 0 ? 255 : 0;
            rgba.insert(rgba.end(), {v, v, v, 255});
        }
    }
    const Image board(60, 60, 1.0, rgba);
    struct Case {
        int side;
        int tolerance;
    };
    // An even reduction covers whole pairs; 60 -> 23 covers 2.6 pixels a
    // side, so an output pixel is between 40% and 60% white.
    for (const auto& c : {Case{30, 1}, Case{15, 1}, Case{23, 26}, Case{7, 8}}) {
        SCOPED_TRACE("side " + std::to_string(c.side));
        const auto reduced = platform::resizedImage(board, c.side, c.side);
        ASSERT_TRUE(reduced);
        EXPECT_TRUE(allPixels(*reduced, Color{128, 128, 128, 255}, c.tolerance));
    }
}

// The weights of every output pixel add up to exactly one.
TEST(ResizedImageTest, AFlatColourStaysExactlyThatColour) {
    const Color colour{37, 142, 201, 255};
    const auto flat = filled(100, 60, colour);
    for (const auto& [w, h] : {std::pair{7, 3}, {33, 59}, {99, 60}, {100, 60}, {161, 97}, {1, 1}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const auto resized = platform::resizedImage(*flat, w, h);
        ASSERT_TRUE(resized);
        EXPECT_EQ(resized->pixelWidth(), w);
        EXPECT_EQ(resized->pixelHeight(), h);
        EXPECT_TRUE(allPixels(*resized, colour, 0));
    }
    EXPECT_EQ(platform::resizedImage(*flat, 0, 5), nullptr);
    EXPECT_EQ(platform::resizedImage(*Image::emptyImage(), 5, 5), nullptr);
}

// Transparent black beside opaque red: the pixel that straddles both is
// half transparent and still fully red, not darkened by the black.
TEST(ResizedImageTest, TransparentPixelsLendNoColour) {
    const auto half = quadrants(4, 2, {kRed, Color{0, 0, 0, 0}, kRed, Color{0, 0, 0, 0}});
    const auto reduced = platform::resizedImage(*half, 1, 1);
    ASSERT_TRUE(reduced);
    EXPECT_TRUE(colourNear(pixelAt(*reduced, 0, 0), Color{kRed.red, kRed.green, kRed.blue, 128}, 1))
        << describe(pixelAt(*reduced, 0, 0));
    const auto clear = platform::resizedImage(*filled(4, 4, Color{50, 60, 70, 0}), 2, 2);
    ASSERT_TRUE(clear);
    EXPECT_EQ(pixelAt(*clear, 1, 1).alpha, 0);
}

}  // namespace photo_thumbnail_test
