#pragma once

namespace lumora {

class ScreenCatalogue;

// The about screen.
void registerAboutScreens(ScreenCatalogue& catalogue);

}  // namespace lumora
