/*
 * Puts two screen factories into the catalogue under their interface names. Each factory ignores
 * the request and makes a new screen on every call; a terms screen made this way has no disclaimer
 * to show, and its first Accept tap already reports acceptance.
 */
#include "Destinations/Terms/TermsAndSecurityScreens.h"

#include "App/Kit/Screens/ScreenCatalogue.h"
#include "Destinations/Security/SecurityDetailsViewController.h"
#include "Destinations/Terms/DirectoryTermsOfUse.h"

namespace lumora {

void registerTermsAndSecurityScreens(ScreenCatalogue& catalogue) {
    catalogue.add(
        DirectoryTermsOfUse::kInterfaceName,
        [](const ScreenRequest&) -> std::shared_ptr<platform::ViewController> {
            return std::make_shared<DirectoryTermsOfUse>(std::vector<std::shared_ptr<Disclaimer>>{});
        });
    catalogue.add(SecurityDetailsViewController::kInterfaceName,
                  [](const ScreenRequest&) -> std::shared_ptr<platform::ViewController> {
                      return std::make_shared<SecurityDetailsViewController>(0);
                  });
}

}  // namespace lumora
