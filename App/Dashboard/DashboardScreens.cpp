/*
 * Registers the dashboard screen in the catalogue under its class name, for making by that name.
 */
#include "App/Dashboard/DashboardScreens.h"

#include "App/Dashboard/DashBoardViewController.h"
#include "App/Kit/Screens/ScreenCatalogue.h"

namespace lumora {

void registerDashboardScreens(ScreenCatalogue& catalogue) {
    catalogue.add("DashBoardViewController", plainScreen<DashBoardViewController>());
}

}  // namespace lumora
