/*
 * Looks up a search answer's identifiers in the main data context and groups the services found by
 * their support for the pending content.
 */
#include "Destinations/Results/MainContextServices.h"

#include <mutex>

#include "App/Kit/Screens/ServiceAccess.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/Service.h"

namespace lumora {

std::vector<std::shared_ptr<Service>> servicesInMainContext(const std::vector<platform::ObjectId>& ids) {
    std::vector<std::shared_ptr<Service>> services;
    auto context = DataModelService::sharedDataModelService().managedObjectContext();
    // Without a main context the answer is an empty list, which then yields three empty groups.
    if (!context) return services;
    services.reserve(ids.size());
    for (const auto& id : ids)
        if (auto service = context->objectWithId<Service>(id)) services.push_back(service);
    return services;
}

PendingContentSupport::ServiceGroups groupAnswerServices(const std::vector<platform::ObjectId>& ids,
                                                         const PendingContent& pending) {
    mergePendingSaves();
    // Held until the result is built, so both the lookup and the classification run under it.
    std::lock_guard lock(appMergeLock());
    return PendingContentSupport::groupServices(servicesInMainContext(ids), pending);
}

}  // namespace lumora
