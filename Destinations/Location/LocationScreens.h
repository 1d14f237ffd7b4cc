#pragma once

namespace lumora {

class ScreenCatalogue;

// A location's sections list and its full pages.
void registerLocationScreens(ScreenCatalogue& catalogue);

}  // namespace lumora
