#pragma once

#include <memory>
#include <optional>

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"

namespace platform {

// The frosted-glass effect of the screen layer, on Image pixels.
//
// applyBlur blurs with a radius in points (times the image's scale gives
// pixels; three box passes approximate a Gaussian of that radius, edges
// extended), changes the saturation by a factor (1 keeps the colours, 0
// makes them grey, above 1 stronger), then lays the tint colour over the
// result with the tint's own alpha. With a mask, the effect is limited to
// where the mask is opaque: the mask's alpha, sampled at the image's size,
// mixes the effect with the untouched pixels (transparent parts keep the
// original). Radius 0, factor 1 and no tint give the same pixels back.
//
// Pure function of its inputs: any thread.
class ImageEffects {
public:
    ImageEffects() = delete;

    static std::shared_ptr<Image> applyBlur(const Image& image, double radius, std::optional<Color> tintColor,
                                            double saturationDeltaFactor, const Image* maskImage = nullptr);

    // The width in pixels of each of the three box passes for a radius in
    // pixels: an odd number, 1 (no blur) for radii below about 0.27.
    static int boxSizeForRadius(double pixelRadius);
};

}  // namespace platform
