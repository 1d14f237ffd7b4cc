/*
 * Lays text out with pango and reads sizes, line breaks and glyph counts back from the layout.
 * Apart from characterCount, which only looks at bytes, each TextMeasure function fills a
 * TextLayoutOptions, builds a temporary TextLayout from it and queries that. The layouts share one
 * pango context per thread. Pango counts in integer units of 1/PANGO_SCALE, so lengths are
 * converted on the way in and rounded up to whole points on the way out.
 */
#include "Platform/UI/TextMeasure.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "Platform/UI/Render/TextLayout.h"

namespace platform {

namespace {

// In UTF-8 the bytes after a character's first have the form 10xxxxxx, and the mask keeps those
// top two bits. For the pair C3 A9 (one accented letter), C3 gives C0 and starts a character,
// while A9 gives 80 and continues it.
bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// One pango context per thread (pango's font maps are per thread), set for
// unhinted metrics so that sizes are the same at every scale.
class MeasureContext {
public:
    MeasureContext() : context_(makeContext()) {
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context_, options);
        // The pango context keeps its own copy of the options, so this one can go at once.
        cairo_font_options_destroy(options);
        // Pango rounds glyph positions to whole units by default, which would let a rounding error
        // build up along a line.
        pango_context_set_round_glyph_positions(context_, FALSE);
    }
    ~MeasureContext() { g_object_unref(context_); }
    // A copy would release the same context reference a second time in its destructor.
    MeasureContext(const MeasureContext&) = delete;
    MeasureContext& operator=(const MeasureContext&) = delete;

    static PangoContext* makeContext() {
        // pango reads the font configuration on a thread of its own unless
        // it is loaded already; loading it here, once and before pango asks,
        // keeps that work on the calling thread, where the sanitizers see
        // it ordered before every use.
        static const bool loaded = FcInit() == FcTrue;
        (void)loaded;
        return pango_font_map_create_context(pango_cairo_font_map_get_default());
    }

    // Built on a thread's first call and released when that thread ends. Callers borrow the
    // pointer; a layout made from it takes its own reference.
    static PangoContext* current() {
        thread_local MeasureContext context;
        return context.context_;
    }

private:
    PangoContext* context_;
};

int toPango(double points) {
    return static_cast<int>(std::lround(points * PANGO_SCALE));
}

// With 1024 units to a point, 17408 units give 17 and 17409 give 18. The small allowance is far
// below one unit (about 0.001 point), so it never hides a real excess.
double pointsUp(int pangoUnits) {
    return std::ceil(static_cast<double>(pangoUnits) / PANGO_SCALE - 1e-6);
}

// NaN and negative widths fail the first test and infinity the second; such a width turns off both
// wrapping and the ellipsis.
bool limitsWidth(double width) {
    return width > 0 && std::isfinite(width);
}

}  // namespace

// The order matters: font, text, lead attributes and width all affect where lines break, so they
// are set before the line limit below asks pango for its line count.
TextLayout::TextLayout(std::string_view text, const TextLayoutOptions& options)
    : layout_(pango_layout_new(MeasureContext::current())) {
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, TextMeasure::kFontFamily);
    pango_font_description_set_weight(font, options.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // A size below 1, zero and negatives included, is raised to 1. An absolute size is not scaled
    // by the context's resolution.
    pango_font_description_set_absolute_size(font, std::max(1.0, options.fontSize) * PANGO_SCALE);
    pango_layout_set_font_description(layout_, font);
    pango_font_description_free(font);
    // The length is passed because a string_view need not end in a null byte. Pango copies the
    // text, so the caller's buffer may go away afterwards.
    pango_layout_set_text(layout_, text.data(), static_cast<int>(text.size()));
    // The lead is what stands before the first newline: in "Name\nHello" it is bytes 0 to 4, end
    // excluded. Text without a newline, or starting with one, has no lead and gets no attributes.
    if (const auto lead = text.find('\n'); options.leadColor && lead != std::string_view::npos && lead > 0) {
        const auto end = static_cast<guint>(lead);
        PangoAttrList* attributes = pango_attr_list_new();
        // The list takes ownership of each attribute inserted, so releasing the list is enough.
        auto add = [&](PangoAttribute* attribute) {
            attribute->start_index = 0;
            attribute->end_index = end;
            pango_attr_list_insert(attributes, attribute);
        };
        const Color c = *options.leadColor;
        add(pango_attr_weight_new(PANGO_WEIGHT_BOLD));
        // Pango's channels have 16 bits: multiplying by 257 takes 255 to 65535 and leaves 0 at 0,
        // covering the full range.
        add(pango_attr_foreground_new(static_cast<guint16>(c.red * 257), static_cast<guint16>(c.green * 257),
                                      static_cast<guint16>(c.blue * 257)));
        add(pango_attr_foreground_alpha_new(static_cast<guint16>(c.alpha * 257)));
        pango_layout_set_attributes(layout_, attributes);
        pango_attr_list_unref(attributes);
    }
    if (limitsWidth(options.width)) {
        pango_layout_set_width(layout_, toPango(options.width));
        pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
    }
    if (options.ellipsize && limitsWidth(options.width)) {
        // pango counts a negative height per paragraph; a limit of lines is
        // for the whole text, so it becomes the height down to the last
        // line kept (and the height of the rectangle, whichever is less).
        int height = options.maxHeight > 0 ? toPango(options.maxHeight) : -1;
        // Without wrapping one line is kept, whatever maxLines says; with wrapping, a maxLines of
        // 0 sets no limit.
        const std::size_t lines = options.wrap ? options.maxLines : 1;
        if (lines > 0 && pango_layout_get_line_count(layout_) > static_cast<int>(lines)) {
            PangoLayoutIter* iter = pango_layout_get_iter(layout_);
            // The iterator starts on the first line, so keeping 3 lines takes two steps, and the
            // bottom of the line reached is the height of all three.
            for (std::size_t i = 0; i + 1 < lines; ++i) pango_layout_iter_next_line(iter);
            int top = 0;
            int bottom = 0;
            pango_layout_iter_get_line_yrange(iter, &top, &bottom);
            pango_layout_iter_free(iter);
            height = height < 0 ? bottom : std::min(height, bottom);
        }
        if (height >= 0) {
            pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_END);
            // Pango reads a height of 0 as exactly one line for the whole text, so a limit that
            // rounds to 0 is passed as 1 unit.
            pango_layout_set_height(layout_, std::max(height, 1));
        }
    }
    switch (options.alignment) {
        case TextAlignment::Left:
            pango_layout_set_alignment(layout_, PANGO_ALIGN_LEFT);
            break;
        case TextAlignment::Center:
            pango_layout_set_alignment(layout_, PANGO_ALIGN_CENTER);
            break;
        case TextAlignment::Right:
            pango_layout_set_alignment(layout_, PANGO_ALIGN_RIGHT);
            break;
    }
}

TextLayout::~TextLayout() {
    g_object_unref(layout_);
}

Size TextLayout::size() const {
    int width = 0;
    int height = 0;
    pango_layout_get_size(layout_, &width, &height);
    return {pointsUp(width), pointsUp(height)};
}

int TextLayout::lineCount() const {
    return pango_layout_get_line_count(layout_);
}

int TextLayout::unknownGlyphCount() const {
    return pango_layout_get_unknown_glyphs_count(layout_);
}

int TextMeasure::unknownGlyphCount(std::string_view text, double fontSize) {
    TextLayoutOptions options;
    options.fontSize = fontSize;
    return TextLayout(text, options).unknownGlyphCount();
}

// One short line stands for the font: its logical height comes from the font's metrics, not from
// the shape of the letter.
double TextMeasure::lineHeight(double fontSize, bool bold) {
    TextLayoutOptions options;
    options.fontSize = fontSize;
    options.bold = bold;
    return TextLayout("X", options).size().height;
}

// Counts the bytes that start a character, so a letter of two bytes counts once, but a combining
// accent counts as a character of its own.
std::size_t TextMeasure::characterCount(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !isContinuation(c); }));
}

// Pango's line positions are byte offsets into the text it was given, so each line can be cut
// straight from the caller's view. Lines past maxLines are dropped without an ellipsis.
std::vector<std::string> TextMeasure::lines(std::string_view text, double fontSize, double maxWidth,
                                            std::size_t maxLines, bool bold) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    TextLayoutOptions options;
    options.fontSize = fontSize;
    options.bold = bold;
    options.width = maxWidth;
    TextLayout layout(text, options);
    const int count = layout.lineCount();
    for (int i = 0; i < count; ++i) {
        if (maxLines > 0 && out.size() == maxLines) break;
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout.get(), i);
        std::string piece(
            text.substr(static_cast<std::size_t>(line->start_index), static_cast<std::size_t>(line->length)));
        // A line wrapped at a space can keep that space: "one two" broken after "one " comes back
        // as "one" and "two".
        while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\n' || piece.back() == '\r'))
            piece.pop_back();
        out.push_back(std::move(piece));
    }
    return out;
}

Size TextMeasure::sizeOfText(std::string_view text, double fontSize, double maxWidth, std::size_t maxLines,
                             bool bold, bool boldLead) {
    if (text.empty()) return {};
    TextLayoutOptions options;
    options.fontSize = fontSize;
    options.bold = bold;
    options.width = maxWidth;
    // Only the weight changes a size; the colour is any.
    if (boldLead) options.leadColor = Color{0, 0, 0, 255};
    TextLayout layout(text, options);
    if (maxLines == 0 || layout.lineCount() <= static_cast<int>(maxLines)) return layout.size();
    // The kept lines: the widest of them by the height down to the last one.
    int width = 0;
    for (std::size_t i = 0; i < maxLines; ++i) {
        PangoRectangle logical{};
        pango_layout_line_get_extents(pango_layout_get_line_readonly(layout.get(), static_cast<int>(i)),
                                      nullptr, &logical);
        width = std::max(width, logical.width);
    }
    // With maxLines 2 and five laid lines, one step reaches the second line, and its lower edge,
    // counted from the top of the layout, is the height of both.
    PangoLayoutIter* iter = pango_layout_get_iter(layout.get());
    for (std::size_t i = 0; i + 1 < maxLines; ++i) pango_layout_iter_next_line(iter);
    int y0 = 0;
    int y1 = 0;
    pango_layout_iter_get_line_yrange(iter, &y0, &y1);
    pango_layout_iter_free(iter);
    return {pointsUp(width), pointsUp(y1)};
}

}  // namespace platform
