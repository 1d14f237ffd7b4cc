#pragma once

namespace lumora {

class ScreenCatalogue;

// The enterprise printers and the keyword search results.
void registerSearchScreens(ScreenCatalogue& catalogue);

}  // namespace lumora
