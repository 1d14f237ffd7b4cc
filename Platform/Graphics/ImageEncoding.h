#pragma once

#include <optional>

#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Image.h"

namespace platform {

// The PNG bytes of an image's pixels (8-bit RGBA); nothing for an empty
// image or when encoding fails.
std::optional<Data> pngRepresentation(const Image& image);

}  // namespace platform
