/*
 * Measures a label's text and offers the class to interface files. The drawing size and the
 * fitting size both come from TextMeasure with the same text, bold flag and lead colour, so they
 * agree. sizeThatFits goes through effectiveFontSize, so a change to the shrinking rule changes
 * both.
 */
#include "Platform/UI/Label.h"

#include <cmath>

#include "Platform/UI/TextMeasure.h"
#include "Platform/UI/ViewClassBuilder.h"

namespace platform {

Label::Label() {
    setUserInteractionEnabled(false);
}

Label::Label(Rect frame) : View(frame) {
    setUserInteractionEnabled(false);
}

// Measures the text without limits at the set size, then scales by frame width over text width.
// Size 17 with text 200 wide in a frame of 100 gives 8.5; a minimum scale of 0.75 raises that to
// 12.75, and the text then stays wider than the frame.
double Label::effectiveFontSize() const {
    if (!adjustsFontSize_ || numberOfLines_ != 1 || frame().size.width <= 0) return fontSize_;
    double width = TextMeasure::sizeOfText(text_, fontSize_, 0, 0, bold_, leadColor_.has_value()).width;
    if (width <= frame().size.width) return fontSize_;
    double scaled = fontSize_ * frame().size.width / width;
    double floorSize = fontSize_ * minimumScaleFactor_;
    return std::max(scaled, floorSize);
}

Size Label::sizeThatFits(Size size) const {
    double width = numberOfLines_ == 1 ? 0 : size.width;
    return TextMeasure::sizeOfText(text_, effectiveFontSize(), width, numberOfLines_, bold_,
                                   leadColor_.has_value());
}

std::string Label::describeContent() const {
    return " " + quoteForDescription(text_);
}

void Label::registerInterfaceClass(ViewClassRegistry& registry) {
    ViewClassBuilder<Label>("Label", "View")
        .string("text", &Label::setText)
        .positiveNumber("fontSize", &Label::setFontSize)
        .boolean("bold", &Label::setBold)
        .count<std::size_t>("numberOfLines", &Label::setNumberOfLines)
        .color("textColor", &Label::setTextColor)
        .choice<TextAlignment>("textAlignment",
                               {{"left", TextAlignment::Left},
                                {"center", TextAlignment::Center},
                                {"right", TextAlignment::Right}},
                               &Label::setTextAlignment)
        .boolean("adjustsFontSizeToFitWidth", &Label::setAdjustsFontSizeToFitWidth)
        .number("minimumScaleFactor", &Label::setMinimumScaleFactor)
        .registerIn(registry);
}

}  // namespace platform
