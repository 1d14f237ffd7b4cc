// The frosted-glass image effect on small known images.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Graphics/ImageEffects.h"
#include "Platform/Graphics/ImageEncoding.h"

namespace {

using platform::Color;
using platform::Image;
using platform::ImageEffects;

std::shared_ptr<Image> uniform(int w, int h, Color c, double scale = 1.0) {
    std::vector<std::uint8_t> px;
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), {c.red, c.green, c.blue, c.alpha});
    return std::make_shared<Image>(w, h, scale, px);
}

// Every pixel different, some of them half transparent.
std::shared_ptr<Image> patterned(int w, int h) {
    // The products wrap modulo 256: pixel 7 has red 7 * 37 = 259, stored as 3. As 37 is odd, red
    // alone does not repeat within 256 pixels. Every third pixel, from the first on, has alpha
    // 128.
    std::vector<std::uint8_t> px;
    for (int i = 0; i < w * h; ++i) {
        px.push_back(static_cast<std::uint8_t>(i * 37));
        px.push_back(static_cast<std::uint8_t>(i * 91 + 13));
        px.push_back(static_cast<std::uint8_t>(255 - i * 17));
        px.push_back(static_cast<std::uint8_t>(i % 3 == 0 ? 128 : 255));
    }
    return std::make_shared<Image>(w, h, 1.0, px);
}

Color pixel(const Image& image, int x, int y) {
    // Rows are stored one after another with four bytes a pixel, so (x, y) starts at (y * width +
    // x) * 4. Coordinates are not checked and must lie inside the image.
    const auto* p = &image.rgba()[(static_cast<std::size_t>(y) * image.pixelWidth() + x) * 4];
    return Color{p[0], p[1], p[2], p[3]};
}

// The bytes are promoted to int before the subtraction, so a difference below zero does not wrap.
bool near(std::uint8_t a, int b, int tolerance = 1) {
    return std::abs(a - b) <= tolerance;
}

// Each component within one step of rounding.
void expectColorNear(const Color& actual, const Color& expected) {
    EXPECT_TRUE(near(actual.red, expected.red) && near(actual.green, expected.green) &&
                near(actual.blue, expected.blue) && near(actual.alpha, expected.alpha))
        << int(actual.red) << " " << int(actual.green) << " " << int(actual.blue) << " " << int(actual.alpha);
}

TEST(ImageEffectsTest, NoRadiusNoSaturationNoTintGivesThePixelsBack) {
    struct Case {
        const char* name;
        double radius;
        std::optional<Color> tint;
        double saturation;
    };
    // Each row asks for an effect that comes to nothing by a different route. A tint with alpha 0
    // must count as no tint, although it has a colour, and a negative radius as no blur.
    const std::vector<Case> cases = {
        {"nothing asked", 0, std::nullopt, 1},
        {"radius too small to reach a neighbour", 0.1, std::nullopt, 1},
        {"fully transparent tint", 0, Color{118, 118, 118, 0}, 1},
        {"negative radius", -4, std::nullopt, 1},
    };
    auto source = patterned(7, 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = ImageEffects::applyBlur(*source, c.radius, c.tint, c.saturation);
        EXPECT_EQ(out->pixelWidth(), 7);
        EXPECT_EQ(out->pixelHeight(), 5);
        // The bytes must match exactly, half-transparent pixels included. Multiplying colour by
        // alpha in 8 bits and dividing again would lose low bits at alpha 128 and fail here.
        EXPECT_EQ(out->rgba(), source->rgba());
    }
}

TEST(ImageEffectsTest, UniformImageStaysUniformUpToTheEdges) {
    const Color grey{90, 140, 200, 255};
    // The largest radius reaches far beyond the 9 x 6 image. If places outside it counted as black
    // or transparent, the pixels near the border would darken or fade.
    for (double radius : {0.7, 1.9, 4.9, 30.0}) {
        SCOPED_TRACE(radius);
        auto out = ImageEffects::applyBlur(*uniform(9, 6, grey), radius, std::nullopt, 1);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 9; ++x) {
                SCOPED_TRACE(testing::Message() << x << "," << y);
                expectColorNear(pixel(*out, x, y), grey);
            }
        }
    }
}

TEST(ImageEffectsTest, BlurSpreadsALightPointOverItsNeighbours) {
    auto dark = uniform(21, 21, Color{0, 0, 0, 255});
    auto rgba = dark->rgba();
    // The point sits at (10, 10), the middle of 21 x 21, with ten pixels on every side for the
    // light to spread into. Only the colour channels are raised, as alpha is already 255.
    const std::size_t centre = (10 * 21 + 10) * 4;
    rgba[centre] = rgba[centre + 1] = rgba[centre + 2] = 255;
    Image point(21, 21, 1.0, rgba);

    auto small = ImageEffects::applyBlur(point, 1, std::nullopt, 1);
    auto large = ImageEffects::applyBlur(point, 3, std::nullopt, 1);
    // The point dims and its neighbours light up, more so with the larger radius.
    EXPECT_LT(pixel(*small, 10, 10).red, 255);
    EXPECT_GT(pixel(*small, 11, 10).red, 0);
    EXPECT_GT(pixel(*small, 10, 9).red, 0);
    EXPECT_LT(pixel(*large, 10, 10).red, pixel(*small, 10, 10).red);
    EXPECT_GT(pixel(*large, 13, 10).red, 0);
    // Far corners stay dark, and the light is neither made nor lost.
    EXPECT_EQ(pixel(*large, 0, 0).red, 0);
    long total = 0;
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x) total += pixel(*large, x, y).red;
    // Blurring shares out the point's 255 without changing the sum. Each of the 441 pixels may be
    // off by half a unit from rounding, hence the allowance of 441 / 2 = 220.
    EXPECT_NEAR(total, 255, 21 * 21 / 2);
    // Symmetric about the point.
    EXPECT_EQ(pixel(*large, 8, 10).red, pixel(*large, 12, 10).red);
    EXPECT_EQ(pixel(*large, 10, 8).red, pixel(*large, 10, 12).red);
}

TEST(ImageEffectsTest, BoxWidthFollowsTheRadiusInPixels) {
    struct Case {
        double pixelRadius;
        int box;
    };
    // Every width is odd, so the box has a middle pixel and does not move the image. Width 1
    // covers the pixel alone, which is why a radius of 0.1 or 0.3 changes nothing. Close radii can
    // share a box: 4.9 and 5 both give 9.
    const std::vector<Case> cases = {{0, 1}, {0.1, 1}, {0.3, 1}, {1, 3}, {2, 5}, {4.9, 9}, {5, 9}, {10, 19}};
    for (const auto& c : cases) {
        EXPECT_EQ(ImageEffects::boxSizeForRadius(c.pixelRadius), c.box) << c.pixelRadius;
    }
    // The radius is in points: a two-pixel-per-point image blurs twice as far.
    auto one = uniform(15, 1, Color{0, 0, 0, 255});
    auto rgba = one->rgba();
    // Lights only the red of the middle pixel, index 7 of 15.
    rgba[7 * 4] = 255;
    Image atOne(15, 1, 1.0, rgba);
    Image atTwo(15, 1, 2.0, rgba);
    auto a = ImageEffects::applyBlur(atOne, 1, std::nullopt, 1);
    auto b = ImageEffects::applyBlur(atTwo, 1, std::nullopt, 1);
    EXPECT_EQ(b->scale(), 2.0);
    // A radius of 1 point is 1 pixel at scale 1 and 2 pixels at scale 2, so by the table the boxes
    // are 3 and 5 wide. The wider one leaves less light in the middle. The result also keeps its
    // source's scale, or it would change size in points.
    EXPECT_LT(pixel(*b, 7, 0).red, pixel(*a, 7, 0).red);
}

TEST(ImageEffectsTest, TintLaysItsColourOverWithItsAlpha) {
    struct Case {
        const char* name;
        Color base;
        Color tint;
        Color expected;
    };
    // The tint's share is its alpha / 255. At 51 that is a fifth: red 255 * 0.2 = 51 and blue 255
    // * 0.8 = 204. Over a transparent base the tint keeps its full red of 255 with alpha 128,
    // which shows that colours are stored without being multiplied by alpha.
    const std::vector<Case> cases = {
        {"half white over black", {0, 0, 0, 255}, {255, 255, 255, 128}, {128, 128, 128, 255}},
        {"opaque tint hides the image", {10, 200, 30, 255}, {118, 118, 118, 255}, {118, 118, 118, 255}},
        {"a fifth of red over blue", {0, 0, 255, 255}, {255, 0, 0, 51}, {51, 0, 204, 255}},
        {"tint over transparent", {0, 0, 0, 0}, {255, 0, 0, 128}, {255, 0, 0, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = ImageEffects::applyBlur(*uniform(3, 3, c.base), 0, c.tint, 1);
        expectColorNear(pixel(*out, 1, 1), c.expected);
    }
}

TEST(ImageEffectsTest, SaturationFactorMovesColoursFromOrTowardsGrey) {
    struct Case {
        const char* name;
        Color base;
        double factor;
        Color expected;
    };
    // Each channel moves along the line through the luminance L: L + factor * (c - L). In the last
    // row L is about 54, so factor 3 takes red to about 656 and the others to about -108. They
    // must be held at 255 and 0 instead of wrapping round.
    const std::vector<Case> cases = {
        // Luminance of (200, 100, 50): 0.2126*200 + 0.7152*100 + 0.0722*50 = 117.6
        {"factor 0 leaves the luminance grey", {200, 100, 50, 255}, 0, {118, 118, 118, 255}},
        {"grey stays grey when saturated", {118, 118, 118, 255}, 1.8, {118, 118, 118, 255}},
        // 117.6 + 1.5 * (c - 117.6)
        {"factor 1.5 pushes away from grey", {200, 100, 50, 255}, 1.5, {241, 91, 16, 255}},
        {"clamped at the ends", {255, 0, 0, 255}, 3, {255, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = ImageEffects::applyBlur(*uniform(2, 2, c.base), 0, std::nullopt, c.factor);
        expectColorNear(pixel(*out, 0, 0), c.expected);
    }
}

TEST(ImageEffectsTest, MaskLimitsTheEffectToItsOpaqueParts) {
    // A 2 x 1 mask stretched over an 8 x 4 image: left half opaque, right
    // half transparent.
    Image mask(2, 1, 1.0, {0, 0, 0, 255, 0, 0, 0, 0});
    auto source = patterned(8, 4);
    const Color tint{255, 255, 255, 255};
    // The tint is opaque white, so wherever the mask lets the effect through the result is plain
    // white, whatever the blur and saturation did.
    auto out = ImageEffects::applyBlur(*source, 2, tint, 0.5, &mask);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            const Color p = pixel(*out, x, y);
            // The edge is hard: column 3 takes the full effect and column 4 none. A mask smoothed
            // while being stretched would leave mixed columns on both sides and fail the exact
            // comparisons.
            if (x < 4) {
                EXPECT_EQ(p, (Color{255, 255, 255, 255})) << x << "," << y;
            } else {
                EXPECT_EQ(p, pixel(*source, x, y)) << x << "," << y;
            }
        }
    }
    // A half-transparent mask gives half the effect.
    Image halfMask(1, 1, 1.0, {0, 0, 0, 128});
    auto half = ImageEffects::applyBlur(*uniform(2, 2, Color{0, 0, 0, 255}), 0, tint, 1, &halfMask);
    // Black moves 128 / 255 of the way to white, which gives 128.
    EXPECT_TRUE(near(pixel(*half, 0, 0).red, 128));
    // An empty mask lets nothing through.
    auto none = ImageEffects::applyBlur(*source, 2, tint, 1, Image::emptyImage().get());
    EXPECT_EQ(none->rgba(), source->rgba());
}

TEST(ImageEffectsTest, EmptyImageAndPngRoundTrip) {
    // Radius, tint and saturation are all set, so the empty image has to pass through with every
    // part of the effect asked for.
    auto empty = ImageEffects::applyBlur(*Image::emptyImage(), 3, Color{1, 2, 3, 255}, 2);
    EXPECT_TRUE(empty->isEmpty());
    // There is no PNG for an image without pixels, so callers must check the result before using
    // it.
    EXPECT_FALSE(platform::pngRepresentation(*Image::emptyImage()));

    auto source = patterned(5, 3);
    auto png = platform::pngRepresentation(*source);
    ASSERT_TRUE(png);
    auto back = Image::imageWithData(*png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelWidth(), 5);
    EXPECT_EQ(back->pixelHeight(), 3);
    // The pixels return byte for byte, those with alpha 128 included, so encoding and decoding
    // must both keep colour apart from alpha.
    EXPECT_EQ(back->rgba(), source->rgba());
}

}  // namespace
