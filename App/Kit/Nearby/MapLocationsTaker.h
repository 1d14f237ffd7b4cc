#pragma once

#include <memory>
#include <vector>

#include "App/Kit/Nearby/ServiceInfoLocal.h"
#include "Platform/UI/View.h"

namespace lumora {

// What a map screen offers to a panel that opens it on given locations: the
// nearby panel makes the screen through the catalogue and, when the screen
// it got implements this, hands it the location to pin. Main thread only.
class MapLocationsTaker {
public:
    virtual ~MapLocationsTaker() = default;
    // One pin per location, placed by its latitude and longitude.
    virtual void setLocations(std::vector<ServiceInfoLocal> locations) = 0;
    // Whether the map's home button asks before it leaves.
    virtual void setShowConfirmationForHomeButton(bool on) = 0;
    // With the flag set, the map's back button pops without animation and
    // turns the map's view back into `previous`, then lets that view go.
    virtual void setFlipOnBack(bool on) = 0;
    virtual void setPreviousView(std::weak_ptr<platform::View> previous) = 0;
};

}  // namespace lumora
