#pragma once

#include <optional>

#include "Platform/UI/View.h"

namespace platform {

class ViewClassRegistry;

// A bar that shows a fraction done, kept within 0..1 (a value that is not a
// number counts as 0).
class ProgressView : public View {
public:
    ProgressView() { setUserInteractionEnabled(false); }
    explicit ProgressView(Rect frame) : View(frame) { setUserInteractionEnabled(false); }
    std::string className() const override { return "ProgressView"; }
    // Makes files able to name the class and set its properties.
    static void registerInterfaceClass(ViewClassRegistry& registry);
    void draw(DrawContext& context) const override;

    double progress() const { return progress_; }
    void setProgress(double p, bool animated = false);
    std::optional<Color> progressTintColor() const { return tint_; }
    void setProgressTintColor(std::optional<Color> c) { tint_ = c; }

protected:
    std::string describeContent() const override;

private:
    double progress_ = 0;
    std::optional<Color> tint_;
};

}  // namespace platform
