#pragma once

namespace lumora {

class ScreenCatalogue;

// The printer selection the print entry opens.
void registerSelectPrinterScreens(ScreenCatalogue& catalogue);

}  // namespace lumora
