#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"

namespace lumora::test::photos {

// Photos made for the tests with libjpeg itself, so that what the decoder
// reads is what a camera writes: JFIF, then the APP1 blocks given.

// The four corners of a picture, in the order top-left, top-right,
// bottom-left, bottom-right.
using Corners = std::array<platform::Color, 4>;

// A picture of four equal quadrants of the given colours.
std::shared_ptr<platform::Image> quadrants(int width, int height, const Corners& colours);
// One colour throughout.
std::shared_ptr<platform::Image> filled(int width, int height, platform::Color colour);

platform::Color pixelAt(const platform::Image& image, int x, int y);
// The colours a few pixels in from each corner (away from block edges).
Corners cornersOf(const platform::Image& image, int inset);
// Every component within the tolerance; prints both colours otherwise.
bool colourNear(platform::Color actual, platform::Color expected, int tolerance);
std::string describe(platform::Color colour);

enum class ByteOrder { Intel, Motorola };
// The payload of an APP1 marker: an EXIF block whose first directory holds
// the orientation tag alone.
platform::Data exifOrientationBlock(int orientation, ByteOrder order);
// An APP1 payload of XMP, which some cameras write before their EXIF block.
platform::Data xmpBlock();

// JPEG bytes of the image (colour, alpha ignored; baseline 4:2:0) at the
// quality from 1 to 100, with these APP1 payloads after the JFIF header.
platform::Data encodeJpeg(const platform::Image& image, int quality = 100,
                          const std::vector<platform::Data>& app1 = {});
// A grey JPEG of the size, written a row at a time (for sizes near the pixel
// cap, without holding the picture).
platform::Data greyJpeg(int width, int height);

// The luminance and chrominance quantisation tables of JPEG bytes, in
// natural order; nothing when the header cannot be read.
using QuantTables = std::array<std::array<std::uint16_t, 64>, 2>;
std::optional<QuantTables> quantTablesOf(const platform::Data& jpeg);
// The tables libjpeg makes for a quality from 1 to 100.
QuantTables quantTablesForQuality(int quality);

// Whether the JPEG bytes hold an APP1 marker (before the image data).
bool hasApp1Marker(const platform::Data& jpeg);
// Horizontal and vertical sampling factors of the first (luminance) component.
std::optional<std::array<int, 2>> lumaSampling(const platform::Data& jpeg);

}  // namespace lumora::test::photos
