/*
 * Enters the select-printer screen in the catalogue under its class name, the key for making it.
 */
#include "Destinations/SelectPrinter/SelectPrinterScreens.h"

#include "App/Kit/Screens/ScreenCatalogue.h"
#include "Destinations/SelectPrinter/SelectPrinterViewController.h"

namespace lumora {

void registerSelectPrinterScreens(ScreenCatalogue& catalogue) {
    catalogue.add("SelectPrinterViewController", plainScreen<SelectPrinterViewController>());
}

}  // namespace lumora
