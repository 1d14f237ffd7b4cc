/*
 * A control that owns a title label filling its bounds and a flag that is set while a refresh
 * runs. A pull reports a value change to the registered actions, and further pulls are refused
 * until the flag is cleared.
 */
#include "Platform/UI/RefreshControl.h"

#include "Platform/UI/Label.h"

namespace platform {

RefreshControl::RefreshControl() : Control(Rect::make(0, 0, 320, kHeight)) {
    label_ = std::make_shared<Label>();
    label_->setFontSize(13);
    label_->setTextAlignment(TextAlignment::Center);
    label_->setTextColor(Color::fromRgb(118, 118, 118));
    addSubview(label_);
}

void RefreshControl::setAttributedTitle(std::string title) {
    title_ = std::move(title);
    label_->setText(title_);
}

bool RefreshControl::pull() {
    if (refreshing_ || !isEnabled()) return false;
    // Set before the actions run, so a handler that ends the refreshing at once is not overwritten
    // afterwards.
    refreshing_ = true;
    sendActionsForControlEvents(ControlEventValueChanged);
    return true;
}

void RefreshControl::layoutSubviews() {
    const auto b = bounds();
    label_->setFrame(Rect::make(0, 0, b.width(), b.height()));
}

}  // namespace platform
