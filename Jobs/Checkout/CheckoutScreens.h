#pragma once

namespace lumora {

class ScreenCatalogue;

// The job's external checkout web step, which the job list and the job
// detail screen open.
void registerCheckoutScreens(ScreenCatalogue& catalogue);

}  // namespace lumora
