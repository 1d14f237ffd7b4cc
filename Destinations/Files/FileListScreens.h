#pragma once

namespace lumora {

class ScreenCatalogue;

// The file list of a print and its file preview.
void registerFileListScreens(ScreenCatalogue& catalogue);

}  // namespace lumora
