#pragma once

#include <string>

#include "Platform/Retail/RetailOrderComponent.h"

namespace lumora {

// The values the retailer's order component is started with. The key and
// the identifiers are the application's own at the retailer and are
// provisioned as user defaults, never built in: without them the start
// fails and a retail print ends through its failure path.
class RetailOrderSettings {
public:
    static constexpr const char* kServiceAddressKey = "RetailServiceAddress";
    static constexpr const char* kAffiliateIdKey = "RetailAffiliateId";
    static constexpr const char* kApiKeyKey = "RetailApiKey";
    static constexpr const char* kPublisherIdKey = "RetailPublisherId";
    // The environment the component is started in.
    static constexpr int kEnvironment = 1;

    // The start values from the user defaults ("" where none is stored),
    // with the application version and no product group.
    static platform::RetailOrderComponent::StartParameters startParameters(const std::string& appVersion);
    // The host of the stored service address ("" without one).
    static std::string serviceHost();
};

}  // namespace lumora
