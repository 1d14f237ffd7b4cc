#include "Services/Facade/FacadeConnectivityEnvironment.h"

#include "Platform/Foundation/MainBundle.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Facade/LumoraServiceSettings.h"

namespace lumora {

void FacadeConnectivityEnvironment::activateNetworkActivityIndicator() {
    facade_.activateNetworkActivityIndicator();
}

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

// Until the shell sets them, the headers name the application by the
// identifier setting (with its built-in value) and the bundle's version, so
// that no request goes out with an empty field.
std::string FacadeConnectivityEnvironment::pplAppId() const {
    std::string id = facade_.pplAppId();
    return id.empty() ? LumoraServiceSettings::applicationIdentifier() : id;
}

std::string FacadeConnectivityEnvironment::appVersion() const {
    std::string version = facade_.appVersion();
    return version.empty() ? platform::MainBundle::applicationVersion() : version;
}

std::optional<platform::Location> FacadeConnectivityEnvironment::currentLocation() const {
    return facade_.currentLocation();
}

}  // namespace lumora
