#pragma once

#include <cstdint>

namespace platform {

// An sRGB colour with 8-bit components (out of 255); opaque unless said.
struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;

    static constexpr Color fromRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return Color{r, g, b, 255};
    }

    // Components as fractions of 1, as drawing code takes them.
    constexpr double redComponent() const { return red / 255.0; }
    constexpr double greenComponent() const { return green / 255.0; }
    constexpr double blueComponent() const { return blue / 255.0; }
    constexpr double alphaComponent() const { return alpha / 255.0; }

    friend constexpr bool operator==(const Color&, const Color&) = default;
};

}  // namespace platform
