#pragma once

namespace lumora {

class ScreenCatalogue;

// The Box content source.
void registerBoxScreens(ScreenCatalogue& catalogue);

}  // namespace lumora
