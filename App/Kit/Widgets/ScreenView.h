#pragma once

#include <functional>
#include <string>

#include "Platform/UI/View.h"

namespace lumora {

// The root view of a screen that lays its parts out itself: it asks its
// screen whenever its size changes, also when a container lays out the tree
// without asking the screen (a form sheet taking its size on a tablet).
// Interface files name it "ScreenView".
class ScreenView : public platform::View {
public:
    std::string className() const override { return "View"; }
    // The screen's layout; the screen captures itself by plain pointer.
    void setLayoutAction(std::function<void()> action) { layout_ = std::move(action); }
    void layoutSubviews() override {
        platform::View::layoutSubviews();
        if (layout_) layout_();
    }
    static void registerInterfaceClass();

private:
    std::function<void()> layout_;
};

}  // namespace lumora
