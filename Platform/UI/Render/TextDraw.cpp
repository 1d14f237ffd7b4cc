// Drawing of the views that show text: labels and text views.
#include "Platform/UI/Label.h"
#include "Platform/UI/Render/DrawContext.h"
#include "Platform/UI/TextView.h"

namespace platform {

// Uses the effective font size and not a stored one, so the size drawn is the one the label works
// out for itself.
void Label::draw(DrawContext& context) const {
    TextStyle style;
    style.fontSize = effectiveFontSize();
    style.bold = bold_;
    style.color = textColor_;
    style.alignment = alignment_;
    style.maxLines = numberOfLines_;
    style.leadColor = leadColor_;
    context.drawText(text_, bounds(), style);
}

void TextView::draw(DrawContext& context) const {
    TextStyle style;
    style.fontSize = fontSize_;
    style.color = textColor_;
    style.alignment = alignment_;
    // Zero means no limit by line count. With vertical centring off, the text starts at the top of
    // the inset area, as running text should.
    style.maxLines = 0;
    style.centerVertically = false;
    context.drawText(
        text_,
        EdgeInsets{kVerticalInset, kHorizontalPadding, kVerticalInset, kHorizontalPadding}.inset(bounds()),
        style);
}

}  // namespace platform
