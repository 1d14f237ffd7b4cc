#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// The RGBA pixels of a width x height image stored with the EXIF
// orientation, turned so that they show upright; width and height become
// the upright ones. Orientations 1 to 4 reuse the buffer (1 and values
// outside 1 to 8 leave it as it is); 5 to 8 swap the sides and need a new one.
std::vector<std::uint8_t> orientPixels(std::vector<std::uint8_t> rgba, int& width, int& height,
                                       int orientation);

}  // namespace platform
