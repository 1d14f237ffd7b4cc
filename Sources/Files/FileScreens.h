#pragma once

namespace lumora {

class ScreenCatalogue;

// The shared-files source and the file preview of the file lists.
void registerFileScreens(ScreenCatalogue& catalogue);

}  // namespace lumora
