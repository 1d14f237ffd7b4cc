#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UI/Geometry.h"

namespace platform {

// The text metrics of the headless screen layer. There are no glyphs here,
// so text is measured by a fixed rule that every test and layout can work
// out by hand:
//   - every character (Unicode code point) advances half the font size;
//   - a line is ceil(1.2 x font size) points high;
//   - text wraps at spaces, greedily; a word wider than the line is broken
//     between characters; a newline always starts a new line; runs of
//     spaces between words collapse to one at a wrap;
//   - an empty text measures 0 x 0.
class TextMeasure {
public:
    TextMeasure() = delete;

    static double advance(double fontSize) { return fontSize * 0.5; }
    static double lineHeight(double fontSize);
    static std::size_t characterCount(std::string_view text);

    // The lines of text at the width (a width of 0 or less does not wrap),
    // keeping at most maxLines of them (0: all).
    static std::vector<std::string> lines(std::string_view text, double fontSize, double maxWidth,
                                          std::size_t maxLines = 0);
    // The size the lines need: the widest line by the number of lines.
    static Size sizeOfText(std::string_view text, double fontSize, double maxWidth, std::size_t maxLines = 0);
};

}  // namespace platform
