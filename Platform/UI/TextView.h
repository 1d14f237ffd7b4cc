#pragma once

#include <string>
#include <vector>

#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"

namespace platform {

class ViewClassRegistry;

// A block of text of any length, wrapping at the view's width (read-only
// unless made editable). Measured by TextMeasure, inside a margin of 8
// points above and below the text and 5 points at each side.
class TextView : public View {
public:
    static constexpr double kVerticalInset = 8;
    static constexpr double kHorizontalPadding = 5;

    TextView() = default;
    explicit TextView(Rect frame) : View(frame) {}
    std::string className() const override { return "TextView"; }
    // Makes files able to name the class and set its properties.
    static void registerInterfaceClass(ViewClassRegistry& registry);
    void draw(DrawContext& context) const override;

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    double fontSize() const { return fontSize_; }
    void setFontSize(double size) { fontSize_ = size > 0 ? size : fontSize_; }
    bool isEditable() const { return editable_; }
    void setEditable(bool on) { editable_ = on; }
    Color textColor() const { return textColor_; }
    void setTextColor(Color c) { textColor_ = c; }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a) { alignment_ = a; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on) { scrollEnabled_ = on; }
    // Web links in the text become tappable (the device's link detection).
    bool detectsLinks() const { return detectsLinks_; }
    void setDetectsLinks(bool on) { detectsLinks_ = on; }
    // The web addresses in the text ("http://", "https://" or "www."
    // up to the next space), in order; none while links are not detected.
    std::vector<std::string> detectedLinks() const;
    // The user taps the link at that index: the application opens it ("www."
    // addresses as "http://"). False when there is no such link or the
    // application refused it.
    bool userTapLink(std::size_t index);

    // The given width (or the view's, for 0), and the height the wrapped
    // text needs with its margins.
    Size sizeThatFits(Size size) const override;

protected:
    std::string describeContent() const override;
    std::string defaultAccessibilityLabel() const override { return text_; }

private:
    std::string text_;
    double fontSize_ = 12;
    bool editable_ = false;
    Color textColor_{0, 0, 0, 255};
    TextAlignment alignment_ = TextAlignment::Left;
    bool scrollEnabled_ = true;
    bool detectsLinks_ = false;
};

}  // namespace platform
