#pragma once

namespace lumora {

// The host of a nearby-locations panel hears how much taller the panel
// became (new height less old height), and moves the views below it by
// that much. Both the service details and the job detail screens host the
// panel, so the host's side lives in the kit.
class NearbyLocationsResizeDelegate {
public:
    virtual ~NearbyLocationsResizeDelegate() = default;
    virtual void changedLocationsHeightTo(double change) = 0;
};

}  // namespace lumora
