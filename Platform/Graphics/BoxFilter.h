#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// A width x height region of RGBA pixels (the first at `pixels`, rows
// `stride` bytes apart) resampled to outWidth x outHeight: each output
// pixel is the area-weighted average of the source pixels it covers, in
// fixed point, one axis after the other. Transparent pixels are weighted by
// their alpha, so they lend no colour to their neighbours. All sizes >= 1.
std::vector<std::uint8_t> boxResample(const std::uint8_t* pixels, std::size_t stride, int width, int height,
                                      int outWidth, int outHeight);

}  // namespace platform
