#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Error.h"
#include "Platform/Location/LocationServices.h"

namespace lumora {

// The device facts that the "User-Agent" profile carries; by default those
// of platform::DeviceState's running profile.
struct DeviceDescription {
    std::string model;          // as the platform reports it ("iPod touch" is shortened by the headers)
    std::string systemVersion;  // operating system version
    double screenWidth = 0;     // pixels of the main screen's current mode
    double screenHeight = 0;
};

// What the connection and the request headers need of the service facade:
// the activity counter, the listener notifications of failed exchanges, the
// per-host security table and the shared values read for the headers.
// The facade installs its own environment at start-up; until then (and in
// tests that need no facade) the default one answers: nothing is counted or
// posted, the identity values are empty, the location comes from the
// platform's location services and the device from the device state. Every member may be called from any
// thread.
class ConnectivityEnvironment {
public:
    virtual ~ConnectivityEnvironment() = default;

    virtual void activateNetworkActivityIndicator() {}
    virtual void deactivateNetworkActivityIndicator() {}
    // The listeners' "connectionTimeout:" and "connectionError:".
    virtual void postConnectionTimeout(const platform::Error&) {}
    virtual void postConnectionError(const platform::Error&) {}
    // The facade's per-host table of connection security levels.
    virtual void setConnectionSecurityForHost(const std::string& /*host*/, int /*level*/) {}

    // The application's identifier at the cloud service and its version.
    virtual std::string pplAppId() const { return {}; }
    virtual std::string appVersion() const { return {}; }
    // The facade's current location, and the device's location switch.
    virtual std::optional<platform::Location> currentLocation() const;
    virtual bool locationServicesEnabled() const;
    virtual DeviceDescription device() const;

    // The environment in use; never null.
    static std::shared_ptr<ConnectivityEnvironment> installed();
    // Null puts the default back.
    static void install(std::shared_ptr<ConnectivityEnvironment> environment);
};

}  // namespace lumora
