#include "Destinations/Details/ServiceDetailsScreens.h"

#include "App/Kit/ScreenCatalogue.h"
#include "Destinations/Details/ServiceDetailsViewController.h"

namespace lumora {

void registerServiceDetailsScreens(ScreenCatalogue& catalogue) {
    catalogue.add("ServiceDetailsViewController", plainScreen<ServiceDetailsViewController>());
}

}  // namespace lumora
