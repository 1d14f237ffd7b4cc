#include "Destinations/Map/MapScreens.h"

#include "App/Kit/Screens/ScreenCatalogue.h"
#include "Destinations/Map/MapSearchResultViewController.h"

namespace lumora {

void registerMapScreens(ScreenCatalogue& catalogue) {
    // A job's map (the job detail screen's request) shows the job's place.
    catalogue.add("MapSearchResultViewController",
                  [](const ScreenRequest& request) -> std::shared_ptr<platform::ViewController> {
                      if (request.job) return std::make_shared<MapSearchResultViewController>(request.job);
                      return std::make_shared<MapSearchResultViewController>();
                  });
}

}  // namespace lumora
