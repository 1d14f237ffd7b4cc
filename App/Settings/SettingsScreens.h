#pragma once

namespace lumora {

class ScreenCatalogue;

// The settings.
void registerSettingsScreens(ScreenCatalogue& catalogue);

}  // namespace lumora
