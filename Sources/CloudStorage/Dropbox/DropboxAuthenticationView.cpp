#include "Sources/CloudStorage/Dropbox/DropboxAuthenticationView.h"

#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/InterfaceLoader.h"

namespace lumora {

std::shared_ptr<DropboxAuthenticationView> DropboxAuthenticationView::viewFromNib() {
    auto panel = std::make_shared<DropboxAuthenticationView>();
    platform::InterfaceBindings bindings;
    bindings.bindOutlet("title", &panel->title_);
    bindings.bindOutlet("description", &panel->description_);
    bindings.bindOutlet("loginButton", &panel->loginButton_);
    bindings.bindOutlet("authImage", &panel->authImage_);
    bindings.bindOutlet("loginImage", &panel->loginImage_);
    auto loaded = platform::InterfaceLoader::loadNamed(kInterfaceName, bindings);
    if (!loaded.ok() || loaded.objects.empty()) return nullptr;
    panel->view_ = loaded.objects.front();
    panel->loginButton_->setTitleForState(platform::localizedString("Connect"), platform::ControlStateNormal);
    auto& label = panel->loginButton_->titleLabel();
    label.setFontSize(17);
    label.setBold(true);
    // Shrinks to fit down to 12 points.
    label.setAdjustsFontSizeToFitWidth(true);
    label.setMinimumScaleFactor(12.0 / 17.0);
    panel->loginImage_->setHidden(true);
    return panel;
}

void DropboxAuthenticationView::showAuthenticationFail() {
    loginImage_->setHidden(false);
    title_->setText(platform::localizedString("hint86"));
}

}  // namespace lumora
