/*
 * Fills a Connect panel from an interface file through named outlets, and switches it to its
 * failure look on request.
 */
#include "Sources/CloudStorage/Common/CloudConnectPanel.h"

#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/InterfaceLoader.h"

namespace lumora {

bool CloudConnectPanel::loadNamed(const char* interfaceName) {
    platform::InterfaceBindings bindings;
    bindings.bindOutlet("title", &title_);
    bindings.bindOutlet("description", &description_);
    bindings.bindOutlet("loginButton", &loginButton_);
    bindings.bindOutlet("authImage", &authImage_);
    bindings.bindOutlet("loginImage", &loginImage_);
    auto loaded = platform::InterfaceLoader::loadNamed(interfaceName, bindings);
    // The button and the failure mark are used right below, so an interface file without either
    // counts as not loaded.
    if (!loaded.ok() || loaded.objects.empty() || !loginButton_ || !loginImage_) return false;
    view_ = loaded.objects.front();
    loginButton_->setTitleForState(platform::localizedString("Connect"), platform::ControlStateNormal);
    auto& label = loginButton_->titleLabel();
    label.setFontSize(17);
    label.setBold(true);
    // Shrinks to fit down to 12 points.
    label.setAdjustsFontSizeToFitWidth(true);
    // The factor is relative to the 17 point size set above: 12/17 of 17 is 12, so the two change
    // together.
    label.setMinimumScaleFactor(12.0 / 17.0);
    loginImage_->setHidden(true);
    return true;
}

void CloudConnectPanel::showFailureWithTitle(const std::string& headline) {
    loginImage_->setHidden(false);
    title_->setText(headline);
}

}  // namespace lumora
