#pragma once

namespace lumora {

class ScreenCatalogue;

// The map of printers and locations.
void registerMapScreens(ScreenCatalogue& catalogue);

}  // namespace lumora
