/*
 * Builds the Box Connect panel through the shared panel loader and gives the inherited failure
 * display its localized Box headline.
 */
#include "Sources/CloudStorage/Box/BoxAuthenticationView.h"

#include "Platform/Foundation/LocalizationTable.h"

namespace lumora {

std::shared_ptr<BoxAuthenticationView> BoxAuthenticationView::viewFromNib() {
    return connectPanelFromNib<BoxAuthenticationView>();
}

void BoxAuthenticationView::showAuthenticationFail() {
    showFailureWithTitle(platform::localizedString("boxnet_network_failure"));
}

}  // namespace lumora
