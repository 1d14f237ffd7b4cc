// Photos decoded within bounds: turned upright by their EXIF orientation,
// reduced in the DCT to the size asked, refused over the pixel cap and when
// their bytes are damaged.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/ImageDecoding.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "tests/photos/PhotoFixtures.h"

namespace photo_decoding_test {

using lumora::test::photos::ByteOrder;
using lumora::test::photos::colourNear;
using lumora::test::photos::Corners;
using lumora::test::photos::cornersOf;
using lumora::test::photos::describe;
using lumora::test::photos::encodeJpeg;
using lumora::test::photos::exifOrientationBlock;
using lumora::test::photos::pixelAt;
using lumora::test::photos::quadrants;
using platform::Color;
using platform::Data;
using platform::Image;
using platform::PixelSize;

constexpr Color kRed{220, 30, 30, 255};
constexpr Color kGreen{30, 200, 40, 255};
constexpr Color kBlue{30, 40, 210, 255};
constexpr Color kYellow{230, 220, 30, 255};
// The stored picture's corners: top-left, top-right, bottom-left, bottom-right.
constexpr Corners kStored = {kRed, kGreen, kBlue, kYellow};

// For each tag, which stored corner an upright view shows at its top-left,
// top-right, bottom-left and bottom-right (indices into kStored), from what
// the tag says of the stored rows and columns: 6 "row 0 is the right-hand
// side, column 0 the top", 8 "row 0 is the left-hand side, column 0 the
// bottom", 5 and 7 the same mirrored.
struct OrientationCase {
    int orientation;
    std::array<int, 4> uprightCorners;
};
constexpr OrientationCase kOrientations[] = {
    {1, {0, 1, 2, 3}}, {2, {1, 0, 3, 2}}, {3, {3, 2, 1, 0}}, {4, {2, 3, 0, 1}},
    {5, {0, 2, 1, 3}}, {6, {2, 0, 3, 1}}, {7, {3, 1, 2, 0}}, {8, {1, 3, 0, 2}},
};

// Quadrants of two 16-pixel blocks each way, written at quality 100: the
// corners keep their colours through JPEG's loss and 4:2:0 chroma, also at 1/8.
constexpr int kStoredWidth = 128;
constexpr int kStoredHeight = 64;

TEST(PhotoOrientationTest, EachTagShowsTheStoredCornersUprightThroughEveryDecoder) {
    const auto stored = quadrants(kStoredWidth, kStoredHeight, kStored);
    for (const auto& c : kOrientations) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation));
        // Both byte orders of EXIF are met in cameras' files.
        const auto order = c.orientation % 2 == 1 ? ByteOrder::Intel : ByteOrder::Motorola;
        const auto bytes = encodeJpeg(*stored, 100, {exifOrientationBlock(c.orientation, order)});
        EXPECT_EQ(platform::exifOrientation(bytes), c.orientation);
        const PixelSize upright = c.orientation >= 5 ? PixelSize{kStoredHeight, kStoredWidth}
                                                     : PixelSize{kStoredWidth, kStoredHeight};
        EXPECT_EQ(platform::imagePixelSize(bytes), upright);

        struct Decoded {
            const char* by;
            std::shared_ptr<Image> image;
            int reduction;
        };
        const Decoded decoded[] = {
            {"Image::imageWithData", Image::imageWithData(bytes), 1},
            {"decodeImage", platform::decodeImage(bytes), 1},
            {"decodeImage at 1/8", platform::decodeImage(bytes, 8, 8), 8},
        };
        for (const auto& d : decoded) {
            SCOPED_TRACE(d.by);
            ASSERT_TRUE(d.image);
            EXPECT_EQ(d.image->pixelWidth(), upright.width / d.reduction);
            EXPECT_EQ(d.image->pixelHeight(), upright.height / d.reduction);
            const auto corners = cornersOf(*d.image, d.reduction == 1 ? 4 : 0);
            for (std::size_t i = 0; i < 4; ++i) {
                const auto expected = kStored[static_cast<std::size_t>(c.uprightCorners[i])];
                EXPECT_TRUE(colourNear(corners[i], expected, 12))
                    << "corner " << i << ": " << describe(corners[i]) << ", expected " << describe(expected);
            }
        }
    }
}

// Every pixel, not only the corners: a pixel's red and green say where it
// was stored, and an upright view walks the stored picture along the edges
// that its corners fix.
TEST(PhotoOrientationTest, OrientedImageMovesEveryPixelAsItsCornersSay) {
    constexpr int kWidth = 5;
    constexpr int kHeight = 3;
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            rgba.insert(rgba.end(), {std::uint8_t(x * 40), std::uint8_t(y * 80), 7, 255});
    }
    const Image stored(kWidth, kHeight, 2.0, rgba);
    const std::array<std::array<int, 2>, 4> storedCorner = {
        {{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}}};
    for (const auto& c : kOrientations) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation));
        const auto upright = platform::orientedImage(stored, c.orientation);
        ASSERT_TRUE(upright);
        const bool turned = c.orientation >= 5;
        ASSERT_EQ(upright->pixelWidth(), turned ? kHeight : kWidth);
        ASSERT_EQ(upright->pixelHeight(), turned ? kWidth : kHeight);
        EXPECT_EQ(upright->scale(), 2.0);
        const auto& origin = storedCorner[static_cast<std::size_t>(c.uprightCorners[0])];
        const auto& alongTop = storedCorner[static_cast<std::size_t>(c.uprightCorners[1])];
        const auto& downLeft = storedCorner[static_cast<std::size_t>(c.uprightCorners[2])];
        const int right = upright->pixelWidth() - 1;
        const int down = upright->pixelHeight() - 1;
        for (int y = 0; y <= down; ++y) {
            for (int x = 0; x <= right; ++x) {
                const int sx =
                    origin[0] + (alongTop[0] - origin[0]) / right * x + (downLeft[0] - origin[0]) / down * y;
                const int sy =
                    origin[1] + (alongTop[1] - origin[1]) / right * x + (downLeft[1] - origin[1]) / down * y;
                ASSERT_EQ(pixelAt(*upright, x, y), pixelAt(stored, sx, sy)) << "at " << x << "," << y;
            }
        }
    }
    for (const int outside : {0, 9, -1}) {
        const auto same = platform::orientedImage(stored, outside);
        ASSERT_TRUE(same);
        EXPECT_EQ(same->pixelWidth(), kWidth);
        EXPECT_EQ(same->rgba(), stored.rgba());
    }
}

TEST(PhotoOrientationTest, OnlyAnExifTagInRangeCounts) {
    const auto stored = quadrants(kStoredWidth, kStoredHeight, kStored);
    const auto exif6 = exifOrientationBlock(6, ByteOrder::Intel);
    struct Case {
        const char* name;
        std::vector<Data> app1;
        int orientation;
    };
    const std::vector<Case> cases = {
        {"no APP1", {}, 1},
        {"XMP only", {lumora::test::photos::xmpBlock()}, 1},
        {"XMP before EXIF", {lumora::test::photos::xmpBlock(), exif6}, 6},
        {"tag 0", {exifOrientationBlock(0, ByteOrder::Intel)}, 1},
        {"tag 9", {exifOrientationBlock(9, ByteOrder::Motorola)}, 1},
        {"EXIF block cut short", {Data(exif6.begin(), exif6.begin() + 20)}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = encodeJpeg(*stored, 100, c.app1);
        EXPECT_EQ(platform::exifOrientation(bytes), c.orientation);
        const auto image = platform::decodeImage(bytes);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), c.orientation >= 5 ? kStoredHeight : kStoredWidth);
    }
    EXPECT_EQ(platform::exifOrientation(*platform::pngRepresentation(*stored)), 1);
    EXPECT_EQ(platform::exifOrientation(Data{}), 1);
}

// 401 x 299 reduces to 201 x 150, 101 x 75 and 51 x 38 (libjpeg rounds up).
TEST(PhotoScalingTest, TheSmallestReductionThatStillCoversTheAskedSizeIsTaken) {
    const auto stored = quadrants(401, 299, kStored);
    struct Case {
        int orientation;
        int minWidth;
        int minHeight;
        PixelSize expected;
    };
    const Case cases[] = {
        {1, 0, 0, {401, 299}},
        {1, 1, 1, {51, 38}},
        {1, 51, 38, {51, 38}},
        {1, 52, 0, {101, 75}},
        {1, 0, 39, {101, 75}},
        {1, 101, 75, {101, 75}},
        {1, 101, 76, {201, 150}},
        {1, 201, 150, {201, 150}},
        {1, 202, 1, {401, 299}},
        {1, 2000, 2000, {401, 299}},
        // Turned a quarter: the asked width is the upright one.
        {6, 38, 51, {38, 51}},
        {6, 51, 38, {75, 101}},
        {6, 0, 0, {299, 401}},
        {8, 150, 201, {150, 201}},
        {8, 150, 202, {299, 401}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation) + ", at least " +
                     std::to_string(c.minWidth) + " x " + std::to_string(c.minHeight));
        const auto bytes = encodeJpeg(*stored, 90, {exifOrientationBlock(c.orientation, ByteOrder::Intel)});
        const auto image = platform::decodeImage(bytes, c.minWidth, c.minHeight, 2.0);
        ASSERT_TRUE(image);
        EXPECT_EQ((PixelSize{image->pixelWidth(), image->pixelHeight()}), c.expected);
        EXPECT_EQ(image->scale(), 2.0);
    }
}

TEST(PhotoScalingTest, APngIsDecodedWholeWhateverSizeIsAsked) {
    const auto png = platform::pngRepresentation(*quadrants(64, 40, kStored));
    ASSERT_TRUE(png);
    EXPECT_EQ(platform::imagePixelSize(*png), (PixelSize{64, 40}));
    const auto image = platform::decodeImage(*png, 8, 5);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 64);
    EXPECT_EQ(pixelAt(*image, 63, 39), kYellow);
}

// 8192 x 8192 is the cap exactly. The files are real (written a row at a
// time), so the one over the cap would decode at 1/8 into a small picture
// if only the output were checked.
TEST(PhotoPixelCapTest, ThePhotoAtTheCapDecodesAndOneColumnMoreIsRefusedAtAnyScale) {
    ASSERT_EQ(Image::kMaxPixels, 8192ULL * 8192ULL);
    const auto atCap = lumora::test::photos::greyJpeg(8192, 8192);
    ASSERT_FALSE(atCap.empty());
    EXPECT_EQ(platform::imagePixelSize(atCap), (PixelSize{8192, 8192}));
    const auto reduced = platform::decodeImage(atCap, 1024, 1024);
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->pixelWidth(), 1024);
    EXPECT_TRUE(colourNear(pixelAt(*reduced, 512, 512), Color{128, 128, 128, 255}, 2));

    const auto over = lumora::test::photos::greyJpeg(8193, 8192);
    ASSERT_FALSE(over.empty());
    EXPECT_EQ(platform::imagePixelSize(over), std::nullopt);
    EXPECT_EQ(platform::decodeImage(over, 1024, 1024), nullptr);
    EXPECT_EQ(platform::squareThumbnail(over, 240), nullptr);
}

// A header that claims 60000 x 60000 (within libjpeg's own limit of 65500 a
// side): refused from the header alone, before anything of that size is
// asked for (the test would otherwise allocate gigabytes).
TEST(PhotoPixelCapTest, AHugeHeaderIsRefusedBeforeDecoding) {
    auto bytes = encodeJpeg(*quadrants(16, 16, kStored), 90, {exifOrientationBlock(6, ByteOrder::Intel)});
    // The baseline frame header: FF C0, length, precision, height, width.
    std::size_t sof = 2;
    while (sof + 9 < bytes.size() && !(bytes[sof] == 0xFF && bytes[sof + 1] == 0xC0)) ++sof;
    ASSERT_LT(sof + 9, bytes.size());
    for (const std::size_t at : {sof + 5, sof + 7}) bytes[at] = 0xEA;
    for (const std::size_t at : {sof + 6, sof + 8}) bytes[at] = 0x60;
    EXPECT_EQ(platform::exifOrientation(bytes), 6);
    EXPECT_EQ(platform::imagePixelSize(bytes), std::nullopt);
    EXPECT_EQ(Image::imageWithData(bytes), nullptr);
    EXPECT_EQ(platform::decodeImage(bytes), nullptr);
    EXPECT_EQ(platform::decodeImage(bytes, 100, 100), nullptr);
    EXPECT_EQ(platform::squareThumbnail(bytes, 64), nullptr);
}

// Noise, so that the entropy-coded data is long and every part of it counts.
Data noisyJpeg() {
    std::vector<std::uint8_t> rgba;
    std::uint32_t state = 12345;
    for (int i = 0; i < 96 * 64; ++i) {
        state = state * 1664525U + 1013904223U;
        rgba.insert(rgba.end(),
                    {std::uint8_t(state >> 24), std::uint8_t(state >> 16), std::uint8_t(state >> 8), 255});
    }
    return encodeJpeg(Image(96, 64, 1.0, rgba), 90);
}

TEST(DamagedPhotoTest, DamagedBytesGiveNothingFromEveryDecoder) {
    const auto jpeg = noisyJpeg();
    const auto png = *platform::pngRepresentation(*quadrants(32, 32, kStored));
    ASSERT_TRUE(Image::imageWithData(jpeg));
    ASSERT_TRUE(Image::imageWithData(png));
    auto cut = [](const Data& bytes, std::size_t size) {
        return Data(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    };
    // An end-of-image marker in the middle of the entropy-coded data.
    auto endMarkerInside = jpeg;
    endMarkerInside[jpeg.size() / 2] = 0xFF;
    endMarkerInside[jpeg.size() / 2 + 1] = 0xD9;
    auto pngBitFlipped = png;
    pngBitFlipped[png.size() - 20] ^= 0x40;
    struct Case {
        const char* name;
        Data bytes;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"text", platform::dataFromString("not an image at all")},
        {"JPEG header only", platform::dataFromString(std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10))},
        {"JPEG cut in half", cut(jpeg, jpeg.size() / 2)},
        {"JPEG without its last 64 bytes", cut(jpeg, jpeg.size() - 64)},
        {"JPEG with an end marker inside its data", endMarkerInside},
        {"PNG cut in half", cut(png, png.size() / 2)},
        {"PNG with a damaged chunk", pngBitFlipped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Image::imageWithData(c.bytes), nullptr);
        EXPECT_EQ(platform::decodeImage(c.bytes), nullptr);
        EXPECT_EQ(platform::decodeImage(c.bytes, 12, 8), nullptr);
        EXPECT_EQ(platform::squareThumbnail(c.bytes, 8), nullptr);
    }
}

}  // namespace photo_decoding_test
