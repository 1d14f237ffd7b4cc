/*
 * Builds the Dropbox Connect panel through the shared loader and gives the shared failure look its
 * own localized headline.
 */
#include "Sources/CloudStorage/Dropbox/DropboxAuthenticationView.h"

#include "Platform/Foundation/LocalizationTable.h"

namespace lumora {

std::shared_ptr<DropboxAuthenticationView> DropboxAuthenticationView::viewFromNib() {
    return connectPanelFromNib<DropboxAuthenticationView>();
}

void DropboxAuthenticationView::showAuthenticationFail() {
    showFailureWithTitle(platform::localizedString("hint86"));
}

}  // namespace lumora
