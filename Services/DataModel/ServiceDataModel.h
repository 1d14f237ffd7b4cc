#pragma once

#include <memory>

#include "Platform/Store/ManagedObjectModel.h"

namespace lumora {

// The model of the store: every entity of the system and the named fetch
// templates. Version history (each version's store is migrated in place):
//   1  first schema
//   2  adds UserAccounts.pinMigrated and the recommendation budgets,
//      Services.NetworkContentAccount, JobHistory.externalReleaseDone and
//      SuggestionsSource, and the entities "KVACPrinter" and "Settings"
//   3  keeps the links of Directories.Directory (to-many, no inverse) in the
//      join table "_Directories_Directory" instead of a key column on the
//      linked directory, which held one partner only; the links move there
class ServiceDataModel {
public:
    static constexpr const char* kIdentifier = "LumoraServiceDataModel";
    static constexpr int kVersion = 3;

    // The model of the process, built on first use.
    static std::shared_ptr<const platform::ManagedObjectModel> shared();
    // A second, independent copy (the migration check loads one).
    static std::shared_ptr<platform::ManagedObjectModel> make();

private:
    static void addEntities(platform::ManagedObjectModel& model);
    static void addFetchTemplates(platform::ManagedObjectModel& model);
};

}  // namespace lumora
