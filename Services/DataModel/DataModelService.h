#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/Store/FetchRequest.h"
#include "Platform/Store/ManagedObjectModel.h"
#include "Platform/Store/PersistentStoreCoordinator.h"
#include "Services/DataModel/LMManagedObjectContext.h"

namespace lumora {

// The data-store singleton: the model, the coordinator over the store file
// "PPLServiceDataModel10.binary" in Library, the main data context (main
// thread only) and the makers of the model's named fetch requests.
class DataModelService {
public:
    static constexpr const char* kStoreFileName = "PPLServiceDataModel10.binary";

    // The one instance, made on first call under a lock; making it opens the
    // store and makes the main context.
    static DataModelService& sharedDataModelService();

    // An instance over a store in the given folder (tests, tools).
    explicit DataModelService(std::filesystem::path storeDirectory);

    // The main data context; nothing only when there is no coordinator.
    std::shared_ptr<LMManagedObjectContext> managedObjectContext() const { return mainContext_; }
    std::shared_ptr<const platform::ManagedObjectModel> managedObjectModel() const { return model_; }
    std::shared_ptr<platform::PersistentStoreCoordinator> persistentStoreCoordinator() const {
        return coordinator_;
    }
    platform::StoreOpenOutcome storeOpenOutcome() const { return outcome_; }
    // A new private context on the shared coordinator (one per task).
    std::shared_ptr<LMManagedObjectContext> newPrivateContext() const;

    // YES when the store file would be migrated when opened, or there is none.
    static bool willMigrateCoreData();
    // The Library folder: $LUMORA_DATA_ROOT/Library.
    static std::filesystem::path coreDataStoreDirectory();

    // The named fetch requests, with the values bound (the model is the
    // same for every instance).
    static platform::FetchRequest fetchDirectoryWithIdAndType(const std::string& directoryId,
                                                              const std::string& type);
    static platform::FetchRequest fetchDirectoriesOfType(const std::string& type);
    static platform::FetchRequest fetchServicesFromDirectoryIdAndDirectoryType(const std::string& directoryId,
                                                                               const std::string& type);
    static platform::FetchRequest fetchServiceWithIdAndDirectoryIdAndDirectoryType(
        const std::string& serviceId, const std::string& directoryId, const std::string& type);
    static platform::FetchRequest fetchSecurityWithHostAndScheme(const std::string& host,
                                                                 const std::string& scheme);
    static platform::FetchRequest fetchJobSettingsWithDirectoryId(const std::string& directoryId);
    static platform::FetchRequest fetchSecureServicesAndDirectoryType(const std::string& directoryId,
                                                                      const std::string& type);
    static platform::FetchRequest fetchSecureServices();
    static platform::FetchRequest fetchJobHistory();
    static platform::FetchRequest fetchJobInfoWithIdDirectoryIdType(const std::string& jobId,
                                                                    const std::string& directoryId,
                                                                    const std::string& type);
    static platform::FetchRequest fetchJobInfoWithIdDirectoryId(const std::string& jobId,
                                                                const std::string& directoryId);
    static platform::FetchRequest fetchAllServices();
    static platform::FetchRequest fetchFavorites();
    static platform::FetchRequest fetchLastUsed();
    static platform::FetchRequest fetchFrameworkSettings();
    static platform::FetchRequest fetchHostSecurities();

    // Kept for the callers that report after saving; it reports nothing.
    void logCoreDataStorageReport() const {}

private:
    std::shared_ptr<const platform::ManagedObjectModel> model_;
    std::shared_ptr<platform::PersistentStoreCoordinator> coordinator_;
    std::shared_ptr<LMManagedObjectContext> mainContext_;
    platform::StoreOpenOutcome outcome_ = platform::StoreOpenOutcome::Unavailable;
};

}  // namespace lumora
