/*
 * Registers two factories in the screen catalogue under the names of the controllers they make.
 * Each factory turns a ScreenRequest into a controller, hands it the request's job when there is
 * one, and returns it as a plain ViewController.
 */
#include "Destinations/Location/LocationScreens.h"

#include "App/Kit/Screens/ScreenCatalogue.h"
#include "Destinations/Location/ServiceDetailsEvenMoreViewController.h"
#include "Destinations/Location/ServiceDetailsMoreViewController.h"
#include "Services/DataModel/JobInfo.h"

namespace lumora {

void registerLocationScreens(ScreenCatalogue& catalogue) {
    // A job's detail names its job: the sections of its location with the
    // job's messages.
    catalogue.add("ServiceDetailsMoreViewController",
                  [](const ScreenRequest& request) -> std::shared_ptr<platform::ViewController> {
                      // An empty interface name goes to the default constructor, which leaves the
                      // choice to the class; any other name is passed on.
                      auto screen =
                          request.interface.empty()
                              ? std::make_shared<ServiceDetailsMoreViewController>()
                              : std::make_shared<ServiceDetailsMoreViewController>(request.interface);
                      // Without a job the screen is still made and returned, just with nothing
                      // set.
                      if (request.job) screen->setJobInfo(request.job);
                      return screen;
                  });
    // A job's detail names its job and the page (99: its service
    // information).
    catalogue.add("ServiceDetailsEvenMoreViewController",
                  [](const ScreenRequest& request) -> std::shared_ptr<platform::ViewController> {
                      auto screen =
                          request.interface.empty()
                              ? std::make_shared<ServiceDetailsEvenMoreViewController>()
                              : std::make_shared<ServiceDetailsEvenMoreViewController>(request.interface);
                      // Job and page number go in together before the screen is returned, because
                      // its viewDidLoad reads both.
                      if (request.job)
                          screen->setJobInfoContent(request.job, static_cast<int>(request.option));
                      return screen;
                  });
}

}  // namespace lumora
