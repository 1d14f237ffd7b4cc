/*
 * Gathers the retail order component's start values from the user defaults and starts a component
 * for a print. Starting first removes the cookies of the host in the stored service address, then
 * starts a new component and gives it the user's e-mail. The caller owns a share of the returned
 * component and learns the outcome through its callback.
 */
#include "Services/Facade/RetailOrderSettings.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/Url.h"
#include "Services/Tasks/RetailCookies.h"

namespace lumora {
namespace {

// A missing value reads as empty text and is passed on as such, without an error.
std::string stored(const char* key) {
    return platform::UserDefaults::standardUserDefaults().stringForKey(key).value_or(std::string());
}

}  // namespace

platform::RetailOrderComponent::StartParameters RetailOrderSettings::startParameters(const std::string& appVersion) {
    platform::RetailOrderComponent::StartParameters parameters;
    parameters.serviceAddress = stored(kServiceAddressKey);
    parameters.affiliateId = stored(kAffiliateIdKey);
    parameters.apiKey = stored(kApiKeyKey);
    parameters.environment = kEnvironment;
    parameters.appVersion = appVersion;
    parameters.publisherId = stored(kPublisherIdKey);
    return parameters;
}

std::string RetailOrderSettings::serviceHost() {
    const auto url = platform::Url::parse(stored(kServiceAddressKey));
    // An address that does not parse gives an empty host.
    return url ? url->host() : std::string();
}

std::shared_ptr<platform::RetailOrderComponent> RetailOrderSettings::startComponentForPrint(
    const std::string& appVersion, const std::string& email, std::function<void(bool)> answered) {
    // Only the retailer's cookies go: sessions with the cloud service, the
    // cloud-storage services and enterprise servers are not the retailer's
    // to end.
    RetailCookies::purgeCookiesOfHost(serviceHost());
    auto component = std::make_shared<platform::RetailOrderComponent>();
    // Success and failure handlers need the same callback, so they share one copy; an empty
    // callback is skipped.
    auto shared = std::make_shared<std::function<void(bool)>>(std::move(answered));
    component->startWithParameters(
        startParameters(appVersion), [shared] { if (*shared) (*shared)(true); },
        [shared](const platform::Error&) { if (*shared) (*shared)(false); });
    component->setUserData("", "", email, "");
    return component;
}

}  // namespace lumora
