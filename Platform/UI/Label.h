#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "Platform/UI/View.h"

namespace platform {

class ViewClassRegistry;

enum class TextAlignment { Left, Center, Right };

// A text on the screen, measured by TextMeasure in the font it is drawn in.
// A new label does not take taps (its cell or control does).
class Label : public View {
public:
    Label();
    explicit Label(Rect frame);
    std::string className() const override { return "Label"; }
    // Makes files able to name the class and set its properties.
    static void registerInterfaceClass(ViewClassRegistry& registry);
    void draw(DrawContext& context) const override;

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    double fontSize() const { return fontSize_; }
    void setFontSize(double size) { fontSize_ = size > 0 ? size : fontSize_; }
    bool isBold() const { return bold_; }
    void setBold(bool bold) { bold_ = bold; }
    // 1 by default; 0 means as many as the text needs.
    std::size_t numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(std::size_t n) { numberOfLines_ = n; }
    Color textColor() const { return textColor_; }
    void setTextColor(Color c) { textColor_ = c; }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a) { alignment_ = a; }
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
    void setAdjustsFontSizeToFitWidth(bool on) { adjustsFontSize_ = on; }
    double minimumScaleFactor() const { return minimumScaleFactor_; }
    void setMinimumScaleFactor(double f) { minimumScaleFactor_ = f; }
    // A title line over the text: when set and the text holds a line break,
    // the part before the first break is drawn in the bold font of the
    // label's size and in this colour, the rest as the label says. Sizes
    // are measured the same way.
    const std::optional<Color>& leadColor() const { return leadColor_; }
    void setLeadColor(std::optional<Color> color) { leadColor_ = color; }

    // The font size the text is drawn at: the set size, or, when the label
    // shrinks to fit and is one line, the largest size down to the minimum
    // scale at which the text fits the width.
    double effectiveFontSize() const;
    // The text's size within `size.width` (0: no limit), honouring the
    // number of lines.
    Size sizeThatFits(Size size) const override;

protected:
    std::string describeContent() const override;
    std::string defaultAccessibilityLabel() const override { return text_; }

private:
    std::string text_;
    double fontSize_ = 17;
    bool bold_ = false;
    std::size_t numberOfLines_ = 1;
    Color textColor_{0, 0, 0, 255};
    TextAlignment alignment_ = TextAlignment::Left;
    bool adjustsFontSize_ = false;
    double minimumScaleFactor_ = 0;
    std::optional<Color> leadColor_;
};

}  // namespace platform
