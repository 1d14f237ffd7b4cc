#pragma once

namespace lumora {

class ScreenCatalogue;

// The Dropbox content source.
void registerDropboxScreens(ScreenCatalogue& catalogue);

}  // namespace lumora
