// JPEG print files: the quality scale, transparency laid over white, and
// upright pixels written without an orientation tag.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/ImageDecoding.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "tests/photos/PhotoFixtures.h"

namespace photo_jpeg_writing_test {

using lumora::test::photos::ByteOrder;
using lumora::test::photos::colourNear;
using lumora::test::photos::cornersOf;
using lumora::test::photos::describe;
using lumora::test::photos::encodeJpeg;
using lumora::test::photos::exifOrientationBlock;
using lumora::test::photos::pixelAt;
using lumora::test::photos::quadrants;
using lumora::test::photos::quantTablesForQuality;
using lumora::test::photos::quantTablesOf;
using platform::Color;
using platform::Image;

// Four clearly different colours, one for each quadrant, so that a swapped or turned corner can't
// pass for the right one.
constexpr Color kRed{220, 30, 30, 255};
constexpr Color kGreen{30, 200, 40, 255};
constexpr Color kBlue{30, 40, 210, 255};
constexpr Color kYellow{230, 220, 30, 255};

// The quality is read back from the file: its quantisation tables are the
// ones libjpeg makes for exactly one quality.
TEST(JpegRepresentationTest, QualityIsLibjpegsScaleAtAHundredTimesTheFraction) {
    const auto image = quadrants(64, 32, {kRed, kGreen, kBlue, kYellow});
    struct Case {
        double quality;
        int libjpegQuality;
    };
    // 0.605 gives 61 and 0.604 gives 60, so the product is rounded to the nearest whole number. It
    // is then held to libjpeg's range of 1 to 100: 0.0 and -2.0 end at 1, and 7.0 ends at 100.
    const Case cases[] = {{0.6, 60}, {0.9, 90}, {0.605, 61}, {0.604, 60}, {1.0, 100},
                          {0.0, 1},  {-2.0, 1}, {7.0, 100},  {0.01, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE("quality " + std::to_string(c.quality));
        const auto jpeg = platform::jpegRepresentation(*image, c.quality);
        ASSERT_TRUE(jpeg);
        const auto tables = quantTablesOf(*jpeg);
        ASSERT_TRUE(tables);
        EXPECT_EQ(*tables, quantTablesForQuality(c.libjpegQuality));
    }
    // The tables tell qualities apart (else the cases above prove nothing).
    EXPECT_NE(*quantTablesOf(*platform::jpegRepresentation(*image, 0.9)),
              *quantTablesOf(*platform::jpegRepresentation(*image, 0.6)));
}

TEST(JpegRepresentationTest, IsBaseline420WithoutAnOrientationTagAndDecodesToTheSamePicture) {
    const auto image = quadrants(64, 32, {kRed, kGreen, kBlue, kYellow});
    const auto jpeg = platform::jpegRepresentation(*image, 1.0);
    ASSERT_TRUE(jpeg);
    // EXIF data, and with it an orientation tag, lives in an APP1 segment, so a file without one
    // can't carry a tag.
    EXPECT_FALSE(lumora::test::photos::hasApp1Marker(*jpeg));
    // Two luma samples each way for one of chroma is what 4:2:0 means.
    EXPECT_EQ(lumora::test::photos::lumaSampling(*jpeg), (std::array<int, 2>{2, 2}));
    const auto back = Image::imageWithData(*jpeg);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->pixelWidth(), 64);
    ASSERT_EQ(back->pixelHeight(), 32);
    const auto corners = cornersOf(*back, 2);
    const Color expected[] = {kRed, kGreen, kBlue, kYellow};
    // JPEG loses a little even at full quality, so the corners are compared with an allowance.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(colourNear(corners[i], expected[i], 6)) << describe(corners[i]);
    // An empty picture has no pixels to write and gives no data at all.
    EXPECT_EQ(platform::jpegRepresentation(*Image::emptyImage(), 0.6), std::nullopt);
}

// A photo tagged 6 is written upright: read again, it shows the same way
// without being turned a second time.
TEST(JpegRepresentationTest, APhotoTurnedOnDecodingIsWrittenUpright) {
    // The stored picture is wide and tag 6 is a quarter turn, so the upright one is 64 x 128. If
    // the tag were written along with the upright pixels, the second decoding would turn them
    // again to 128 x 64 and the size checks would fail.
    const auto stored = quadrants(128, 64, {kRed, kGreen, kBlue, kYellow});
    const auto tagged = encodeJpeg(*stored, 100, {exifOrientationBlock(6, ByteOrder::Intel)});
    const auto upright = platform::decodeImage(tagged);
    ASSERT_TRUE(upright);
    const auto written = platform::jpegRepresentation(*upright, 1.0);
    ASSERT_TRUE(written);
    // 1 is also what a file without any tag reports.
    EXPECT_EQ(platform::exifOrientation(*written), 1);
    const auto back = platform::decodeImage(*written);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->pixelWidth(), 64);
    ASSERT_EQ(back->pixelHeight(), 128);
    // The reference is the decoded upright picture, not the four constants, so only the loss of
    // the second encoding counts.
    const auto before = cornersOf(*upright, 4);
    const auto after = cornersOf(*back, 4);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(colourNear(after[i], before[i], 8))
            << describe(after[i]) << " was " << describe(before[i]);
    }
}

// out = (a * c + (255 - a) * 255) / 255, rounded, for each colour component.
TEST(JpegRepresentationTest, TransparencyIsLaidOverWhite) {
    struct Case {
        Color pixel;
        Color expected;
    };
    // Half red, with alpha 128: red is (128 * 255 + 127 * 255) / 255 = 255, green and blue are 127
    // * 255 / 255 = 127. For the quarter green, (64 * 160 + 191 * 255) / 255 is about 231.2, so
    // 231.
    const Case cases[] = {
        {{0, 0, 0, 0}, {255, 255, 255, 255}},      // transparent black
        {{255, 0, 0, 128}, {255, 127, 127, 255}},  // half red
        {{0, 0, 255, 255}, {0, 0, 255, 255}},      // opaque blue
        {{0, 160, 0, 64}, {191, 231, 191, 255}},   // a quarter green
    };
    // Each case fills a 16 x 16 block (one 4:2:0 unit), a row of them.
    constexpr int kBlock = 16;
    const int width = kBlock * static_cast<int>(std::size(cases));
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < kBlock; ++y) {
        for (int x = 0; x < width; ++x) {
            // Columns 0 to 15 take case 0, 16 to 31 case 1, and so on, the same in every row.
            const auto& p = cases[x / kBlock].pixel;
            rgba.insert(rgba.end(), {p.red, p.green, p.blue, p.alpha});
        }
    }
    // The pixels pass through a PNG, which keeps alpha, so the JPEG is written from a decoded
    // picture as it would be for a transparent file.
    const auto png = platform::pngRepresentation(Image(width, kBlock, 1.0, rgba));
    ASSERT_TRUE(png);
    const auto image = Image::imageWithData(*png);
    ASSERT_TRUE(image);
    const auto jpeg = platform::jpegRepresentation(*image, 1.0);
    ASSERT_TRUE(jpeg);
    const auto back = Image::imageWithData(*jpeg);
    ASSERT_TRUE(back);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Samples the middle of each block, for example x = 24, y = 8 for case 1, away from the
        // edges where neighbouring colours could mix.
        const auto actual = pixelAt(*back, static_cast<int>(i) * kBlock + kBlock / 2, kBlock / 2);
        EXPECT_TRUE(colourNear(actual, cases[i].expected, 3))
            << "case " << i << ": " << describe(actual) << ", expected " << describe(cases[i].expected);
    }
}

}  // namespace photo_jpeg_writing_test
