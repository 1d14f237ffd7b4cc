/*
 * Registers the job list in the screen catalogue, so that it can be made by name.
 */
#include "Jobs/History/JobHistoryScreens.h"

#include "App/Kit/Screens/ScreenCatalogue.h"
#include "Jobs/History/JobHistoryViewController.h"

namespace lumora {

void registerJobHistoryScreens(ScreenCatalogue& catalogue) {
    catalogue.add("JobHistoryViewController", interfaceScreen<JobHistoryViewController>());
}

}  // namespace lumora
