#include "Platform/UI/LayoutConstraint.h"

#include "Platform/UI/View.h"

namespace platform {

LayoutConstraint::LayoutConstraint(std::weak_ptr<View> view, double constant)
    : view_(std::move(view)), constant_(constant) {}

void LayoutConstraint::setConstant(double value) {
    constant_ = value;
    // A view that is gone leaves the constant alone to read.
    auto view = view_.lock();
    if (!view) return;
    Rect frame = view->frame();
    frame.origin.y = value;
    view->setFrame(frame);
}

}  // namespace platform
