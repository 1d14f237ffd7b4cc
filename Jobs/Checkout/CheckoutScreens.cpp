/*
 * Enters the checkout web screen in the given catalogue under the name it is looked up by.
 */
#include "Jobs/Checkout/CheckoutScreens.h"

#include "App/Kit/Screens/ScreenCatalogue.h"
#include "Jobs/Checkout/JobFinalizeWebViewController.h"

namespace lumora {

void registerCheckoutScreens(ScreenCatalogue& catalogue) {
    catalogue.add("JobFinalizeWebViewController", interfaceScreen<JobFinalizeWebViewController>());
}

}  // namespace lumora
