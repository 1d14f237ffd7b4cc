#include "Platform/UI/AlertView.h"

#include "Platform/UI/Application.h"
#include "Platform/UI/MainThreadCheck.h"

namespace platform {

AlertView::AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
                     std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : View(Rect::make(0, 0, 284, 141)),
      title_(std::move(title)),
      message_(std::move(message)),
      delegate_(std::move(delegate)) {
    if (cancelButtonTitle) {
        buttons_.push_back(std::move(*cancelButtonTitle));
        cancelIndex_ = 0;
    }
    for (auto& t : otherButtonTitles) buttons_.push_back(std::move(t));
}

int AlertView::addButtonWithTitle(std::string title) {
    buttons_.push_back(std::move(title));
    return static_cast<int>(buttons_.size()) - 1;
}

std::string AlertView::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= numberOfButtons()) return {};
    return buttons_[static_cast<std::size_t>(index)];
}

int AlertView::firstOtherButtonIndex() const {
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (i != cancelIndex_) return i;
    }
    return -1;
}

int AlertView::indexOfButtonTitled(const std::string& title) const {
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (buttons_[static_cast<std::size_t>(i)] == title) return i;
    }
    return -1;
}

void AlertView::show() {
    assertMainThread();
    if (showing_) return;
    showing_ = true;
    auto& app = Application::sharedApplication();
    setCenter(app.screenBounds().center());
    app.alertDidShow(std::static_pointer_cast<AlertView>(shared_from_this()));
}

bool AlertView::clickButtonAtIndex(int index) {
    assertMainThread();
    if (!showing_ || index < 0 || index >= numberOfButtons()) return false;
    auto self = shared_from_this();
    if (auto d = delegate()) d->alertViewClickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
    return true;
}

void AlertView::dismissWithClickedButtonIndex(int index, bool) {
    assertMainThread();
    if (!showing_) return;
    auto self = shared_from_this();
    if (auto d = delegate()) d->alertViewWillDismissWithButtonIndex(*this, index);
    showing_ = false;
    Application::sharedApplication().alertDidHide(this);
    if (auto d = delegate()) d->alertViewDidDismissWithButtonIndex(*this, index);
}

std::string AlertView::describeContent() const {
    std::string out = " " + quoteForDescription(title_);
    if (!message_.empty()) out += " " + quoteForDescription(message_);
    out += " buttons=[";
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (i) out += ", ";
        out += quoteForDescription(buttons_[i]);
    }
    return out + "]";
}

}  // namespace platform
