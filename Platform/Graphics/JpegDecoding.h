#pragma once

#include <memory>
#include <optional>

#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/ImageDecoding.h"

namespace platform {

// The one JPEG decoder of the graphics layer (libjpeg-turbo through its
// libjpeg interface): Image::imageWithData and the bounded decoding of
// ImageDecoding.h both go through it, so the pixel cap, the EXIF orientation
// and the handling of damaged data are the same everywhere.

bool isJpegData(const Data& bytes);

// What the header says: the stored size and the EXIF orientation (1 to 8).
struct JpegHeader {
    int width = 0;
    int height = 0;
    int orientation = 1;
};
// The header alone, without the pixel cap; nothing when it cannot be read.
std::optional<JpegHeader> readJpegHeader(const Data& bytes);

// 1, 2, 4 or 8: the largest DCT reduction whose upright result still covers
// minWidth x minHeight (0 leaves that side free), 1 when none does.
int jpegScaleDenominator(const JpegHeader& header, int minWidth, int minHeight);

// The upright size of the image decoded at 1/denominator.
PixelSize jpegUprightSize(const JpegHeader& header, int denominator);

// Whether all the image data decodes without damage (as decodeJpeg judges
// it), whatever its colour space: read at 1/8, which goes through every
// coded block for a sixty-fourth of the output, and kept nowhere. False over
// the pixel cap.
bool jpegDecodesWhole(const Data& bytes);

// Decodes at the reduction jpegScaleDenominator picks and turns the pixels
// upright. Nothing for damaged data (a truncated file or corrupt entropy
// data included) or when the stored or the decoded size is over the cap;
// the cap is checked before any pixel memory is taken.
std::shared_ptr<Image> decodeJpeg(const Data& bytes, int minWidth, int minHeight, double scale);

}  // namespace platform
