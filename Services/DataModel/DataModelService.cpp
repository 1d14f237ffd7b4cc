/*
 * Opens the persistent store and builds the fetch requests that are run against it. One
 * process-wide instance ties a shared model to a coordinator, attaches the store file, then
 * creates the main context; further private contexts sit on that same coordinator, so they all
 * work over one store. The request makers are static and use no instance: they take a named
 * template from the shared model and bind the caller's values to its variables. They only build
 * the request, and running it on a context is left to the caller.
 */
#include "Services/DataModel/DataModelService.h"

#include "Platform/Foundation/FileManagerPaths.h"
#include "Services/DataModel/ServiceDataModel.h"

namespace lumora {

// The first caller pays for opening the store, and threads arriving meanwhile wait until it is
// done. If the constructor throws, the static stays unset and the next call tries again.
DataModelService& DataModelService::sharedDataModelService() {
    // Made once under the language's own lock for statics, and kept until the
    // process ends: nothing closes the store.
    static DataModelService* instance = new DataModelService(coreDataStoreDirectory());
    return *instance;
}

// The coordinator is built from model_, which works because the header declares model_ before
// coordinator_: members initialise in declaration order, whatever order is written here.
DataModelService::DataModelService(std::filesystem::path storeDirectory)
    : model_(ServiceDataModel::shared()),
      coordinator_(std::make_shared<platform::PersistentStoreCoordinator>(model_)) {
    // The outcome is only recorded, and construction goes on whatever it is. A non-null main
    // context is therefore no proof that the store opened; storeOpenOutcome() tells that.
    outcome_ = coordinator_->addStore(storeDirectory / kStoreFileName);
    // Made after addStore, so the store has been attached, or has failed to attach, before anyone
    // can obtain this context.
    mainContext_ = std::make_shared<LMManagedObjectContext>(coordinator_);
}

// Each call returns a separate context that nothing here retains, so the caller's pointer keeps it
// alive.
std::shared_ptr<LMManagedObjectContext> DataModelService::newPrivateContext() const {
    return std::make_shared<LMManagedObjectContext>(coordinator_);
}

// Both the shared instance and the migration check take their folder from here, so they look at
// the same file. With a data root of /data that is /data/Library/PPLServiceDataModel10.binary.
std::filesystem::path DataModelService::coreDataStoreDirectory() {
    return platform::FileManagerPaths::libraryDirectory();
}

// Works without the shared instance, so asking does not open the store as a side effect. It looks
// only at the Library folder, not at a folder given to an explicitly constructed instance.
bool DataModelService::willMigrateCoreData() {
    auto model = ServiceDataModel::make();
    return platform::PersistentStoreCoordinator::storeNeedsMigration(
        coreDataStoreDirectory() / kStoreFileName, *model);
}

namespace {

using Vars = std::map<std::string, platform::Value>;

}  // namespace

// The map keys must match the variable names in the model's template; they are plain strings, so
// the compiler cannot catch a mismatch.
platform::FetchRequest DataModelService::fetchDirectoryWithIdAndType(const std::string& directoryId,
                                                                     const std::string& type) {
    return ServiceDataModel::shared()->fetchRequestFromTemplate(
        "DirectoryWithIdAndType", Vars{{"DIRECTORY_ID", directoryId}, {"DIRECTORY_TYPE", type}});
}

// This template calls its variable TYPE, where the directory-and-type requests above and below use
// DIRECTORY_TYPE; the keys are not interchangeable.
platform::FetchRequest DataModelService::fetchDirectoriesOfType(const std::string& type) {
    return ServiceDataModel::shared()->fetchRequestFromTemplate("DirectoryOfType", Vars{{"TYPE", type}});
}

platform::FetchRequest DataModelService::fetchServicesFromDirectoryIdAndDirectoryType(
    const std::string& directoryId, const std::string& type) {
    return ServiceDataModel::shared()->fetchRequestFromTemplate(
        "ServicesFromDirectoryWithType", Vars{{"DIRECTORY_ID", directoryId}, {"DIRECTORY_TYPE", type}});
}

// All three parameters are strings, so swapped arguments still compile. Passing "s1", "d1", "t1"
// binds SERVICE_ID to s1, DIRECTORY_ID to d1 and DIRECTORY_TYPE to t1.
platform::FetchRequest DataModelService::fetchServiceWithIdAndDirectoryIdAndDirectoryType(
    const std::string& serviceId, const std::string& directoryId, const std::string& type) {
    return ServiceDataModel::shared()->fetchRequestFromTemplate(
        "GetServiceWithIdAndDirectoryAndDirectoryType",
        Vars{{"SERVICE_ID", serviceId}, {"DIRECTORY_ID", directoryId}, {"DIRECTORY_TYPE", type}});
}

platform::FetchRequest DataModelService::fetchSecurityWithHostAndScheme(const std::string& host,
                                                                        const std::string& scheme) {
    return ServiceDataModel::shared()->fetchRequestFromTemplate("GetHostSecurity",
                                                                Vars{{"HOST", host}, {"SCHEME", scheme}});
}

platform::FetchRequest DataModelService::fetchJobSettingsWithDirectoryId(const std::string& directoryId) {
    return ServiceDataModel::shared()->fetchRequestFromTemplate("GetJobSettings",
                                                                Vars{{"DIRECTORY_ID", directoryId}});
}

platform::FetchRequest DataModelService::fetchSecureServicesAndDirectoryType(const std::string& directoryId,
                                                                             const std::string& type) {
    return ServiceDataModel::shared()->fetchRequestFromTemplate(
        "GetSecureServicesOnDirectory", Vars{{"DIRECTORY_ID", directoryId}, {"DIRECTORY_TYPE", type}});
}

// Binds no variables, so unlike the request above it is not narrowed to one directory.
platform::FetchRequest DataModelService::fetchSecureServices() {
    return ServiceDataModel::shared()->fetchRequestFromTemplate("GetSecureServices");
}

platform::FetchRequest DataModelService::fetchJobHistory() {
    return ServiceDataModel::shared()->fetchRequestFromTemplate("GetJobHistory");
}

platform::FetchRequest DataModelService::fetchJobInfoWithIdDirectoryIdType(const std::string& jobId,
                                                                           const std::string& directoryId,
                                                                           const std::string& type) {
    return ServiceDataModel::shared()->fetchRequestFromTemplate(
        "JobInfoByIdAndDirectoryIdAndType",
        Vars{{"JOB_ID", jobId}, {"DIRECTORY_ID", directoryId}, {"TYPE", type}});
}

// No type is bound here; when directories of different types may share an id, the three-value form
// above tells them apart.
platform::FetchRequest DataModelService::fetchJobInfoWithIdDirectoryId(const std::string& jobId,
                                                                       const std::string& directoryId) {
    return ServiceDataModel::shared()->fetchRequestFromTemplate(
        "JobInfoByIdAndDirectoryId", Vars{{"JOB_ID", jobId}, {"DIRECTORY_ID", directoryId}});
}

platform::FetchRequest DataModelService::fetchAllServices() {
    return ServiceDataModel::shared()->fetchRequestFromTemplate("GetAllServices");
}

platform::FetchRequest DataModelService::fetchFavorites() {
    return ServiceDataModel::shared()->fetchRequestFromTemplate("GetFavorites");
}

platform::FetchRequest DataModelService::fetchLastUsed() {
    return ServiceDataModel::shared()->fetchRequestFromTemplate("GetLastUsed");
}

platform::FetchRequest DataModelService::fetchFrameworkSettings() {
    return ServiceDataModel::shared()->fetchRequestFromTemplate("FrameworkSettings");
}

// Built straight from the entity name rather than from a template, with no filter or sort order
// set, so callers should not rely on the order of the rows.
platform::FetchRequest DataModelService::fetchHostSecurities() {
    return platform::FetchRequest("HostSecurity");
}

}  // namespace lumora
