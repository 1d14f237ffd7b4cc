// The InterfaceHelper operations that make or dress controls and alerts.
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/Control.h"
#include "Platform/UI/ResizableImage.h"

namespace lumora {
namespace {

// Button backgrounds keep their rounded ends: only the middle stretches.
constexpr double kButtonCapWidth = 20;

// The insets hold back 20 at the left and right and nothing at the top or bottom: an image 50 wide
// keeps 40 in its two ends and has 10 left to stretch, while its whole height may stretch.
platform::ResizableImage buttonBackground(std::string_view name) {
    return platform::ResizableImage::named(name).resizableImageWithCapInsets(
        platform::EdgeInsets{0, kButtonCapWidth, 0, kButtonCapWidth});
}

}  // namespace

std::shared_ptr<platform::BarButtonItem> InterfaceHelper::barButtonWithImageAndActionForTarget(
    std::string_view imageName, platform::BarButtonItem::Action action) {
    auto item = platform::BarButtonItem::withImage(platform::ResizableImage::named(imageName),
                                                   platform::BarButtonItemStyle::Plain, std::move(action));
    item->setTintColor(mediumGrayColor());
    // Only the normal state is given this background; the other states stay as the item came.
    item->setBackgroundImageForState(platform::ResizableImage::named("1x1"), platform::ControlStateNormal);
    return item;
}

// Unlike the image variant, the text item gets a tint but no background image. Title and action
// are taken by value and moved on, so a caller that passes temporaries pays for no copy.
std::shared_ptr<platform::BarButtonItem> InterfaceHelper::barButtonBlueWithTextAndActionForTarget(
    std::string title, platform::BarButtonItem::Action action) {
    auto item = platform::BarButtonItem::withTitle(std::move(title), platform::BarButtonItemStyle::Plain,
                                                   std::move(action));
    item->setTintColor(kvBlueColor());
    return item;
}

// One pressed picture serves both Highlighted and Selected, so a button left selected looks the
// same as one held down. Backgrounds already set for other states stay.
void InterfaceHelper::configureButtonWithNormalBackgroundAndPressed(platform::Button& button,
                                                                    std::string_view normal,
                                                                    std::string_view pressed) {
    button.setBackgroundImageForState(buttonBackground(normal), platform::ControlStateNormal);
    const auto pressedImage = buttonBackground(pressed);
    button.setBackgroundImageForState(pressedImage, platform::ControlStateHighlighted);
    button.setBackgroundImageForState(pressedImage, platform::ControlStateSelected);
}

void InterfaceHelper::configureBlueButton(platform::Button& button) {
    configureButtonWithNormalBackgroundAndPressed(button, "ServiceDetails_BTN_Print_N_",
                                                  "ServiceDetails_BTN_Print_P_");
}

void InterfaceHelper::configureGrayButton(platform::Button& button) {
    configureButtonWithNormalBackgroundAndPressed(button, "ServiceDetails_BTN_Gray_N_",
                                                  "ServiceDetails_BTN_Gray_P_");
}

// The tag is set before show(), so the alert already carries it when the delegate first hears from
// it. The delegate comes as a weak pointer, so this call does not keep it alive. The caller gets
// the alert back already shown.
std::shared_ptr<platform::AlertView> InterfaceHelper::showHomeButtonAlertWithTag(
    std::weak_ptr<platform::AlertViewDelegate> delegate, int tag) {
    auto alert = std::make_shared<platform::AlertView>(
        platform::localizedString("Warning"), platform::localizedString("hint71"), std::move(delegate),
        platform::localizedString("Yes"), std::vector<std::string>{platform::localizedString("No")});
    alert->setTag(tag);
    alert->show();
    return alert;
}

}  // namespace lumora
