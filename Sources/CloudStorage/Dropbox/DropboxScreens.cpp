/*
 * Ties the Dropbox screen's name to the maker of its class, so the catalogue can build it by name.
 */
#include "Sources/CloudStorage/Dropbox/DropboxScreens.h"

#include "App/Kit/Screens/ScreenCatalogue.h"
#include "Sources/CloudStorage/Dropbox/DropboxPluginViewController.h"

namespace lumora {

void registerDropboxScreens(ScreenCatalogue& catalogue) {
    catalogue.add("DropboxPluginViewController", interfaceScreen<DropboxPluginViewController>());
}

}  // namespace lumora
