#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/ImageDecoding.h"

namespace platform {

// PNG reading on libpng's simplified interface, for Image and the bounded
// decoding; both refuse images over Image::kMaxPixels before allocating.

bool isPngData(const Data& bytes);
// The size from the header alone.
std::optional<PixelSize> readPngSize(const Data& bytes);
// The whole image as 8-bit RGBA; false for damaged or oversized data.
bool decodePng(const Data& bytes, int& width, int& height, std::vector<std::uint8_t>& rgba);

}  // namespace platform
