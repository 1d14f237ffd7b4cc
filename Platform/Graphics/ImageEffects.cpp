/*
 * Blurs, saturates and tints a picture, optionally through a mask, and returns a new image. The
 * work happens on one float buffer of premultiplied pixels, so transparent pixels lend no colour
 * to the blur. The steps run in a fixed order, blur, saturation, tint, so the tint colour itself
 * is neither blurred nor saturated. At the end each pixel of the buffer is mixed with the
 * untouched source by the mask's weight and converted back to straight alpha.
 */
#include "Platform/Graphics/ImageEffects.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace platform {
namespace {

// Below this, a factor or radius counts as "no change".
constexpr double kEpsilon = 1e-6;

// Premultiplied RGBA as floats (0..255), row after row.
using Pixels = std::vector<float>;

Pixels premultiplied(const Image& image) {
    const auto& rgba = image.rgba();
    Pixels out(rgba.size());
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const float a = rgba[i + 3] / 255.0f;
        out[i] = rgba[i] * a;
        out[i + 1] = rgba[i + 1] * a;
        out[i + 2] = rgba[i + 2] * a;
        out[i + 3] = rgba[i + 3];
    }
    return out;
}

// One box pass along a line of `count` pixels `stride` floats apart, with
// the edge pixels extended so that a uniform image stays uniform.
void boxLine(const float* in, float* out, int count, std::ptrdiff_t stride, int half) {
    // The helper needs count >= 1, as the clamp has no valid range otherwise; applyBlur returns
    // early for empty images.
    const int size = 2 * half + 1;
    for (int channel = 0; channel < 4; ++channel) {
        auto at = [&](int index) {
            const int clamped = std::clamp(index, 0, count - 1);
            return in[clamped * stride + channel];
        };
        double sum = 0;
        for (int k = -half; k <= half; ++k) {
            sum += at(k);
        }
        for (int index = 0; index < count; ++index) {
            out[index * stride + channel] = static_cast<float>(sum / size);
            sum += at(index + half + 1) - at(index - half);
        }
    }
}

void boxBlur(Pixels& pixels, int width, int height, int half) {
    // Rows go into scratch and columns come back into pixels. A line cannot be blurred in place,
    // because the sliding sum still reads input behind the position being written.
    Pixels scratch(pixels.size());
    for (int y = 0; y < height; ++y) {
        const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(y) * width * 4;
        boxLine(pixels.data() + row, scratch.data() + row, width, 4, half);
    }
    for (int x = 0; x < width; ++x) {
        boxLine(scratch.data() + x * 4, pixels.data() + x * 4, height, static_cast<std::ptrdiff_t>(width) * 4,
                half);
    }
}

// Saturation about the luminance of each pixel (Rec. 709 weights): grey
// pixels stay as they are. Works on premultiplied values because the
// change is linear and leaves alpha alone.
void saturate(Pixels& pixels, double s) {
    constexpr double r = 0.2126;
    constexpr double g = 0.7152;
    constexpr double b = 0.0722;
    const double m[3][3] = {
        {r + (1 - r) * s, g - g * s, b - b * s},
        {r - r * s, g + (1 - g) * s, b - b * s},
        {r - r * s, g - g * s, b + (1 - b) * s},
    };
    // Each matrix row adds up to 1, which keeps greys unchanged. At s = 0 an opaque pure red turns
    // to about 54 in all three channels; at s = 1 the matrix is the identity. The clamp to alpha
    // keeps the premultiplied rule that no colour exceeds its alpha.
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const double in[3] = {pixels[i], pixels[i + 1], pixels[i + 2]};
        const double alpha = pixels[i + 3];
        for (int c = 0; c < 3; ++c) {
            const double v = m[c][0] * in[0] + m[c][1] * in[1] + m[c][2] * in[2];
            pixels[i + static_cast<std::size_t>(c)] = static_cast<float>(std::clamp(v, 0.0, alpha));
        }
    }
}

// Lays the colour over the pixels (source-over), raising alpha as well, so transparent areas are
// tinted too. White with alpha 51 over opaque black gives 51 in each colour and alpha 51 + 204 =
// 255.
void tint(Pixels& pixels, const Color& color) {
    const float a = color.alpha / 255.0f;
    const float rgb[3] = {color.red * a, color.green * a, color.blue * a};
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        for (std::size_t c = 0; c < 3; ++c) {
            pixels[i + c] = rgb[c] + pixels[i + c] * (1 - a);
        }
        pixels[i + 3] = 255.0f * a + pixels[i + 3] * (1 - a);
    }
}

// The mask's alpha (0..1) at a pixel of the image, nearest sample of the
// mask stretched over the image. An empty mask hides the whole effect.
float maskAt(const Image& mask, int x, int y, int width, int height) {
    if (mask.isEmpty()) {
        return 0;
    }
    // Rounds down: a mask 2 wide over an image 5 wide gives column 0 for x 0 to 2 and column 1 for
    // x 3 and 4.
    const int mx = std::min(mask.pixelWidth() - 1, x * mask.pixelWidth() / width);
    const int my = std::min(mask.pixelHeight() - 1, y * mask.pixelHeight() / height);
    const std::size_t index = (static_cast<std::size_t>(my) * mask.pixelWidth() + mx) * 4 + 3;
    return mask.rgba()[index] / 255.0f;
}

std::uint8_t toByte(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

}  // namespace

int ImageEffects::boxSizeForRadius(double pixelRadius) {
    // Written as a negation so that NaN also ends here, with a box of 1, meaning no blur.
    if (!(pixelRadius > 0)) {
        return 1;
    }
    // The box width for which three passes come close to a Gaussian of this radius. Radius 10
    // gives 18.8, rounded to 19; radius 4 gives 8, made 9, because only an odd box has a centre
    // pixel and does not shift the image.
    auto size =
        static_cast<int>(std::floor(pixelRadius * 3.0 * std::sqrt(2.0 * std::numbers::pi) / 4.0 + 0.5));
    if (size % 2 == 0) {
        ++size;
    }
    return size;
}

std::shared_ptr<Image> ImageEffects::applyBlur(const Image& image, double radius,
                                               std::optional<Color> tintColor, double saturationDeltaFactor,
                                               const Image* maskImage) {
    const int width = image.pixelWidth();
    const int height = image.pixelHeight();
    // The radius is in points: 10 on a 2x image is 20 pixels and a box of 39.
    const int box = boxSizeForRadius(radius * image.scale());
    const bool blurs = box > 1;
    const bool saturates = std::fabs(saturationDeltaFactor - 1.0) > kEpsilon;
    const bool tints = tintColor && tintColor->alpha > 0;
    if (image.isEmpty() || (!blurs && !saturates && !tints)) {
        return std::make_shared<Image>(width, height, image.scale(), image.rgba());
    }

    Pixels effect = premultiplied(image);
    if (blurs) {
        // The box is odd, so box / 2 is the reach on each side: 39 gives 19, and boxLine rebuilds
        // 39 from it.
        for (int pass = 0; pass < 3; ++pass) {
            boxBlur(effect, width, height, box / 2);
        }
    }
    if (saturates) {
        // A negative factor counts as 0, full grey.
        saturate(effect, std::max(0.0, saturationDeltaFactor));
    }
    if (tints) {
        tint(effect, *tintColor);
    }

    const auto& source = image.rgba();
    std::vector<std::uint8_t> out(source.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
            // No mask means full effect everywhere, unlike an empty mask, which hides it.
            const float weight = maskImage ? maskAt(*maskImage, x, y, width, height) : 1.0f;
            // Copied byte for byte: a trip through premultiplied values would wipe the colour of
            // fully transparent pixels.
            if (weight <= 0) {
                std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(i), 4,
                            out.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            // Mix in premultiplied space, then back to straight colour.
            const float sourceAlpha = source[i + 3] / 255.0f;
            double mixed[4];
            for (std::size_t c = 0; c < 4; ++c) {
                const double original = c == 3 ? source[i + 3] : source[i + c] * sourceAlpha;
                mixed[c] = original + (effect[i + c] - original) * weight;
            }
            const double alpha = mixed[3];
            for (std::size_t c = 0; c < 3; ++c) {
                // A premultiplied 40 at alpha 100 becomes 102. Zero alpha has no colour to recover
                // and would divide by zero.
                out[i + c] = alpha > 0 ? toByte(mixed[c] * 255.0 / alpha) : 0;
            }
            out[i + 3] = toByte(alpha);
        }
    }
    return std::make_shared<Image>(width, height, image.scale(), std::move(out));
}

}  // namespace platform
