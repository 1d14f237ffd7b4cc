/*
 * Shows an alert with a spinning activity indicator and no buttons, so it stays up until close()
 * is called from code.
 */
#include "App/CustomActivityView.h"

#include <optional>
#include <vector>

namespace lumora {

using platform::ActivityIndicatorStyle;
using platform::ActivityIndicatorView;
using platform::Rect;

CustomActivityView::CustomActivityView(std::string title, std::string message)
    : AlertView(std::move(title), std::move(message), {}, std::nullopt, std::vector<std::string>{}),
      activityView_(std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::WhiteLarge)) {
    activityView_->setFrame(Rect::make(125, 80, 30, 30));
    addSubview(activityView_);
    activityView_->startAnimating();
}

void CustomActivityView::close() {
    // Without a cancel button the index may be negative; 0 is passed then.
    const int index = cancelButtonIndex() >= 0 ? cancelButtonIndex() : 0;
    dismissWithClickedButtonIndex(index, false);
}

}  // namespace lumora
