#pragma once

namespace lumora {

class ScreenCatalogue;

// The photo source's screens and the tablet's empty detail pane.
void registerPhotoScreens(ScreenCatalogue& catalogue);

}  // namespace lumora
