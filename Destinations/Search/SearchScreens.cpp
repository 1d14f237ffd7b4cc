/*
 * Enters the two search screens in the catalogue under their class names, the keys other code
 * passes to make(), as the select-printer screen does with "SearchResultsViewController".
 */
#include "Destinations/Search/SearchScreens.h"

#include "App/Kit/Screens/ScreenCatalogue.h"
#include "Destinations/Search/EnterpriseServicesViewController.h"
#include "Destinations/Search/SearchResultsViewController.h"

namespace lumora {

void registerSearchScreens(ScreenCatalogue& catalogue) {
    catalogue.add("EnterpriseServicesViewController", plainScreen<EnterpriseServicesViewController>());
    catalogue.add("SearchResultsViewController", plainScreen<SearchResultsViewController>());
}

}  // namespace lumora
