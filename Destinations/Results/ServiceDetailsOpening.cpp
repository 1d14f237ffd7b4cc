/*
 * Chooses a details screen by the service's directory, has the catalogue make it by name and hands
 * it the service and the content.
 */
#include "Destinations/Results/ServiceDetailsOpening.h"

#include "App/Kit/Screens/PendingPrint.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"

namespace lumora {

std::shared_ptr<platform::ViewController> makeServiceDetailsScreen(
    const std::shared_ptr<Service>& service, std::vector<std::shared_ptr<PrintableContent>> content) {
    // The service's own directory, not the display directory; without a service or directory the
    // plain details are made.
    const auto directory = service ? service->Directory() : nullptr;
    const bool wifi = directory && directory->isWIFI();
    auto details = ScreenCatalogue::shared().make(wifi ? "WiFiPrinterDetailsViewController"
                                                       : "ServiceDetailsViewController");
    // A screen that takes no pending print is returned without the content.
    if (auto* taker = dynamic_cast<PendingPrint*>(details.get()))
        taker->setPendingPrint(std::move(content), service, false);
    return details;
}

}  // namespace lumora
