#pragma once

#include <pango/pango.h>

#include <cstddef>
#include <optional>
#include <string_view>

#include "Platform/Graphics/Color.h"
#include "Platform/UI/Geometry.h"
#include "Platform/UI/Label.h"

namespace platform {

// How a text is laid out: measuring and drawing build their pango layouts
// here, on one pango context, so the two cannot disagree.
struct TextLayoutOptions {
    double fontSize = 17;
    bool bold = false;
    double width = 0;          // points; 0 or less: no wrapping
    std::size_t maxLines = 0;  // 0: no limit by count
    double maxHeight = 0;      // points; 0 or less: no limit by height
    bool ellipsize = false;    // end the last line kept with an ellipsis
    bool wrap = true;          // false: one line, cut by the ellipsis
    TextAlignment alignment{};
    // When set and the text holds a line break: the part before the first
    // break in the bold font and in this colour (a title line over its text).
    std::optional<Color> leadColor;
};

// An owned pango layout.
class TextLayout {
public:
    TextLayout(std::string_view text, const TextLayoutOptions& options);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    PangoLayout* get() const { return layout_; }
    // The ink-independent logical size, rounded up to whole points.
    Size size() const;
    int lineCount() const;
    // Characters no installed font has a glyph for: drawn as boxes.
    int unknownGlyphCount() const;

private:
    PangoLayout* layout_;
};

}  // namespace platform
