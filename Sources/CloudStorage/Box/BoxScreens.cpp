/*
 * Enters the Box browser in the screen catalogue, built from its interface file, under the class's
 * own name.
 */
#include "Sources/CloudStorage/Box/BoxScreens.h"

#include "App/Kit/Screens/ScreenCatalogue.h"
#include "Sources/CloudStorage/Box/BoxPluginViewController.h"

namespace lumora {

void registerBoxScreens(ScreenCatalogue& catalogue) {
    catalogue.add("BoxPluginViewController", interfaceScreen<BoxPluginViewController>());
}

}  // namespace lumora
