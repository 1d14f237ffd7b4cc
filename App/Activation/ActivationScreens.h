#pragma once

namespace lumora {

class ScreenCatalogue;

// The activation flow's screens: terms, service selection, sign-up, the
// activation code and the enterprise server.
void registerActivationScreens(ScreenCatalogue& catalogue);

}  // namespace lumora
