#pragma once

namespace lumora {

class ScreenCatalogue;

// The job list ("Printouts").
void registerJobHistoryScreens(ScreenCatalogue& catalogue);

}  // namespace lumora
