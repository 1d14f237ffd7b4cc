#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "App/Kit/Nearby/ServiceInfoLocal.h"
#include "Platform/UI/View.h"

namespace lumora {

class PrintableContent;
class Service;

// What a map screen offers to the screens that open it on given locations or
// printers: the opener makes the screen through the catalogue and, when the
// screen it got implements this, hands it what to pin. Main thread only.
class MapLocationsTaker {
public:
    virtual ~MapLocationsTaker() = default;
    // One pin per location, placed by its latitude and longitude.
    virtual void setLocations(std::vector<ServiceInfoLocal> locations) = 0;
    // The printers of a search to pin, and the content waiting to be printed:
    // content given (even none) puts a button in each callout that opens the
    // printer's details with it; no content, callouts only name the printer.
    virtual void setServices(std::vector<std::shared_ptr<Service>> services,
                             std::optional<std::vector<std::shared_ptr<PrintableContent>>> printContent) {
        (void)services;
        (void)printContent;
    }
    // Whether the map's home button asks before it leaves.
    virtual void setShowConfirmationForHomeButton(bool on) = 0;
    // With the flag set, the map's back button pops without animation and
    // turns the map's view back into `previous`, then lets that view go.
    virtual void setFlipOnBack(bool on) = 0;
    virtual void setPreviousView(std::weak_ptr<platform::View> previous) = 0;
};

}  // namespace lumora
