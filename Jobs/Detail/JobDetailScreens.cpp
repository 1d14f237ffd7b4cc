/*
 * Registers a factory under the job detail screen's interface name; each call builds a new
 * controller for the request's job and passes the interface on only when the request gives one.
 */
#include "Jobs/Detail/JobDetailScreens.h"

#include "App/Kit/Screens/ScreenCatalogue.h"
#include "Jobs/Detail/JobHistoryDetailViewController.h"

namespace lumora {

void registerJobDetailScreens(ScreenCatalogue& catalogue) {
    catalogue.add(JobHistoryDetailViewController::kInterfaceName,
                  [](const ScreenRequest& request) -> std::shared_ptr<platform::ViewController> {
                      if (request.interface.empty())
                          return std::make_shared<JobHistoryDetailViewController>(request.job);
                      return std::make_shared<JobHistoryDetailViewController>(request.job, request.interface);
                  });
}

}  // namespace lumora
