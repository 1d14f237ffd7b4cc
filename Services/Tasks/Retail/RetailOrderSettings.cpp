/*
 * Reads the order component's start values from the user defaults and derives the retailer's host
 * from the same stored service address, so both follow one setting.
 */
#include "Services/Tasks/Retail/RetailOrderSettings.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/Url.h"

namespace lumora {
namespace {

std::string stored(const char* key) {
    return platform::UserDefaults::standardUserDefaults().stringForKey(key).value_or(std::string());
}

}  // namespace

platform::RetailOrderComponent::StartParameters RetailOrderSettings::startParameters(
    const std::string& appVersion) {
    platform::RetailOrderComponent::StartParameters parameters;
    parameters.serviceAddress = stored(kServiceAddressKey);
    parameters.affiliateId = stored(kAffiliateIdKey);
    parameters.apiKey = stored(kApiKeyKey);
    parameters.environment = kEnvironment;
    parameters.appVersion = appVersion;
    parameters.publisherId = stored(kPublisherIdKey);
    return parameters;
}

// A missing or unparsable address gives an empty host, which matches no cookie, so a purge with it
// then removes nothing.
std::string RetailOrderSettings::serviceHost() {
    const auto url = platform::Url::parse(stored(kServiceAddressKey));
    return url ? url->host() : std::string();
}

}  // namespace lumora
