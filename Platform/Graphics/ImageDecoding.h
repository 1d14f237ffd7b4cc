#pragma once

#include <memory>
#include <optional>

#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Image.h"

namespace platform {

// Photos from outside, decoded within bounds: the pixel cap of Image applies
// to every decode, damaged data fails cleanly (nothing, never a throw), and
// every image answered here is upright: the JPEG EXIF orientation tag is
// applied to the pixels exactly once. A JPEG is decoded by one code path
// (libjpeg-turbo through its libjpeg interface) whether at full size or
// scaled in the DCT; PNG by libpng. Any thread.

// The EXIF orientation of JPEG bytes, 1 to 8 (1: upright; 6: the pixels are
// stored turned a quarter anticlockwise, so they show turned clockwise).
// 1 when there is no tag, the tag is out of range or the bytes are not a
// JPEG with a readable EXIF block.
int exifOrientation(const Data& bytes);

// The pixels turned and mirrored as the EXIF orientation says, so that an
// image stored with that tag shows upright; the same pixels for 1 or a value
// outside 1 to 8.
std::shared_ptr<Image> orientedImage(const Image& image, int orientation);

// The upright size in pixels of the image the bytes hold, read from the
// header alone (width and height swapped for orientations 5 to 8); nothing
// when the bytes are no PNG or JPEG or exceed the pixel cap.
struct PixelSize {
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(const PixelSize&, const PixelSize&) = default;
};
std::optional<PixelSize> imagePixelSize(const Data& bytes);

// Decodes at about the size it will be shown: a JPEG is scaled in the DCT by
// the smallest of 1/8, 1/4, 1/2 and 1 whose upright result still covers
// minWidth x minHeight pixels (both 0: full size); a PNG is decoded at full
// size. The answer may be larger than asked, never smaller unless the image
// itself is. Upright; nothing for bad input.
std::shared_ptr<Image> decodeImage(const Data& bytes, int minWidth = 0, int minHeight = 0,
                                   double scale = 1.0);

// A square picture of `side` pixels: the centre square of the upright image,
// decoded at the smallest DCT scale that covers it and reduced by averaging.
// Nothing for bad input or side < 1.
std::shared_ptr<Image> squareThumbnail(const Data& bytes, int side);

// The image reduced (or enlarged) to exactly width x height pixels, by area
// averaging when reducing. Nothing for an empty image or a size below 1.
std::shared_ptr<Image> resizedImage(const Image& image, int width, int height);

}  // namespace platform
