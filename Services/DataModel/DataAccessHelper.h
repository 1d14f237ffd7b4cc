#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Store/ManagedObject.h"
#include "Platform/Store/ObjectId.h"
#include "Platform/Store/StoreError.h"
#include "Services/DataModel/LMManagedObjectContext.h"
#include "Services/DataModel/UserAccount.h"

namespace lumora {

class HostSecurity;
class JobInfo;
class JobSettings;
class KVACPrinter;
class LMDirectory;
class Service;
class Settings;

using ContextPtr = std::shared_ptr<LMManagedObjectContext>;

// The one place that queries and updates the store by meaning. Every query
// comes in two forms: without a context it works on the main data context
// (main thread only); with one it works on that context (on the thread that
// owns it). An error pointer receives the fetch error where the operation
// reports it. A null context answers nothing.
class DataAccessHelper {
public:
    DataAccessHelper() = delete;

    // Every row of the entity in the main context, sorted by the one key when
    // given; nothing when the fetch fails.
    static std::optional<std::vector<std::shared_ptr<platform::ManagedObject>>> getDataArray(
        const std::optional<std::string>& sortKey, const std::string& entityName, bool ascending);

    static std::shared_ptr<LMDirectory> getDirectoryWithIdAndType(const std::string& directoryId,
                                                                  const std::string& type,
                                                                  platform::StoreError* error = nullptr);
    static std::shared_ptr<LMDirectory> getDirectoryWithIdAndTypeOnContext(
        const std::string& directoryId, const std::string& type, const ContextPtr& context,
        platform::StoreError* error = nullptr);
    static std::shared_ptr<LMDirectory> getDirectoryOfType(const std::string& type,
                                                           platform::StoreError* error = nullptr);
    static std::shared_ptr<LMDirectory> getDirectoryOfTypeOnContext(const std::string& type,
                                                                    const ContextPtr& context,
                                                                    platform::StoreError* error = nullptr);
    static std::vector<std::shared_ptr<LMDirectory>> getDirectoriesOfType(
        const std::string& type, platform::StoreError* error = nullptr);
    static std::vector<std::shared_ptr<LMDirectory>> getDirectoriesOfTypeOnContext(
        const std::string& type, const ContextPtr& context, platform::StoreError* error = nullptr);

    static std::vector<std::shared_ptr<JobInfo>> getJobHistory(platform::StoreError* error = nullptr);
    static std::vector<std::shared_ptr<JobInfo>> getJobHistoryOnContext(
        const ContextPtr& context, platform::StoreError* error = nullptr);
    // The fetch error of these two is not reported (the error is left as is).
    // Whether a file row of a stored job, other than the row `except`, names
    // `file` (or, for the second, any file in `folder`): a job that still
    // needs it, as a row whose file the service has taken, or whose job was
    // cancelled, names none. One file may be named by several jobs (a cloud
    // browser's cached file, a mail part handed on again). Read in a context
    // of their own, so any thread may ask; a store that cannot be read
    // answers yes, so that nothing a job may need is taken.
    static bool isFileNamedByStoredJob(const std::filesystem::path& file,
                                       const platform::ObjectId& except = {});
    static bool isFolderNamedByStoredJob(const std::filesystem::path& folder);
    static std::shared_ptr<JobInfo> getJobWithIdDirectoryIdType(const std::string& jobId,
                                                                const std::string& directoryId,
                                                                const std::string& type,
                                                                platform::StoreError* error = nullptr);
    static std::shared_ptr<JobInfo> getJobWithIdDirectoryIdTypeOnContext(
        const std::string& jobId, const std::string& directoryId, const std::string& type,
        const ContextPtr& context, platform::StoreError* error = nullptr);
    static std::shared_ptr<JobInfo> getJobWithIdDirectoryId(const std::string& jobId,
                                                            const std::string& directoryId,
                                                            platform::StoreError* error = nullptr);
    static std::shared_ptr<JobInfo> getJobWithIdDirectoryIdOnContext(const std::string& jobId,
                                                                     const std::string& directoryId,
                                                                     const ContextPtr& context,
                                                                     platform::StoreError* error = nullptr);

    static std::shared_ptr<Service> getServiceWithIdAndDirectoryIdAndDirectoryType(
        const std::string& serviceId, const std::string& directoryId, const std::string& type,
        platform::StoreError* error = nullptr);
    static std::shared_ptr<Service> getServiceWithIdAndDirectoryIdAndDirectoryTypeOnContext(
        const std::string& serviceId, const std::string& directoryId, const std::string& type,
        const ContextPtr& context, platform::StoreError* error = nullptr);

    static std::shared_ptr<Settings> getFrameworkSettings(platform::StoreError* error = nullptr);
    static std::shared_ptr<Settings> getFrameworkSettingsonContext(const ContextPtr& context,
                                                                   platform::StoreError* error = nullptr);

    // Favourites, last used, secure and job services, each once, in the order
    // of first appearance.
    static std::vector<std::shared_ptr<Service>> getSavedServices();
    static std::vector<std::shared_ptr<Service>> getSavedServices(const ContextPtr& context);

    static std::vector<std::shared_ptr<KVACPrinter>> getKVACPrinters(const ContextPtr& context);
    // Deletes every printer row and saves (a save error is not reported).
    static void removeKVACPrinters(const ContextPtr& context);

    // Deletes the directory's "Secure" rows of services not in the list; does
    // not save. YES when the fetch had no error.
    static bool updateSecureServicesDirectory(const std::vector<std::shared_ptr<Service>>& services,
                                              const std::shared_ptr<LMDirectory>& directory,
                                              platform::StoreError* error = nullptr);
    static bool updateSecureServicesDirectoryOnContext(const std::vector<std::shared_ptr<Service>>& services,
                                                       const std::shared_ptr<LMDirectory>& directory,
                                                       const ContextPtr& context,
                                                       platform::StoreError* error = nullptr);

    // Deletes every service that nothing keeps, then saves; YES when saved.
    static bool cleanUpServices(platform::StoreError* error = nullptr);
    static bool cleanUpServicesOnContext(const ContextPtr& context, platform::StoreError* error = nullptr);

    // Marks the service as printed to now; at most 20 rows are kept.
    static void updateLastUsed(const std::shared_ptr<Service>& service);
    static void updateLastUsedOnContextAddService(const ContextPtr& context,
                                                  const std::shared_ptr<Service>& service);

    // Toggles the service's favourite mark and saves.
    static void updateFavorite(const std::shared_ptr<Service>& service);
    static void updateFavoriteService(const ContextPtr& context, const std::shared_ptr<Service>& service);

    // Sets isTrusted on the main context's copy of the row and saves; trust
    // is bound to the certificate fingerprint the given record carries.
    static void setTrustForHostSecurity(bool trusted, const std::shared_ptr<HostSecurity>& hostSecurity);

    // Deletes every row of the collection in the context; does not save.
    template <class T>
    static void cleanUpCollectionInContext(const std::vector<std::shared_ptr<T>>& rows,
                                           const ContextPtr& context) {
        if (!context) return;
        for (const auto& row : rows) deleteRow(row, *context);
    }

    static std::shared_ptr<HostSecurity> getSecurityForHostWithSchemeOnContext(
        const std::string& host, const std::string& scheme, const ContextPtr& context,
        platform::StoreError* error = nullptr);
    static std::shared_ptr<JobSettings> getJobSettingsForDirectoryIdOnContext(
        const std::string& directoryId, const ContextPtr& context, platform::StoreError* error = nullptr);
    static std::vector<std::shared_ptr<HostSecurity>> getHostSecuritiesOnContext(
        const ContextPtr& context, platform::StoreError* error = nullptr);

    // Most rows "LastUsed" keeps.
    static constexpr std::size_t kLastUsedLimit = 20;

private:
    static ContextPtr mainContext();
    static void deleteRow(const std::shared_ptr<platform::ManagedObject>& row,
                          LMManagedObjectContext& context);
};

// An account counts as activated only when its flag says so (a missing flag
// is not activated).
inline bool isAccountActivated(const std::shared_ptr<UserAccount>& account) {
    return account && account->IsActivated().value_or(false);
}

}  // namespace lumora
