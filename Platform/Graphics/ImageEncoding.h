#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Image.h"

namespace platform {

// How hard the PNG encoder works: `Smallest` for what is kept or sent,
// `Fastest` for pictures taken often and looked at once (screen shots),
// about a tenth of the time for a somewhat larger file.
enum class PngCompression { Smallest, Fastest };

// The PNG bytes of an image's pixels (8-bit RGBA); nothing for an empty
// image or when encoding fails.
std::optional<Data> pngRepresentation(const Image& image,
                                      PngCompression compression = PngCompression::Smallest);

// The PNG bytes of opaque pixels kept as the drawing surface keeps them: one
// native-endian word per pixel, alpha in its top byte, rows `stride` bytes
// apart. Written as they lie, without a copy in RGBA first: opaque pixels
// are the same premultiplied or not. The bytes go to the start of `buffer`,
// which is made as large as the encoder can need for such a picture and
// left so: a buffer kept from picture to picture (screen shots) is allocated
// and touched once, where a new one for each picture is fresh memory each
// time. Answers how many bytes were written; nothing for an empty picture or
// when encoding fails.
std::optional<std::size_t> writePngOfOpaqueWords(Data& buffer, const std::uint8_t* pixels, int width,
                                                 int height, int stride, PngCompression compression);

}  // namespace platform

namespace platform {

// Baseline JPEG bytes of an image's pixels at `quality` from 0 to 1 (libjpeg's
// quality scale at quality x 100, rounded; clamped to 1..100), 4:2:0, with
// no orientation tag: the pixels are upright already. Transparent pixels are
// composited onto white first (a JPEG has no alpha). Nothing for an empty
// image or when encoding fails.
std::optional<Data> jpegRepresentation(const Image& image, double quality);

}  // namespace platform
