/*
 * Enters the about screen in the catalogue under its class name, the string by which callers ask
 * for it.
 */
#include "App/About/AboutScreens.h"

#include "App/About/AboutViewController.h"
#include "App/Kit/Screens/ScreenCatalogue.h"

namespace lumora {

void registerAboutScreens(ScreenCatalogue& catalogue) {
    catalogue.add("AboutViewController", plainScreen<AboutViewController>());
}

}  // namespace lumora
