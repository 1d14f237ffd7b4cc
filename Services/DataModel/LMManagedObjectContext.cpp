/*
 * Puts one lock around the platform context's fetch, refresh and save. Each override takes
 * contextLock_ and then calls the base class by its qualified name, since an unqualified call
 * would dispatch back to the override.
 */
#include "Services/DataModel/LMManagedObjectContext.h"

#include "Platform/Foundation/Log.h"

namespace lumora {

LMManagedObjectContext::LMManagedObjectContext(
    std::shared_ptr<platform::PersistentStoreCoordinator> coordinator)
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

// Goes through the overriding save, so the lock is released again before the message is built and
// logged. The result still tells the caller whether the rows were stored; a false has already been
// logged.
bool LMManagedObjectContext::saveOrLog(std::string_view what) {
    platform::StoreError error;
    if (save(&error)) return true;
    platform::Log::warning(platform::LogCategory::Store, std::string("cannot save ") + std::string(what) +
                                                             ": " + platform::describeError(error));
    return false;
}

}  // namespace lumora
