#pragma once

#include "Services/Connectivity/ConnectivityEnvironment.h"

namespace lumora {

class KVLumoraService;

// What the HTTP connection and the request headers reach of the facade: the
// activity counter, the listeners of failed exchanges, the per-host security
// table and the shared values. The shared facade installs one at creation.
class FacadeConnectivityEnvironment : public ConnectivityEnvironment {
public:
    // The facade must outlive the environment (the shared one lives until the
    // process ends).
    explicit FacadeConnectivityEnvironment(KVLumoraService& facade) : facade_(facade) {}

    void activateNetworkActivityIndicator() override;
    void deactivateNetworkActivityIndicator() override;
    void postConnectionTimeout(const platform::Error& error) override;
    void postConnectionError(const platform::Error& error) override;
    void setConnectionSecurityForHost(const std::string& host, int level) override;
    std::string pplAppId() const override;
    std::string appVersion() const override;
    std::optional<platform::Location> currentLocation() const override;

private:
    KVLumoraService& facade_;
};

}  // namespace lumora
