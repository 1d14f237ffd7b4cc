// Drawing of the controls: buttons, text fields, switches, progress bars
// and spinners, in the platform's flat look.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/Render/DrawContext.h"
#include "Platform/UI/Render/RenderParts.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextMeasure.h"

namespace platform {

namespace {

constexpr Color kWhite{255, 255, 255, 255};

// Scales the alpha the colour already has, so fades multiply when applied in turn. The clamp keeps
// the result within a byte: 255 at 0.5 gives 128.
Color withAlpha(Color c, double factor) {
    c.alpha = static_cast<std::uint8_t>(std::lround(c.alpha * std::clamp(factor, 0.0, 1.0)));
    return c;
}

}  // namespace

// Paints the background first, then the image and the title over it. The title's font, weight and
// line count come from the label, its text and colour from the button's state.
void Button::draw(DrawContext& context) const {
    const Rect b = bounds();
    const std::uint32_t s = state();
    context.drawResizableImage(currentBackgroundImage(), b);
    const Label& label = titleLabel();
    const std::string title = currentTitle();
    const ResizableImage image = currentImage();
    // Image and title sit side by side, centred together.
    Size imageSize = image.size();
    // An image that reports no usable size is drawn as a square of at most 24 that still fits the
    // button.
    if (!image.isEmpty() && (imageSize.width <= 0 || imageSize.height <= 0)) {
        const double side = std::min({b.width(), b.height(), 24.0});
        imageSize = {side, side};
    }
    const double fontSize = label.effectiveFontSize();
    const double gap = !image.isEmpty() && !title.empty() ? 4 : 0;
    const double available = std::max(0.0, b.width() - imageSize.width - gap);
    const double titleWidth =
        title.empty()
            ? 0
            : std::min(available, TextMeasure::sizeOfText(title, fontSize, 0, 0, label.isBold()).width);
    // The pair is centred as one block: in a button 100 wide, an image of 20, the gap of 4 and a
    // title of 40 take 64, so the image starts at 18 and the title at 42.
    double x = b.midX() - (imageSize.width + gap + titleWidth) / 2;
    if (!image.isEmpty()) {
        context.drawResizableImage(
            image, Rect::make(x, b.midY() - imageSize.height / 2, imageSize.width, imageSize.height));
        x += imageSize.width + gap;
    }
    if (title.empty()) return;
    Color color = titleColorForState(s).value_or(buttonType() == ButtonType::System ? render::kTint : kWhite);
    // Fades only when no colour was set for the disabled state; a colour chosen for it is used as
    // it is.
    if ((s & ControlStateDisabled) && !titleColorForState(ControlStateDisabled))
        color = withAlpha(color, 0.4);
    // Comes on top of the disabled fade, so a full alpha with both ends at 31.
    if ((s & ControlStateHighlighted) && buttonType() == ButtonType::System) color = withAlpha(color, 0.3);
    TextStyle style;
    style.fontSize = fontSize;
    style.bold = label.isBold();
    style.color = color;
    style.alignment = TextAlignment::Center;
    style.maxLines = label.numberOfLines();
    // A title without an image gets the whole button to centre in; beside an image it keeps to the
    // width measured for it.
    const bool alone = image.isEmpty();
    context.drawText(title, alone ? b : Rect::make(x, 0, titleWidth, b.height()), style);
}

// Draws the box, then the text or placeholder, then the caret. The caret's place comes from the
// measured width of the text as shown, so the bullets of a secure field are measured, not the text
// behind them.
void TextField::draw(DrawContext& context) const {
    const Rect b = bounds();
    const bool boxed = borderStyle_ == TextBorderStyle::RoundedRect;
    if (boxed) {
        context.fillRect(b, kWhite, 5);
        context.strokeRect(b, render::kSeparator, context.hairline() * 2 > 1 ? 1 : context.hairline() * 2, 5);
    }
    const Rect inner = (boxed ? EdgeInsets{0, 7, 0, 7} : EdgeInsets{0, 0, 0, 4}).inset(b);
    std::string shown;
    if (secure_) {
        // One bullet per character, not per byte, so an accented letter does not count twice.
        for (std::size_t i = 0; i < TextMeasure::characterCount(text_); ++i) shown += "\u2022";
    } else {
        shown = text_;
    }
    TextStyle style;
    style.fontSize = fontSize_;
    const bool empty = shown.empty();
    style.color = empty ? render::kPlaceholderText : textColor_;
    if (!isEnabled()) style.color = withAlpha(style.color, 0.5);
    // An empty field counts as width 0, which puts the caret at the start, in front of the
    // placeholder.
    const double width = empty ? 0 : TextMeasure::sizeOfText(shown, fontSize_, 0).width;
    // While the person types, a text longer than the field shows its end,
    // where the caret is, as the device's field scrolls; otherwise it ends
    // with an ellipsis.
    const bool showEnd = isFirstResponder() && width + 1 > inner.width();
    if (showEnd) {
        cairo_t* cr = context.cairo();
        cairo_save(cr);
        cairo_rectangle(cr, inner.minX(), inner.minY(), inner.width(), inner.height());
        cairo_clip(cr);
        // The text is placed by its end and the clip hides what runs out on the left. With inner
        // from 7 to 107 and text 150 wide, the rect runs from -46 to 106.
        context.drawText(shown, Rect::make(inner.maxX() - width - 3, inner.minY(), width + 2, inner.height()),
                         style);
        cairo_restore(cr);
    } else {
        context.drawText(empty ? placeholder_ : shown, inner, style);
    }
    if (isFirstResponder()) {
        // Follows the text, but stops 1 short of the right edge when the text is too long, which
        // is where the scrolled text ends: 106 in that example.
        const double x = std::min(inner.minX() + width + 1, inner.maxX() - 1);
        const double h = TextMeasure::lineHeight(fontSize_);
        context.fillRect(Rect::make(x, b.midY() - h / 2, 2, h), render::kTint, 1);
    }
}

void Switch::draw(DrawContext& context) const {
    const Rect b = bounds();
    const double radius = b.height() / 2;
    const Color on{76, 217, 100, 255};
    const double fade = isEnabled() ? 1.0 : 0.5;
    if (on_) {
        context.fillRect(b, withAlpha(on, fade), radius);
    } else {
        context.fillRect(b, withAlpha(kWhite, fade), radius);
        context.strokeRect(b, withAlpha(Color{229, 229, 234, 255}, fade), 1.5, radius);
    }
    // Leaves a margin of 2 around the knob: a switch 31 high has a knob of radius 13.5. The max
    // keeps a very low switch from getting a negative radius.
    const double knob = std::max(0.0, b.height() / 2 - 2);
    const Point center{on_ ? b.maxX() - 2 - knob : b.minX() + 2 + knob, b.midY()};
    // The shadow is a slightly larger circle 1 lower, drawn first so that the knob covers all but
    // its rim.
    context.fillCircle(Point{center.x, center.y + 1}, knob + 0.5, Color{0, 0, 0, 40});
    context.fillCircle(center, knob, withAlpha(kWhite, fade));
}

void SegmentedControl::draw(DrawContext& context) const {
    const Rect b = bounds();
    const int count = numberOfSegments();
    const double fade = isEnabled() ? 1.0 : 0.5;
    const Color tint = withAlpha(render::kTint, fade);
    context.fillRect(b, withAlpha(kWhite, fade), 4);
    // Returning here also keeps the division below from meeting a count of zero.
    if (count <= 0) {
        context.strokeRect(b, tint, 1, 4);
        return;
    }
    const double width = b.width() / count;
    for (int i = 0; i < count; ++i) {
        const Rect segment = Rect::make(b.minX() + i * width, b.minY(), width, b.height());
        const bool chosen = i == selectedSegmentIndex();
        // A segment disabled on its own fades further than the control's
        // own state does, so it reads as out of reach beside its neighbours.
        const Color ink = isEnabledForSegmentAtIndex(i) ? tint : withAlpha(tint, 0.35);
        // The fill goes under the divider and the title, and the outline is drawn after the loop
        // so that no segment's fill covers it.
        if (chosen) context.fillRect(segment, ink, 4);
        if (i > 0) context.line(Point{segment.minX(), b.minY()}, Point{segment.minX(), b.maxY()}, tint, 1);
        TextStyle style;
        style.fontSize = 13;
        style.color = chosen ? kWhite : ink;
        style.alignment = TextAlignment::Center;
        style.maxLines = 1;
        context.drawText(titleForSegmentAtIndex(i), EdgeInsets{0, 4, 0, 4}.inset(segment), style);
    }
    context.strokeRect(b, tint, 1, 4);
}

// Fills the whole track, then the done part over it: 0.25 of a bar 200 wide covers 50. It relies
// on progress_ staying within 0..1, or the fill would run past the track.
void ProgressView::draw(DrawContext& context) const {
    const Rect b = bounds();
    const double radius = std::min(b.height() / 2, 1.5);
    context.fillRect(b, Color{183, 183, 183, 255}, radius);
    context.fillRect(Rect::make(b.minX(), b.minY(), b.width() * progress_, b.height()),
                     tint_.value_or(render::kTint), radius);
}

// Draws one still picture of the spinner; nothing here depends on time. Spokes run from half the
// radius out to 0.92 of it, so their round ends have room within the bounds.
void ActivityIndicatorView::draw(DrawContext& context) const {
    const Rect b = bounds();
    const double radius = std::min(b.width(), b.height()) / 2;
    if (radius <= 0) return;
    const Color base =
        color_.value_or(style_ == ActivityIndicatorStyle::Gray ? Color{128, 128, 128, 255} : kWhite);
    constexpr int kSpokes = 12;
    cairo_t* cr = context.cairo();
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < kSpokes; ++i) {
        // The quarter turn taken off puts spoke 0 at the top; with y growing downwards the rest
        // follow clockwise, so spoke 3 points right.
        const double angle = 2 * std::numbers::pi * i / kSpokes - std::numbers::pi / 2;
        // Fades evenly around the circle: 1.0 for spoke 0, 0.8125 for spoke 3 and 0.3125 for the
        // last.
        const double fade = 0.25 + 0.75 * (kSpokes - i) / kSpokes;
        const Point c = b.center();
        context.line(Point{c.x + std::cos(angle) * radius * 0.5, c.y + std::sin(angle) * radius * 0.5},
                     Point{c.x + std::cos(angle) * radius * 0.92, c.y + std::sin(angle) * radius * 0.92},
                     withAlpha(base, fade), radius * 0.17);
    }
}

}  // namespace platform
