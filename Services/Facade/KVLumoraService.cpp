/*
 * Holds the process-wide facade: it owns the task queues, the image provider, the Internet
 * monitor, the listener list and the values shared between screens and tasks. Creating it starts
 * the monitor and adds the built-in directories to the store; the environments installed next let
 * connections and tasks reach it without knowing its class. Events travel outwards through
 * executeDelegate to the registered listeners. The listener list, the activity counter and the
 * shared values each have their own mutex, while changes to stored directories go through the data
 * context.
 */
#include "Services/Facade/KVLumoraService.h"

#include <algorithm>

#include "Platform/Net/Reachability.h"
#include "Services/Connectivity/HttpConnectionBase.h"
#include "Services/DataModel/Capability.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/LMManagedObjectContext.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Facade/FacadeConnectivityEnvironment.h"
#include "Services/Facade/FacadeTaskEnvironment.h"
#include "Services/Facade/ImageProvider.h"
#include "Services/Facade/LumoraServiceSettings.h"

namespace lumora {

namespace {

// Stored as one comma-separated text in the capabilities of the Wi-Fi directory.
constexpr const char* kWifiFileTypes = "jpg,jpeg,jpe,bmp,png,gif,tif,tiff,pdf,jfif";

// Saves a built-in directory. A failure is not reported: the rows stay in
// the context and the next successful save of it stores them.
void saveQuietly(LMManagedObjectContext& context) {
    if (context.save()) {
        context.processPendingChanges();
    }
}

void createPublicDirectory(const std::shared_ptr<LMManagedObjectContext>& context) {
    // An existing row of this type ends the call, so repeated starts add no duplicate. It also
    // means that changed values below, the address included, do not reach a store that already has
    // the row.
    if (DataAccessHelper::getDirectoryOfTypeOnContext("PPL", context)) {
        return;
    }
    auto capabilities = context->insertNew<Capability>();
    auto directory = context->insertNew<LMDirectory>();
    directory->setDirectoryId("lumoraPPL");
    directory->setName("Public Printers");
    directory->setType("PPL");
    directory->setVersion("xx");
    directory->setDirectoryUrl(LumoraServiceSettings::publicDirectoryAddress());
    directory->setCapabilities(capabilities);
    saveQuietly(*context);
}

void createWifiDirectory(const std::shared_ptr<LMManagedObjectContext>& context) {
    if (DataAccessHelper::getDirectoryOfTypeOnContext("WIFI", context)) {
        return;
    }
    auto capabilities = context->insertNew<Capability>();
    capabilities->setFileTypesSupported(kWifiFileTypes);
    auto directory = context->insertNew<LMDirectory>();
    directory->setDirectoryId("lumoraWIFI");
    directory->setName("AirPrint WIFI Printers");
    directory->setType("WIFI");
    directory->setVersion("1.0");
    directory->setDirectoryUrl("wifi");
    directory->setCapabilities(capabilities);
    // The account and the capabilities are inserted into the same context as the directory and
    // linked before the save, so one save stores all three.
    auto account = context->insertNew<UserAccount>();
    account->setEmail("wifi");
    account->setUserTag("wifi");
    // Local printers need no sign-up: the Wi-Fi directory is active from the
    // first start, so the search includes it.
    account->setIsActivated(true);
    directory->setUserAccount(account);
    saveQuietly(*context);
}

}  // namespace

KVLumoraService& KVLumoraService::sharedKVLumoraService() {
    // Made once, under the lock of the local static's initialisation, and
    // never destroyed: queues and listeners live until the process ends.
    static KVLumoraService* const instance = [] {
        // The constructor, and whatever it calls, must not call sharedKVLumoraService: entering
        // the initialisation of a local static again from within it is undefined behaviour. The
        // environments are installed after construction, when the facade they refer to is
        // complete.
        auto* facade = new KVLumoraService();
        ConnectivityEnvironment::install(std::make_shared<FacadeConnectivityEnvironment>(*facade));
        TaskEnvironment::install(std::make_shared<FacadeTaskEnvironment>(*facade));
        return facade;
    }();
    return *instance;
}

// The image provider receives *this while the facade is still under construction. That works
// because its constructor only stores the reference; it must not use the facade there.
KVLumoraService::KVLumoraService()
    : informationSyncQueue_(std::make_unique<platform::OperationQueue>("informationSyncQueue", 2)),
      directorySearchQueue_(std::make_unique<platform::OperationQueue>("directorySearchQueue", 2)),
      jobPrintQueue_(std::make_unique<platform::OperationQueue>("jobPrintQueue", 2)),
      blockingTasksQueue_(std::make_unique<platform::OperationQueue>("blockingTasksQueue", 2)),
      imageSyncQueue_(std::make_unique<platform::OperationQueue>("imageSyncQueue", 2)),
      genericQueue_(std::make_unique<platform::OperationQueue>("genericQueue", 1)),
      imageProvider_(std::make_shared<ImageProvider>(*this)) {
    // The observer is in place and internetReach_ is set before the notifier starts, so the first
    // change it reports is neither missed nor rejected by the comparison in reachabilityChanged.
    reachabilityObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::Reachability::kChangedNotification,
        [this](const platform::Notification& notification) { reachabilityChanged(notification); });
    internetReach_ = platform::Reachability::reachabilityForInternetConnection();
    internetReach_->startNotifier();
    // Without a data context the facade still comes up, only without adding the built-in
    // directories.
    if (auto context = DataModelService::sharedDataModelService().managedObjectContext()) {
        createBuiltInDirectories(context);
    }
}

KVLumoraService::~KVLumoraService() {
    // The observer's callback captures this, so it is dropped first, before the monitor and the
    // queues are shut down.
    reachabilityObserver_.reset();
    if (internetReach_) {
        internetReach_->stopNotifier();
    }
    // Operations still queued reach the facade; let them end before it goes.
    for (auto* queue : {informationSyncQueue_.get(), directorySearchQueue_.get(), jobPrintQueue_.get(),
                        imageSyncQueue_.get(), blockingTasksQueue_.get(), genericQueue_.get()}) {
        // Cancelling comes before waiting, so that the wait is not spent on work that can still be
        // called off.
        queue->cancelAllOperations();
        queue->waitUntilAllOperationsAreFinished();
    }
}

void KVLumoraService::createBuiltInDirectories(const std::shared_ptr<LMManagedObjectContext>& context) {
    if (!context) {
        return;
    }
    createPublicDirectory(context);
    createWifiDirectory(context);
}

// ---- listeners ------------------------------------------------------------

void KVLumoraService::addDelegate(std::shared_ptr<KVLumoraServiceProtocol> listener) {
    if (!listener) {
        return;
    }
    std::lock_guard lock(delegateMutex_);
    // Listeners are compared by identity. Adding one twice keeps a single entry, so it hears each
    // event once and one deleteDelegate removes it.
    if (std::find(delegateList_.begin(), delegateList_.end(), listener) == delegateList_.end()) {
        delegateList_.push_back(std::move(listener));
    }
}

void KVLumoraService::deleteDelegate(const KVLumoraServiceProtocol* listener) {
    if (listener == nullptr) {
        return;
    }
    // Locals are destroyed in reverse order, so this one, declared before the lock, outlives it.
    // If it holds the last reference, the listener's destructor runs without delegateMutex_ and
    // may use the listener list itself.
    std::shared_ptr<KVLumoraServiceProtocol> removed;  // released after the lock
    std::lock_guard lock(delegateMutex_);
    auto it = std::find_if(delegateList_.begin(), delegateList_.end(),
                           [listener](const auto& entry) { return entry.get() == listener; });
    if (it != delegateList_.end()) {
        removed = std::move(*it);
        delegateList_.erase(it);
    }
}

std::vector<std::shared_ptr<KVLumoraServiceProtocol>> KVLumoraService::delegateList() const {
    // Returns a copy whose shared pointers keep the listeners alive while a caller walks through
    // it without the lock. A listener removed in the meantime can therefore still get a call from
    // an older copy.
    std::lock_guard lock(delegateMutex_);
    return delegateList_;
}

// ---- network activity -------------------------------------------------------

void KVLumoraService::activateNetworkActivityIndicator() {
    std::lock_guard lock(activityMutex_);
    ++connectionCount_;
    activityIndicatorVisible_ = true;
}

void KVLumoraService::deactivateNetworkActivityIndicator() {
    std::lock_guard lock(activityMutex_);
    // With two connections open, the first to end lowers the count from 2 to 1 and the indicator
    // stays; the second sets it to 0 and hides it. A surplus call at 0 leaves it at 0, so the
    // count never turns negative.
    if (connectionCount_ <= 1) {
        connectionCount_ = 0;
        activityIndicatorVisible_ = false;
    } else {
        --connectionCount_;
    }
}

int KVLumoraService::connectionCount() const {
    std::lock_guard lock(activityMutex_);
    return connectionCount_;
}

bool KVLumoraService::isNetworkActivityIndicatorVisible() const {
    std::lock_guard lock(activityMutex_);
    return activityIndicatorVisible_;
}

// ---- reachability -----------------------------------------------------------

void KVLumoraService::reachabilityChanged(const platform::Notification& notification) {
    const auto* monitor = notification.payload<std::shared_ptr<platform::Reachability>>();
    // Other monitors can post the same notification, so only the facade's own one, compared by
    // identity, is passed on. Until internetReach_ is set, no monitor can match.
    if (monitor != nullptr && *monitor && *monitor == internetReach_) {
        executeDelegate(&KVLumoraServiceProtocol::connectionStatusChange, *monitor);
    }
}

// ---- enterprise directory -----------------------------------------------------

bool KVLumoraService::createEnterpriseDirectory(const std::string& serverAddress) {
    auto context = DataModelService::sharedDataModelService().managedObjectContext();
    if (!context) {
        return false;
    }
    // Set only when the save of an already stored directory fails; it carries that row out of the
    // locked block to the sign-out. After a failed insert it stays empty, as there is no stored
    // row to sign out.
    std::shared_ptr<LMDirectory> stored;
    {
        // Lookup, changes, save and the undoing of a failed save form one sequence under the
        // context's lock, so another thread that takes this lock does not meet a half-filled
        // directory.
        std::lock_guard lock(*context);
        auto directory = DataAccessHelper::getDirectoryOfTypeOnContext("ENTERPRISE", context);
        // Remembered because undoing a failed save differs between a new row and an existing one.
        const bool inserted = !directory;
        if (inserted) {
            directory = context->insertNew<LMDirectory>();
        }
        directory->setVersion("xx");
        directory->setDirectoryId("lumora");
        directory->setName("Enterprise Printers");
        directory->setType("ENTERPRISE");
        // The check works on a local copy, and the directory's address is set from that copy only
        // afterwards, so the order of these calls matters.
        std::string address = serverAddress;
        HttpConnectionBase::checkEnterpriseAddressDirectory(address, directory);
        directory->setDirectoryUrl(address);
        if (context->save()) {
            context->processPendingChanges();
            return true;
        }
        // Nothing of the failed attempt stays in the main context, where the
        // next save of anybody else would store it: a new row goes, a stored
        // one gets its stored fields back and is signed out below.
        if (inserted) {
            context->deleteObject(directory);
        } else {
            context->refreshObjectMergeChanges(directory, false);
            stored = directory;
        }
    }
    // Outside the context's lock: the sign-out runs on a queue and its save
    // is merged into this context.
    if (stored) disableDirectoryAndWait(stored);
    // A false result covers both a missing data context and a failed save; the caller cannot tell
    // them apart.
    return false;
}

// ---- shared values ----------------------------------------------------------

std::optional<platform::Location> KVLumoraService::currentLocation() const {
    // fieldsMutex_ guards the location, the application id, the version and the security table.
    // The getters return copies, so no reference to a guarded field leaves the lock.
    std::lock_guard lock(fieldsMutex_);
    return currentLocation_;
}

void KVLumoraService::setCurrentLocation(std::optional<platform::Location> location) {
    std::lock_guard lock(fieldsMutex_);
    currentLocation_ = std::move(location);
}

std::string KVLumoraService::pplAppId() const {
    // Empty until set; FacadeConnectivityEnvironment then falls back to the identifier setting,
    // and likewise to the bundle's version for an empty appVersion.
    std::lock_guard lock(fieldsMutex_);
    return pplAppId_;
}

void KVLumoraService::setPplAppId(std::string appId) {
    std::lock_guard lock(fieldsMutex_);
    pplAppId_ = std::move(appId);
}

std::string KVLumoraService::appVersion() const {
    std::lock_guard lock(fieldsMutex_);
    return appVersion_;
}

void KVLumoraService::setAppVersion(std::string version) {
    std::lock_guard lock(fieldsMutex_);
    appVersion_ = std::move(version);
}

void KVLumoraService::setCurrentUserTag(std::optional<std::string> userTag) {
    setCurrentUserTagForDirectory(std::move(userTag), std::nullopt);
}

std::map<std::string, int> KVLumoraService::connectionSecurityDictionary() const {
    // The copy is a snapshot: later changes to the table do not show in it, and changing it does
    // not affect the table.
    std::lock_guard lock(fieldsMutex_);
    return connectionSecurityDictionary_;
}

std::optional<int> KVLumoraService::connectionSecurityForHost(const std::string& host) const {
    std::lock_guard lock(fieldsMutex_);
    // The host must match the stored text exactly, including case. An empty result means that no
    // level was recorded, which differs from a recorded level of 0.
    auto it = connectionSecurityDictionary_.find(host);
    if (it == connectionSecurityDictionary_.end()) {
        return std::nullopt;
    }
    return it->second;
}

void KVLumoraService::setConnectionSecurityForHost(const std::string& host, int level) {
    std::lock_guard lock(fieldsMutex_);
    // Adds the host or replaces its earlier level, so the last level set is the one that counts.
    connectionSecurityDictionary_[host] = level;
}

}  // namespace lumora
