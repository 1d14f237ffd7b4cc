/*
 * Hands the storyboard loader two factories under the scenes' class names. They run later, when
 * the loader needs such a scene, so registration has to come before the storyboard is used.
 */
#include "App/Activation/ActivationScenes.h"

#include <memory>

#include "App/Activation/KVTermsOfUseViewController.h"
#include "App/Activation/ServiceSelectionTableViewController.h"
#include "Platform/UI/Storyboard.h"

namespace lumora {

void registerActivationScenes() {
    // The initialiser of a local static runs once, so repeated calls register nothing again.
    static const bool registered = [] {
        platform::Storyboard::registerSceneClass(
            "KVTermsOfUseViewController", [](const std::string& interface) {
                // A scene without an interface name becomes the terms page.
                return std::make_shared<KVTermsOfUseViewController>(
                    interface.empty() ? KVTermsOfUseViewController::kTermsInterface : interface);
            });
        platform::Storyboard::registerSceneClass(
            "ServiceSelectionTableViewController",
            [](const std::string&) { return std::make_shared<ServiceSelectionTableViewController>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace lumora
