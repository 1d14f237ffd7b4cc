#pragma once

namespace lumora {

class ScreenCatalogue;

// The details of a printer or provider, and the screens it opens.
void registerServiceDetailsScreens(ScreenCatalogue& catalogue);

}  // namespace lumora
