/*
 * Enters two details screens in the catalogue passed in, each keyed by its class name.
 */
#include "Destinations/Details/ServiceDetailsScreens.h"

#include "App/Kit/Screens/ScreenCatalogue.h"
#include "Destinations/Details/ServiceDetailsViewController.h"
#include "Destinations/Details/WiFiPrinterDetailsViewController.h"

namespace lumora {

void registerServiceDetailsScreens(ScreenCatalogue& catalogue) {
    // The compiler doesn't tie the string to the type: renaming the class leaves the key as it
    // was.
    catalogue.add("ServiceDetailsViewController", plainScreen<ServiceDetailsViewController>());
    catalogue.add("WiFiPrinterDetailsViewController", plainScreen<WiFiPrinterDetailsViewController>());
}

}  // namespace lumora
