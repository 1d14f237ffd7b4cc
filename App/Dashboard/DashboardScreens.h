#pragma once

namespace lumora {

class ScreenCatalogue;

// The dashboard.
void registerDashboardScreens(ScreenCatalogue& catalogue);

}  // namespace lumora
