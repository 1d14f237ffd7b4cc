/*
 * Builds an alert without buttons that carries a running spinner, and ties it optionally to a
 * screen. The conditional closers each test that the box is showing and whose it is before they
 * dismiss it, and they return whether they did.
 */
#include "App/Kit/Widgets/CustomActivityView.h"

#include <memory>
#include <optional>
#include <vector>

namespace lumora {

using platform::ActivityIndicatorStyle;
using platform::Rect;

CustomActivityView::CustomActivityView(std::string title, std::string message)
    : AlertView(std::move(title), std::move(message), {}, std::nullopt, std::vector<std::string>{}),
      activityView_(std::make_shared<platform::ActivityIndicatorView>(ActivityIndicatorStyle::WhiteLarge)) {
    activityView_->setFrame(Rect::make(125, 80, 30, 30));
    // The large spinner is white; the platform's alert box is light, so the
    // spinner takes the grey of the box's text to be seen.
    activityView_->setColor(platform::Color::fromRgb(100, 100, 100));
    addSubview(activityView_);
    activityView_->startAnimating();
}

void CustomActivityView::close() {
    // A negative cancel index means there is no cancel button, so index 0 is used.
    const int index = cancelButtonIndex() >= 0 ? cancelButtonIndex() : 0;
    dismissWithClickedButtonIndex(index, false);
}

void CustomActivityView::showFor(const std::shared_ptr<platform::ViewController>& screen) {
    // The screen is set first, so the box already belongs to it when it appears.
    setScreen(screen);
    show();
}

bool CustomActivityView::closeFor(const platform::ViewController& screen) {
    if (!isShowing() || !isOfScreen(screen)) return false;
    close();
    return true;
}

bool CustomActivityView::closeIfOfNoScreen() {
    if (!isShowing() || hasScreen()) return false;
    close();
    return true;
}

bool CustomActivityView::closeIfItsScreenWasLetGo() {
    // hasScreen() true with a null screen() means a screen was set but no longer exists.
    if (!isShowing() || !hasScreen() || screen()) return false;
    close();
    return true;
}

}  // namespace lumora
