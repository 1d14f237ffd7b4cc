#pragma once

#include <memory>
#include <string>

namespace platform {

class View;

// The least of a layout constraint that the screens need: a named vertical
// offset of one view inside its superview. Setting the constant moves the
// view's top to it at once (this layer lays nothing out later). Interface
// files declare one per view with "topConstraint" and bind it as an outlet.
class LayoutConstraint {
public:
    LayoutConstraint(std::weak_ptr<View> view, double constant);

    double constant() const { return constant_; }
    void setConstant(double value);
    std::shared_ptr<View> firstItem() const { return view_.lock(); }

private:
    std::weak_ptr<View> view_;
    double constant_ = 0;
};

}  // namespace platform
