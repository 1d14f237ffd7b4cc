/*
 * Adds the shared-files list and the file preview to the catalogue handed in, each under the name
 * it is later asked for by.
 */
#include "Sources/Files/FileScreens.h"

#include "App/Kit/Screens/ScreenCatalogue.h"
#include "Sources/Files/iTunesSharedPluginPreviewView.h"
#include "Sources/Files/iTunesSharedPluginViewController.h"

namespace lumora {

void registerFileScreens(ScreenCatalogue& catalogue) {
    catalogue.add("iTunesSharedPluginViewController", interfaceScreen<iTunesSharedPluginViewController>());
    catalogue.add("iTunesSharedPluginPreviewView", interfaceScreen<iTunesSharedPluginPreviewView>());
}

}  // namespace lumora
