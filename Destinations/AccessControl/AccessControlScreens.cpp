/*
 * Adds the five access-control screens to the catalogue it is given, each under a name constant of
 * its own class.
 */
#include "Destinations/AccessControl/AccessControlScreens.h"

#include "App/Kit/Screens/ScreenCatalogue.h"
#include "Destinations/AccessControl/KVACAuthorizationViewController.h"
#include "Destinations/AccessControl/KVACFileTableViewController.h"
#include "Destinations/AccessControl/KVACPrintViewController.h"
#include "Destinations/AccessControl/KVACPrinterSelectionTableViewController.h"
#include "Destinations/AccessControl/QRCodeViewController.h"

namespace lumora {

void registerAccessControlScreens(ScreenCatalogue& catalogue) {
    // This screen is filed under kInterfaceName, the name its constructor also hands to
    // ViewController, while the other four use kScreenName.
    catalogue.add(KVACAuthorizationViewController::kInterfaceName,
                  plainScreen<KVACAuthorizationViewController>());
    catalogue.add(KVACFileTableViewController::kScreenName, plainScreen<KVACFileTableViewController>());
    catalogue.add(KVACPrintViewController::kScreenName, plainScreen<KVACPrintViewController>());
    catalogue.add(KVACPrinterSelectionTableViewController::kScreenName,
                  plainScreen<KVACPrinterSelectionTableViewController>());
    catalogue.add(QRCodeViewController::kScreenName, plainScreen<QRCodeViewController>());
}

}  // namespace lumora
