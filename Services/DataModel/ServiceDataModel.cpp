/*
 * Builds the description of the store: its entities, then the named queries on them, then the
 * finalized model. Callers of shared() all get one read-only instance, while each call of make()
 * builds a new one. Queries find their template by the name given here, so a renamed template must
 * be renamed at its callers too.
 */
#include "Services/DataModel/ServiceDataModel.h"

namespace lumora {

std::shared_ptr<platform::ManagedObjectModel> ServiceDataModel::make() {
    auto model = std::make_shared<platform::ManagedObjectModel>(kIdentifier, kVersion);
    // The templates name entities such as "Services" by text, so the entities go in first, and
    // finalize() comes once both are complete.
    addEntities(*model);
    addFetchTemplates(*model);
    model->finalize();
    return model;
}

std::shared_ptr<const platform::ManagedObjectModel> ServiceDataModel::shared() {
    // The language runs this initialisation once even when several threads make the first call
    // together; the others wait for it.
    static const std::shared_ptr<const platform::ManagedObjectModel> model = make();
    return model;
}

// The named fetch requests. The queries pass the stored texts exactly, so
// the comparisons are exact.
void ServiceDataModel::addFetchTemplates(platform::ManagedObjectModel& model) {
    using platform::Predicate;
    // The $ names are the variables a query has to fill, and they differ between templates:
    // JobInfoByIdAndDirectoryIdAndType takes the directory type as $TYPE, DirectoryWithIdAndType
    // as $DIRECTORY_TYPE. TRUEPREDICATE puts no condition on the rows of its entity.
    const struct {
        const char* name;
        const char* entity;
        const char* predicate;
    } templates[] = {
        {"DirectoryWithIdAndType", "Directories", "DirectoryId == $DIRECTORY_ID AND Type == $DIRECTORY_TYPE"},
        {"DirectoryOfType", "Directories", "Type == $TYPE"},
        {"ServicesFromDirectoryWithType", "Services",
         "Directory.DirectoryId == $DIRECTORY_ID AND Directory.Type == $DIRECTORY_TYPE"},
        {"GetServiceWithIdAndDirectoryAndDirectoryType", "Services",
         "ServiceId == $SERVICE_ID AND Directory.DirectoryId == $DIRECTORY_ID AND Directory.Type == "
         "$DIRECTORY_TYPE"},
        {"GetHostSecurity", "HostSecurity", "host == $HOST AND scheme == $SCHEME"},
        {"GetJobSettings", "JobSettings", "directory == $DIRECTORY_ID"},
        {"GetSecureServicesOnDirectory", "Secure",
         "Service.Directory.DirectoryId == $DIRECTORY_ID AND Service.Directory.Type == $DIRECTORY_TYPE"},
        {"GetSecureServices", "Secure", "TRUEPREDICATE"},
        {"GetJobHistory", "JobHistory", "TRUEPREDICATE"},
        {"JobInfoByIdAndDirectoryIdAndType", "JobHistory",
         "JobId == $JOB_ID AND Directory.DirectoryId == $DIRECTORY_ID AND Directory.Type == $TYPE"},
        {"JobInfoByIdAndDirectoryId", "JobHistory",
         "JobId == $JOB_ID AND Directory.DirectoryId == $DIRECTORY_ID"},
        {"GetAllServices", "Services", "TRUEPREDICATE"},
        {"GetFavorites", "Favorites", "TRUEPREDICATE"},
        {"GetLastUsed", "LastUsed", "TRUEPREDICATE"},
        {"FrameworkSettings", "Settings", "TRUEPREDICATE"},
    };
    for (const auto& t : templates)
        model.setFetchRequestTemplate(t.name, t.entity, Predicate::parse(t.predicate));
}

}  // namespace lumora
