/*
 * Reads and changes the rows of the data store: directories, services, jobs, settings and host
 * trust. The plain forms pass the main context on to the forms that take a context, and a missing
 * context gives null, an empty list, false or no action. Typed lookups go through fetchRows(),
 * which turns a fetch error into a flag, and often on to firstRow(). Rows belong to a context, so
 * methods that link or change a row they were handed first find its counterpart by objectId.
 * Saving differs by method: some save at once, others leave it to the caller.
 */
#include "Services/DataModel/DataAccessHelper.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "Platform/Runtime/Runtime.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/Favorite.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/HostSecurity.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/JobSettings.h"
#include "Services/DataModel/KVACPrinter.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/LastUsed.h"
#include "Services/DataModel/Secure.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/Settings.h"

namespace lumora {

namespace {

using DMS = DataModelService;

template <class T>
std::shared_ptr<T> firstRow(const std::vector<std::shared_ptr<T>>& rows) {
    return rows.empty() ? nullptr : rows.front();
}

// Runs a fetch and tells whether it failed, whatever the caller's error
// pointer is.
template <class T>
std::vector<std::shared_ptr<T>> fetchRows(const ContextPtr& context, const platform::FetchRequest& request,
                                          platform::StoreError* error, bool* failed = nullptr) {
    // The fetch reports into a local error, so that a failure is noticed even when the caller
    // passed no pointer. A non-empty domain is the mark of failure.
    platform::StoreError local;
    auto rows = context->fetch<T>(request, &local);
    bool bad = !local.domain.empty();
    // Written on failure alone: after a success the caller's error keeps its old content, so it
    // should start out empty.
    if (bad && error) *error = local;
    if (failed) *failed = bad;
    return rows;
}

// Nothing comes back both for a service without a directory and for a directory without an id, and
// sameService() treats the two alike.
std::optional<std::string> directoryIdOf(const Service& service) {
    auto directory = service.Directory();
    return directory ? directory->DirectoryId() : std::nullopt;
}

// The same print service: the same row, or the same ServiceId text in a
// directory with the same DirectoryId text (the two may belong to different
// contexts). A missing identifier matches nothing: two services that both
// lack one are not taken for one.
bool sameService(const Service& a, const Service& b) {
    if (a.objectId() == b.objectId()) return true;
    auto idA = a.ServiceId();
    auto dirA = directoryIdOf(a);
    // ServiceId "7" in directory "A" and "7" in directory "B" are two services. Testing idA and
    // dirA first matters because two empty optionals compare equal.
    return idA && dirA && idA == b.ServiceId() && dirA == directoryIdOf(b);
}

// Whether a file row of a stored job other than `except` has a path for
// which `named` holds; yes when the store cannot be read.
bool anyStoredJobFile(const platform::ObjectId& except,
                      const std::function<bool(const std::filesystem::path&)>& named) {
    auto context = DMS::sharedDataModelService().newPrivateContext();
    platform::StoreError error;
    const auto jobs = DataAccessHelper::getJobHistoryOnContext(context, &error);
    if (!error.domain.empty()) return true;
    for (const auto& job : jobs) {
        for (const auto& file : job->Files()) {
            const auto url = file->Url();
            // lexically_normal() works on the text alone, so "a/./b/../c" becomes "a/c" without
            // the file having to exist; links are not followed.
            if (url && !url->empty() && file->objectId() != except &&
                named(std::filesystem::path(*url).lexically_normal()))
                return true;
        }
    }
    return false;
}

// Releases the platform context's own lock on every path.
class ContextLock {
public:
    explicit ContextLock(LMManagedObjectContext& context) : context_(context) { context_.lock(); }
    ~ContextLock() { context_.unlock(); }
    ContextLock(const ContextLock&) = delete;
    ContextLock& operator=(const ContextLock&) = delete;

private:
    // A plain reference: the caller's ContextPtr has to keep the context alive until the lock is
    // gone.
    LMManagedObjectContext& context_;
};

}  // namespace

ContextPtr DataAccessHelper::mainContext() {
    return DMS::sharedDataModelService().managedObjectContext();
}

// Marks the row for deletion in the given context and does not save; that is left to the caller. A
// row from another context is replaced by this context's object for the same objectId.
void DataAccessHelper::deleteRow(const std::shared_ptr<platform::ManagedObject>& row,
                                 LMManagedObjectContext& context) {
    if (!row) return;
    auto mine = row->managedObjectContext() == &context ? row : context.objectWithId(row->objectId());
    context.deleteObject(mine);
}

// Nothing means that there is no context or that the fetch failed, while an empty vector means
// that the entity has no rows. Without a sort key the request carries no order.
std::optional<std::vector<std::shared_ptr<platform::ManagedObject>>> DataAccessHelper::getDataArray(
    const std::optional<std::string>& sortKey, const std::string& entityName, bool ascending) {
    auto context = mainContext();
    if (!context) return std::nullopt;
    platform::FetchRequest request(entityName);
    if (sortKey) request.sortDescriptors.push_back({*sortKey, ascending});
    bool failed = false;
    auto rows = fetchRows<platform::ManagedObject>(context, request, nullptr, &failed);
    if (failed) return std::nullopt;
    return rows;
}

std::shared_ptr<LMDirectory> DataAccessHelper::getDirectoryWithIdAndType(const std::string& directoryId,
                                                                         const std::string& type,
                                                                         platform::StoreError* error) {
    return getDirectoryWithIdAndTypeOnContext(directoryId, type, mainContext(), error);
}

// Null means no context, a failed fetch or no such row. A fetch failure shows in `error`; a
// missing context does not.
std::shared_ptr<LMDirectory> DataAccessHelper::getDirectoryWithIdAndTypeOnContext(
    const std::string& directoryId, const std::string& type, const ContextPtr& context,
    platform::StoreError* error) {
    if (!context) return nullptr;
    return firstRow(
        fetchRows<LMDirectory>(context, DMS::fetchDirectoryWithIdAndType(directoryId, type), error));
}

std::shared_ptr<LMDirectory> DataAccessHelper::getDirectoryOfType(const std::string& type,
                                                                  platform::StoreError* error) {
    return getDirectoryOfTypeOnContext(type, mainContext(), error);
}

std::shared_ptr<LMDirectory> DataAccessHelper::getDirectoryOfTypeOnContext(const std::string& type,
                                                                           const ContextPtr& context,
                                                                           platform::StoreError* error) {
    return firstRow(getDirectoriesOfTypeOnContext(type, context, error));
}

std::vector<std::shared_ptr<LMDirectory>> DataAccessHelper::getDirectoriesOfType(
    const std::string& type, platform::StoreError* error) {
    return getDirectoriesOfTypeOnContext(type, mainContext(), error);
}

std::vector<std::shared_ptr<LMDirectory>> DataAccessHelper::getDirectoriesOfTypeOnContext(
    const std::string& type, const ContextPtr& context, platform::StoreError* error) {
    if (!context) return {};
    return fetchRows<LMDirectory>(context, DMS::fetchDirectoriesOfType(type), error);
}

std::vector<std::shared_ptr<JobInfo>> DataAccessHelper::getJobHistory(platform::StoreError* error) {
    return getJobHistoryOnContext(mainContext(), error);
}

std::vector<std::shared_ptr<JobInfo>> DataAccessHelper::getJobHistoryOnContext(const ContextPtr& context,
                                                                               platform::StoreError* error) {
    if (!context) return {};
    return fetchRows<JobInfo>(context, DMS::fetchJobHistory(), error);
}

bool DataAccessHelper::isFileNamedByStoredJob(const std::filesystem::path& file,
                                              const platform::ObjectId& except) {
    // Brought into the same form as the stored paths, so "/jobs/./a.pdf" finds "/jobs/a.pdf". The
    // row given as `except` does not count, which lets the owner of a file ask whether another row
    // names it too.
    const auto wanted = file.lexically_normal();
    return anyStoredJobFile(except, [&](const std::filesystem::path& path) { return path == wanted; });
}

bool DataAccessHelper::isFolderNamedByStoredJob(const std::filesystem::path& folder) {
    const auto wanted = folder.lexically_normal();
    // Compares the parent folder, so "/jobs/7" matches "/jobs/7/a.pdf" but not
    // "/jobs/7/sub/a.pdf". No row is to be left out, hence the default ObjectId.
    return anyStoredJobFile({},
                            [&](const std::filesystem::path& path) { return path.parent_path() == wanted; });
}

std::shared_ptr<JobInfo> DataAccessHelper::getJobWithIdDirectoryIdType(const std::string& jobId,
                                                                       const std::string& directoryId,
                                                                       const std::string& type,
                                                                       platform::StoreError* error) {
    return getJobWithIdDirectoryIdTypeOnContext(jobId, directoryId, type, mainContext(), error);
}

// Null covers a missing context, a failed fetch and an unknown job alike, and the error argument
// stays as it was.
std::shared_ptr<JobInfo> DataAccessHelper::getJobWithIdDirectoryIdTypeOnContext(
    const std::string& jobId, const std::string& directoryId, const std::string& type,
    const ContextPtr& context, platform::StoreError*) {
    if (!context) return nullptr;
    return firstRow(fetchRows<JobInfo>(
        context, DMS::fetchJobInfoWithIdDirectoryIdType(jobId, directoryId, type), nullptr));
}

std::shared_ptr<JobInfo> DataAccessHelper::getJobWithIdDirectoryId(const std::string& jobId,
                                                                   const std::string& directoryId,
                                                                   platform::StoreError* error) {
    return getJobWithIdDirectoryIdOnContext(jobId, directoryId, mainContext(), error);
}

std::shared_ptr<JobInfo> DataAccessHelper::getJobWithIdDirectoryIdOnContext(const std::string& jobId,
                                                                            const std::string& directoryId,
                                                                            const ContextPtr& context,
                                                                            platform::StoreError*) {
    if (!context) return nullptr;
    return firstRow(
        fetchRows<JobInfo>(context, DMS::fetchJobInfoWithIdDirectoryId(jobId, directoryId), nullptr));
}

std::shared_ptr<Service> DataAccessHelper::getServiceWithIdAndDirectoryIdAndDirectoryType(
    const std::string& serviceId, const std::string& directoryId, const std::string& type,
    platform::StoreError* error) {
    return getServiceWithIdAndDirectoryIdAndDirectoryTypeOnContext(serviceId, directoryId, type,
                                                                   mainContext(), error);
}

std::shared_ptr<Service> DataAccessHelper::getServiceWithIdAndDirectoryIdAndDirectoryTypeOnContext(
    const std::string& serviceId, const std::string& directoryId, const std::string& type,
    const ContextPtr& context, platform::StoreError* error) {
    if (!context) return nullptr;
    return firstRow(fetchRows<Service>(
        context, DMS::fetchServiceWithIdAndDirectoryIdAndDirectoryType(serviceId, directoryId, type), error));
}

std::shared_ptr<Settings> DataAccessHelper::getFrameworkSettings(platform::StoreError* error) {
    return getFrameworkSettingsonContext(mainContext(), error);
}

std::shared_ptr<Settings> DataAccessHelper::getFrameworkSettingsonContext(const ContextPtr& context,
                                                                          platform::StoreError* error) {
    if (!context) return nullptr;
    return firstRow(fetchRows<Settings>(context, DMS::fetchFrameworkSettings(), error));
}

std::vector<std::shared_ptr<Service>> DataAccessHelper::getSavedServices() {
    return getSavedServices(mainContext());
}

// Gathers the services that favourite, last-used, secure and job rows point to, in that order and
// each once. A service that is both favourite and last used keeps its place among the favourites.
// cleanUpServicesOnContext() takes this list as the set to keep, so a new kind of row that refers
// to services has to be added here, or its services get deleted.
std::vector<std::shared_ptr<Service>> DataAccessHelper::getSavedServices(const ContextPtr& context) {
    std::vector<std::shared_ptr<Service>> saved;
    if (!context) return saved;
    std::unordered_set<const Service*> seen;
    auto add = [&](const std::shared_ptr<Service>& service) {
        // Null services are dropped, and insert() reports true for the first sighting only.
        // Comparing addresses works as long as the context gives out one object for a row.
        if (service && seen.insert(service.get()).second) saved.push_back(service);
    };
    for (const auto& row : fetchRows<Favorite>(context, DMS::fetchFavorites(), nullptr)) add(row->Service());
    for (const auto& row : fetchRows<LastUsed>(context, DMS::fetchLastUsed(), nullptr)) add(row->Service());
    for (const auto& row : fetchRows<Secure>(context, DMS::fetchSecureServices(), nullptr))
        add(row->Service());
    for (const auto& row : fetchRows<JobInfo>(context, DMS::fetchJobHistory(), nullptr)) add(row->Service());
    return saved;
}

std::vector<std::shared_ptr<KVACPrinter>> DataAccessHelper::getKVACPrinters(const ContextPtr& context) {
    if (!context) return {};
    return fetchRows<KVACPrinter>(context, platform::FetchRequest(KVACPrinter::kEntityName), nullptr);
}

void DataAccessHelper::removeKVACPrinters(const ContextPtr& context) {
    if (!context) return;
    // The printers are collected first, so deleting does not disturb the loop, and a single save
    // covers the removals.
    for (const auto& printer : getKVACPrinters(context)) context->deleteObject(printer);
    context->saveOrLog("the removal of the access-control printers");
}

bool DataAccessHelper::updateSecureServicesDirectory(const std::vector<std::shared_ptr<Service>>& services,
                                                     const std::shared_ptr<LMDirectory>& directory,
                                                     platform::StoreError* error) {
    return updateSecureServicesDirectoryOnContext(services, directory, mainContext(), error);
}

// Removes the directory's Secure rows whose service is not in the list; it adds none and does not
// save. With A and B stored and B and C listed, A's row goes, B's stays and C gets none here. An
// empty list removes every row that has a service; a row without one is left alone.
bool DataAccessHelper::updateSecureServicesDirectoryOnContext(
    const std::vector<std::shared_ptr<Service>>& services, const std::shared_ptr<LMDirectory>& directory,
    const ContextPtr& context, platform::StoreError*) {
    if (!context || !directory) return false;
    bool failed = false;
    auto rows = fetchRows<Secure>(context,
                                  DMS::fetchSecureServicesAndDirectoryType(
                                      directory->DirectoryId().value_or(""), directory->Type().value_or("")),
                                  nullptr, &failed);
    // Stops before the deletions, so false means that nothing was changed.
    if (failed) return false;
    // Services are matched by row identity, whichever context the list's
    // objects come from.
    std::unordered_set<platform::ObjectId, platform::ObjectIdHash> listed;
    for (const auto& service : services)
        if (service) listed.insert(service->objectId());
    for (const auto& row : rows) {
        auto service = row->Service();
        if (service && !listed.count(service->objectId())) context->deleteObject(row);
    }
    return true;
}

bool DataAccessHelper::cleanUpServices(platform::StoreError* error) {
    return cleanUpServicesOnContext(mainContext(), error);
}

// Deletes the services that no saved row refers to, and also those without a directory even if one
// does, then saves. The lock is held from the first fetch to the end, so the set to keep and the
// deletions are worked out under one hold.
bool DataAccessHelper::cleanUpServicesOnContext(const ContextPtr& context, platform::StoreError* error) {
    if (!context) return false;
    ContextLock lock(*context);
    auto all = fetchRows<Service>(context, DMS::fetchAllServices(), nullptr);
    // Holds addresses, so both lists have to come from this context. `all` keeps its objects alive
    // through the loop, so an address cannot be reused meanwhile.
    std::unordered_set<const Service*> kept;
    for (const auto& service : getSavedServices(context))
        if (service->Directory()) kept.insert(service.get());
    for (const auto& service : all)
        if (!kept.count(service.get())) context->deleteObject(service);
    bool saved = context->save(error);
    context->processPendingChanges();
    return saved;
}

void DataAccessHelper::updateLastUsed(const std::shared_ptr<Service>& service) {
    updateLastUsedOnContextAddService(mainContext(), service);
}

// Refreshes the time of the service's row or adds one, then trims the list and saves. The lock
// covers the whole read, change and save.
void DataAccessHelper::updateLastUsedOnContextAddService(const ContextPtr& context,
                                                         const std::shared_ptr<Service>& service) {
    if (!service || !context) return;
    ContextLock lock(*context);
    const auto now = platform::Runtime::wallNow();
    auto rows = fetchRows<LastUsed>(context, DMS::fetchLastUsed(), nullptr);
    // sameService() also accepts equal identifiers, so a service object from another context
    // refreshes the old entry rather than adding a second.
    auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& row) {
        auto rowService = row->Service();
        return rowService && sameService(*rowService, *service);
    });
    if (found != rows.end()) {
        (*found)->setTimestamp(now);
    } else {
        // The caller's service may belong to another context.
        auto mine = context->objectWithId<Service>(service->objectId());
        if (!mine) return;
        auto row = context->insertNew<LastUsed>();
        row->setService(mine);
        row->setTimestamp(now);
        rows.push_back(row);
    }
    // A list at the limit grows by one when a service is added and then loses its oldest row; a
    // refreshed entry leaves the count as it was.
    if (rows.size() > kLastUsedLimit) {
        // Newest first; a row without a date counts as the oldest. One row
        // goes per call, also when an older store kept more.
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return a->Timestamp().value_or(platform::StoreDate::min()) >
                   b->Timestamp().value_or(platform::StoreDate::min());
        });
        context->deleteObject(rows.back());
    }
    context->saveOrLog("the last-used services");
}

void DataAccessHelper::updateFavorite(const std::shared_ptr<Service>& service) {
    updateFavoriteService(mainContext(), service);
}

// Works as a switch: a service with a mark loses it, one without gets a new row, and one save at
// the end covers either change.
void DataAccessHelper::updateFavoriteService(const ContextPtr& context,
                                             const std::shared_ptr<Service>& service) {
    if (!service || !context) return;
    // Every mark of the service goes, so that a store that somehow holds two
    // is cleared by one toggle rather than flipped to the other.
    bool removed = false;
    for (const auto& row : fetchRows<Favorite>(context, DMS::fetchFavorites(), nullptr)) {
        auto rowService = row->Service();
        if (!rowService || !sameService(*rowService, *service)) continue;
        context->deleteObject(row);
        removed = true;
    }
    if (!removed) {
        auto mine = context->objectWithId<Service>(service->objectId());
        // Reached only when no row was removed, so the early return leaves no unsaved deletion
        // behind.
        if (!mine) return;
        auto row = context->insertNew<Favorite>();
        row->setService(mine);
        row->setTimestamp(platform::Runtime::wallNow());
    }
    context->saveOrLog("the favourite mark");
}

// Sets or withdraws the trust on the main context's own row, found by objectId, since the record
// given may belong to another context and hold older values.
void DataAccessHelper::setTrustForHostSecurity(bool trusted,
                                               const std::shared_ptr<HostSecurity>& hostSecurity) {
    auto context = mainContext();
    if (!context || !hostSecurity) return;
    auto mine = context->objectWithId<HostSecurity>(hostSecurity->objectId());
    if (!mine) return;
    // Withdrawing trust leaves the fingerprint in the row, so a later certificate can still be
    // compared with it.
    mine->setIsTrusted(trusted);
    // The trust goes to the certificate the user was shown (the one the
    // given record carries), not to whatever the row saw since.
    if (trusted && hostSecurity.get() != mine.get() && hostSecurity->certificateFingerprint()) {
        // A record that is the row itself already has the fingerprint, so only a separate one is
        // copied from. With "aa" in the given record and "bb" in the row, "aa" is stored.
        mine->setCertificateFingerprint(hostSecurity->certificateFingerprint());
    }
    context->saveOrLog("the host trust");
}

// Host and scheme together form the key, so trust for one scheme says nothing about the other on
// the same host.
std::shared_ptr<HostSecurity> DataAccessHelper::getSecurityForHostWithSchemeOnContext(
    const std::string& host, const std::string& scheme, const ContextPtr& context,
    platform::StoreError* error) {
    if (!context) return nullptr;
    return firstRow(
        fetchRows<HostSecurity>(context, DMS::fetchSecurityWithHostAndScheme(host, scheme), error));
}

// Looks up by directory id alone, without the type; null means that nothing is stored, that the
// fetch failed or that there is no context.
std::shared_ptr<JobSettings> DataAccessHelper::getJobSettingsForDirectoryIdOnContext(
    const std::string& directoryId, const ContextPtr& context, platform::StoreError* error) {
    if (!context) return nullptr;
    return firstRow(
        fetchRows<JobSettings>(context, DMS::fetchJobSettingsWithDirectoryId(directoryId), error));
}

// A missing context gives an empty list without an error, so it looks the same as a store without
// such rows.
std::vector<std::shared_ptr<HostSecurity>> DataAccessHelper::getHostSecuritiesOnContext(
    const ContextPtr& context, platform::StoreError* error) {
    if (!context) return {};
    return fetchRows<HostSecurity>(context, DMS::fetchHostSecurities(), error);
}

}  // namespace lumora
