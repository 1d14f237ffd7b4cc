#pragma once

namespace lumora {

class ScreenCatalogue;

// The directory's terms of use and the connection security details, which
// the service details screen opens. Their real callers make them with their
// disclaimers or level; the catalogue's rows (no disclaimers, level 0) are
// for the runner and the screens that open them by name.
void registerTermsAndSecurityScreens(ScreenCatalogue& catalogue);

}  // namespace lumora
