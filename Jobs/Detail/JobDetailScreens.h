#pragma once

namespace lumora {

class ScreenCatalogue;

// The job detail screen, made with the job of the request.
void registerJobDetailScreens(ScreenCatalogue& catalogue);

}  // namespace lumora
