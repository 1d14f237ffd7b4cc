#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UI/Geometry.h"

namespace platform {

// The text metrics of the screen layer: pango lays the text out in the
// DejaVu Sans font (bold when asked), exactly as the renderer draws it, so a
// view sized by these numbers holds its drawn text. Metrics are unhinted and
// glyph positions unrounded, so they do not depend on the scale a picture is
// drawn at.
//   - text wraps at word boundaries; a word wider than the line is broken
//     between characters; a newline always starts a new line;
//   - a width of 0 or less (or not finite) does not wrap;
//   - sizes are rounded up to whole points; an empty text measures 0 x 0.
// Main thread (as every view).
class TextMeasure {
public:
    TextMeasure() = delete;

    // The family every text of the screen layer is drawn in.
    static constexpr const char* kFontFamily = "DejaVu Sans";

    // The height of one line of the font.
    static double lineHeight(double fontSize, bool bold = false);
    static std::size_t characterCount(std::string_view text);
    // How many characters of the text no installed font can draw (each
    // shows as a box): DejaVu Sans takes what it has, fontconfig finds the
    // rest (Chinese, Japanese and Korean in WenQuanYi Micro Hei).
    static int unknownGlyphCount(std::string_view text, double fontSize = 17);

    // The lines of text at the width, keeping at most maxLines of them (0:
    // all); each without its trailing spaces or newline.
    static std::vector<std::string> lines(std::string_view text, double fontSize, double maxWidth,
                                          std::size_t maxLines = 0, bool bold = false);
    // The size the lines need: the widest line by the lines' height. With
    // `boldLead`, the part before the text's first line break is bold.
    static Size sizeOfText(std::string_view text, double fontSize, double maxWidth, std::size_t maxLines = 0,
                           bool bold = false, bool boldLead = false);
};

}  // namespace platform
