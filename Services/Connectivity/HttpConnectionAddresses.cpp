// The address class operations of HttpConnectionBase: they read the stored
// directory and service rows, so they live apart from the exchange.
#include "Services/Connectivity/HttpConnectionBase.h"
#include "Services/Connectivity/ServerAddressPolicy.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "Services/Helpers/PPLConfigurationConstants.h"

namespace lumora {

std::string HttpConnectionBase::getDirectoryUrlString(const std::shared_ptr<LMDirectory>& directory) {
    if (!directory) return {};
    std::string address;
    if (PPLConfigurationConstants::DirectoryType(directory->Type()) == DirectoryTypeCode::PARTNER) {
        // A partner directory talks to the cloud through its public
        // directory; with several, the last one listed wins.
        for (const auto& related : directory->Directory()) {
            if (related && related->isPPL()) address = related->DirectoryUrl().value_or("");
        }
    } else {
        address = directory->DirectoryUrl().value_or("");
    }
    if (!address.empty()) checkEnterpriseAddressDirectory(address, directory);
    return address;
}

std::string HttpConnectionBase::getNetworkAddressFromServiceAndDirectory(
    const std::shared_ptr<Service>& service, const std::shared_ptr<LMDirectory>& directory) {
    std::string address = getDirectoryUrlString(directory);
    // A print service's host comes from a reply and job requests carry the
    // user tag: the policy refuses hosts that are malformed or would move
    // them from https to plain http.
    const std::string host = service ? service->NetworkHost().value_or("") : std::string();
    if (auto serviceAddress = ServerAddressPolicy::serviceAddress(address, host))
        address = std::move(*serviceAddress);
    checkEnterpriseAddressDirectory(address, directory);
    return address;
}

void HttpConnectionBase::checkEnterpriseAddressDirectory(std::string& address,
                                                         const std::shared_ptr<LMDirectory>& directory) {
    checkEnterpriseAddress(address, directory && directory->isEnterprise());
}

}  // namespace lumora
