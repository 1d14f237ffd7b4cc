#include "Services/Facade/FacadeConnectivityEnvironment.h"

#include "Services/Facade/KVLumoraService.h"

namespace lumora {

void FacadeConnectivityEnvironment::activateNetworkActivityIndicator() { facade_.activateNetworkActivityIndicator(); }

void FacadeConnectivityEnvironment::deactivateNetworkActivityIndicator() {
    facade_.deactivateNetworkActivityIndicator();
}

void FacadeConnectivityEnvironment::postConnectionTimeout(const platform::Error& error) {
    facade_.executeDelegate(&KVLumoraServiceProtocol::connectionTimeout, error);
}

void FacadeConnectivityEnvironment::postConnectionError(const platform::Error& error) {
    facade_.executeDelegate(&KVLumoraServiceProtocol::connectionError, error);
}

void FacadeConnectivityEnvironment::setConnectionSecurityForHost(const std::string& host, int level) {
    facade_.setConnectionSecurityForHost(host, level);
}

std::string FacadeConnectivityEnvironment::pplAppId() const { return facade_.pplAppId(); }

std::string FacadeConnectivityEnvironment::appVersion() const { return facade_.appVersion(); }

std::optional<platform::Location> FacadeConnectivityEnvironment::currentLocation() const {
    return facade_.currentLocation();
}

}  // namespace lumora
