/*
 * Declares the clipboard registration; a forward declaration of the catalogue is enough here.
 */
#pragma once

namespace lumora {

class ScreenCatalogue;

void registerClipboardScreens(ScreenCatalogue& catalogue);

}  // namespace lumora
