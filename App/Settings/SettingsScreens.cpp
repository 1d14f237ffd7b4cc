/*
 * Registers the settings screen in the catalogue under its class name, with a plain factory.
 */
#include "App/Settings/SettingsScreens.h"

#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Settings/MoreViewController.h"

namespace lumora {

void registerSettingsScreens(ScreenCatalogue& catalogue) {
    catalogue.add("MoreViewController", plainScreen<MoreViewController>());
}

}  // namespace lumora
