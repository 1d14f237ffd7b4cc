/*
 * Finds the directory that represents a service in the lists, stepping from a partner directory to
 * its public parent where the partner's own icon is not to be shown.
 */
#include "Destinations/Results/ServiceDisplayDirectory.h"

#include "App/Kit/Screens/DirectoryTypes.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "Services/Helpers/PPLConfigurationConstants.h"

namespace lumora {

namespace {

// The public directory a partner directory belongs to.
std::shared_ptr<LMDirectory> partnerParent(const LMDirectory& partner) {
    const auto parents = partner.Directory();
    // Related directories win; the stored public one is looked up only when there are none.
    if (!parents.empty()) return parents.front();
    return DataAccessHelper::getDirectoryOfType(kPublicDirectoryType);
}

}  // namespace

std::shared_ptr<LMDirectory> getDirectoryFromService(const std::shared_ptr<Service>& service) {
    if (!service) return nullptr;
    auto own = service->Directory();
    if (!own) return nullptr;
    const auto type = own->Type();
    const bool partner =
        type && PPLConfigurationConstants::DirectoryType(*type) == DirectoryTypeCode::PARTNER;
    // A DisplayIcon that was never set counts as false, so such a partner gives way to its parent.
    if (!partner || own->DisplayIcon().value_or(false)) return own;
    return partnerParent(*own);
}

}  // namespace lumora
