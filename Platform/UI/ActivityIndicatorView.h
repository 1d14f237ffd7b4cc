#pragma once

#include <optional>

#include "Platform/UI/View.h"

namespace platform {

class ViewClassRegistry;

enum class ActivityIndicatorStyle { White, WhiteLarge, Gray };

// A spinner. With hidesWhenStopped (the default) it hides itself when it
// stops and shows itself when it starts.
class ActivityIndicatorView : public View {
public:
    explicit ActivityIndicatorView(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);
    explicit ActivityIndicatorView(Rect frame);
    std::string className() const override { return "ActivityIndicatorView"; }
    // Makes files able to name the class and set its properties.
    static void registerInterfaceClass(ViewClassRegistry& registry);
    void draw(DrawContext& context) const override;

    ActivityIndicatorStyle style() const { return style_; }
    void setStyle(ActivityIndicatorStyle s) { style_ = s; }
    std::optional<Color> color() const { return color_; }
    void setColor(std::optional<Color> c) { color_ = c; }

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool on);

    // 37 x 37 for the large style, 20 x 20 otherwise.
    Size sizeThatFits(Size size) const override;

protected:
    std::string describeContent() const override { return animating_ ? " (animating)" : " (stopped)"; }

private:
    ActivityIndicatorStyle style_;
    std::optional<Color> color_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
};

}  // namespace platform
