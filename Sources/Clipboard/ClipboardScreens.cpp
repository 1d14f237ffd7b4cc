/*
 * Adds the clipboard screen to the catalogue under the same name that its className() returns.
 */
#include "Sources/Clipboard/ClipboardScreens.h"

#include "App/Kit/Screens/ScreenCatalogue.h"
#include "Sources/Clipboard/ClipboardPluginViewController.h"

namespace lumora {

void registerClipboardScreens(ScreenCatalogue& catalogue) {
    catalogue.add("ClipboardPluginViewController", interfaceScreen<ClipboardPluginViewController>());
}

}  // namespace lumora
