#pragma once

#include <memory>
#include <mutex>
#include <string_view>

#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/PersistentStoreCoordinator.h"

namespace lumora {

// The system's data context: fetch, refresh and save run under the context's
// own recursive lock object (`contextLock`), independently of the platform
// context's lock()/unlock() that the data-access helper takes around its
// fetch-change-save sequences.
class LMManagedObjectContext : public platform::ManagedObjectContext {
public:
    explicit LMManagedObjectContext(std::shared_ptr<platform::PersistentStoreCoordinator> coordinator);

    std::recursive_mutex& contextLock() { return contextLock_; }

    std::vector<std::shared_ptr<platform::ManagedObject>> executeFetchRequest(
        const platform::FetchRequest& request, platform::StoreError* error = nullptr) override;
    void refreshObjectMergeChanges(const std::shared_ptr<platform::ManagedObject>& object,
                                   bool mergeChanges) override;
    [[nodiscard]] bool save(platform::StoreError* error = nullptr) override;
    // A save whose failure the caller handles by going on: the failure is
    // written to the log (category store) with `what` (never row values).
    bool saveOrLog(std::string_view what);

private:
    std::recursive_mutex contextLock_;
};

}  // namespace lumora
