/*
 * Enters the five screens of the activation flow in the catalogue, each under its class name.
 * Callers ask by that string, so a changed name here has to be changed in their calls to make()
 * too.
 */
#include "App/Activation/ActivationScreens.h"

#include "App/Activation/ActivateAppViewController.h"
#include "App/Activation/KVTermsOfUseViewController.h"
#include "App/Activation/RequestActivationViewController.h"
#include "App/Activation/ServiceSelectionTableViewController.h"
#include "App/Activation/VerifyHostnameEnterpriseViewController.h"
#include "App/Kit/Screens/ScreenCatalogue.h"

namespace lumora {

void registerActivationScreens(ScreenCatalogue& catalogue) {
    // Registered with interfaceScreen because the caller chooses the page: the about screen passes
    // KVLicenseViewController to get the legal information from this same class.
    catalogue.add("KVTermsOfUseViewController", interfaceScreen<KVTermsOfUseViewController>());
    catalogue.add("ServiceSelectionTableViewController", plainScreen<ServiceSelectionTableViewController>());
    catalogue.add("RequestActivationViewController", interfaceScreen<RequestActivationViewController>());
    catalogue.add("ActivateAppViewController", interfaceScreen<ActivateAppViewController>());
    catalogue.add("VerifyHostnameEnterpriseViewController",
                  plainScreen<VerifyHostnameEnterpriseViewController>());
}

}  // namespace lumora
