#include "Services/DataModel/LMManagedObjectContext.h"

namespace lumora {

LMManagedObjectContext::LMManagedObjectContext(std::shared_ptr<platform::PersistentStoreCoordinator> coordinator)
    : platform::ManagedObjectContext(std::move(coordinator)) {}

std::vector<std::shared_ptr<platform::ManagedObject>> LMManagedObjectContext::executeFetchRequest(
    const platform::FetchRequest& request, platform::StoreError* error) {
    std::lock_guard lock(contextLock_);
    return platform::ManagedObjectContext::executeFetchRequest(request, error);
}

void LMManagedObjectContext::refreshObjectMergeChanges(const std::shared_ptr<platform::ManagedObject>& object,
                                                       bool mergeChanges) {
    std::lock_guard lock(contextLock_);
    platform::ManagedObjectContext::refreshObjectMergeChanges(object, mergeChanges);
}

bool LMManagedObjectContext::save(platform::StoreError* error) {
    std::lock_guard lock(contextLock_);
    return platform::ManagedObjectContext::save(error);
}

}  // namespace lumora
