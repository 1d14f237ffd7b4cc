#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Discovery/NetServiceBrowser.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Location/LocationServices.h"
#include "Platform/Runtime/OperationQueue.h"
#include "Services/Helpers/LumoraTypes.h"
#include "Services/Listener/KVLumoraServiceProtocol.h"
#include "Services/Tasks/AccessControl/KVACAccessor.h"
#include "Services/Tasks/Executor/TaskSharedValues.h"

namespace platform {
class Reachability;
}

namespace lumora {

class HostSecurity;
class ImageProvider;
class JobSettings;
class LMManagedObjectContext;
class SearchArguments;
class Service;
class JobInfo;
class PrintArguments;
class TaskExecutor;

// The one object through which the application reaches the service layer:
// the operation queues every background task runs on, the listeners that
// hear what happened, the Internet reachability monitor, and the few values
// every task shares.
//
// Threads: the public operations may be called from any thread. The shared
// values are read and written under one lock (or are atomics), because the
// shell writes them on the main thread while tasks read them on the queues'
// workers. Listeners are called on the posting thread, from a copy of the
// list, never while the list's lock is held, so a listener may add or remove
// listeners (itself included) from inside a notification.
class KVLumoraService {
public:
    // The facade of the process, created on first use (any thread; two
    // threads asking at once get the same one).
    static KVLumoraService& sharedKVLumoraService();

    // A facade of its own, for tests; the process uses sharedKVLumoraService.
    // Creating it makes the built-in directories when they are missing.
    KVLumoraService();
    ~KVLumoraService();
    KVLumoraService(const KVLumoraService&) = delete;
    KVLumoraService& operator=(const KVLumoraService&) = delete;

    // The queues, never replaced. blockingTasksQueue and genericQueue never
    // receive an operation.
    platform::OperationQueue& informationSyncQueue() { return *informationSyncQueue_; }
    platform::OperationQueue& directorySearchQueue() { return *directorySearchQueue_; }
    platform::OperationQueue& jobPrintQueue() { return *jobPrintQueue_; }
    platform::OperationQueue& imageSyncQueue() { return *imageSyncQueue_; }
    platform::OperationQueue& blockingTasksQueue() { return *blockingTasksQueue_; }
    platform::OperationQueue& genericQueue() { return *genericQueue_; }

    // The loader and cache of directory images, made with the facade.
    ImageProvider& imageProvider() const { return *imageProvider_; }

    // Listeners. The list owns them; each is in it at most once; null is
    // ignored.
    void addDelegate(std::shared_ptr<KVLumoraServiceProtocol> listener);
    void deleteDelegate(const KVLumoraServiceProtocol* listener);
    void deleteDelegate(const std::shared_ptr<KVLumoraServiceProtocol>& listener) {
        deleteDelegate(listener.get());
    }
    // A copy of the list, in registration order.
    std::vector<std::shared_ptr<KVLumoraServiceProtocol>> delegateList() const;

    // Calls the notification on every listener registered when the call
    // starts, in list order, on this thread:
    //   executeDelegate(&KVLumoraServiceProtocol::printJobStatusChange, args);
    //   executeDelegate(&KVLumoraServiceProtocol::onCheckSSLError);
    // A listener added or removed meanwhile does not change this dispatch.
    template <typename... Params, typename... Args>
    void executeDelegate(void (KVLumoraServiceProtocol::*notification)(Params...),
                         const Args&... arguments) const {
        notifyEachListener(delegateList(), notification, arguments...);
    }

    // Network activity counter of the HTTP connections (any thread).
    void activateNetworkActivityIndicator();
    void deactivateNetworkActivityIndicator();
    int connectionCount() const;
    bool isNetworkActivityIndicatorVisible() const;

    // The Internet reachability monitor, started at creation.
    std::shared_ptr<platform::Reachability> internetReach() const { return internetReach_; }
    // Handler of "NetworkReachabilityChangedNotification": posts
    // connectionStatusChange for the facade's own monitor only.
    void reachabilityChanged(const platform::Notification& notification);

    // Makes or updates the enterprise directory for a server address (the
    // address gains "/gd"); false when it could not be saved.
    [[nodiscard]] bool createEnterpriseDirectory(const std::string& serverAddress);

    // Certificate probes, each one CheckSSLTask on informationSyncQueue: of a
    // service's address (or, without one, the directory's), or of a server
    // address as given. Answered by onCheckSSLComplete or onCheckSSLError.
    void checkSSLForServiceSwitchingScheme(const std::shared_ptr<LMDirectory>& directory,
                                           const std::shared_ptr<Service>& service, bool switchingScheme);
    void checkSSLSwitchingScheme(const std::string& serverUrl, bool switchingScheme);

    // Printer searches (KVLumoraServiceSearch.cpp). directorySearch queues on
    // directorySearchQueue one search task per directory of the request (an
    // empty list is first filled with GetDirectoriesForSearch), for a nearby
    // search the clean-up of unkept services that the cloud searches wait
    // for, and the aggregation that answers once with
    // serviceSearchStatusChange. A null request throws ProgrammingError.
    void directorySearch(const std::shared_ptr<SearchArguments>& request);
    // Cancels (without error) every task of directorySearchQueue; nothing is
    // posted for them, so a screen whose search it ends hears nothing more
    // of it. For the shell; a screen cancels its own searches by tag.
    void cancelSearchs();
    // Cancels (without error, posting nothing) the searches whose request
    // carries this tag and their aggregations; the searches of other tags
    // (a screen beneath still waiting for its own) go on. The clean-up of a
    // nearby search carries no request and is left to run.
    void cancelSearchsWithTag(const std::string& tag);

    // Print jobs (KVLumoraServicePrintJobs.cpp), called on the main thread.
    // printToService queues one PPLPrintTask on jobPrintQueue (after the
    // queued full synchronisations), records a Wi-Fi print as a finished job
    // without a task, and for the retail directory first waits, turning the
    // caller's run loop, for the retail jobs already running.
    void printToService(const std::shared_ptr<PrintArguments>& arguments);
    // Queues a print task that resumes the stored job.
    void retryPrintJob(const std::shared_ptr<JobInfo>& job);
    // Cancels the print task of the job (same JobId), if one is queued.
    void cancelJob(const std::shared_ptr<JobInfo>& job);
    // Questions about jobPrintQueue and informationSyncQueue; no requests.
    bool isUploadingJob(const std::shared_ptr<JobInfo>& job);
    bool isCancelingJob(const std::shared_ptr<JobInfo>& job);
    std::int64_t printJobsCount();
    std::int64_t jobHistoryUpdateCount();
    bool isJobOccupied(const std::shared_ptr<JobInfo>& job);
    // One JobHistoryUpdateTask per unfinished job nobody is working on.
    void updateActiveJobs();
    // Records a print handed to a Wi-Fi printer as a job in state 4.
    void createJobHistoryForAirPrintWithArgs(const std::shared_ptr<PrintArguments>& arguments);
    // The operation waits for every full synchronisation now queued.
    void checkForSyncTaskAndAddDependency(const std::shared_ptr<platform::Operation>& operation);
    void waitWalgreensJobsFinish();
    void configureWalgreensPrintTask(const std::shared_ptr<PrintArguments>& arguments,
                                     const std::shared_ptr<TaskExecutor>& executor);
    // The enterprise, public and Wi-Fi directories of the main context, in
    // that order, each only when it exists and is active.
    std::vector<std::shared_ptr<LMDirectory>> GetDirectoriesForSearch() const;
    // An account with a non-empty user tag that is activated.
    static bool CheckIfDirectoryIsActive(const std::shared_ptr<LMDirectory>& directory);
    // A new Bonjour browser for a Wi-Fi search, not yet started: the
    // system's, or what setWifiServiceBrowserMaker installed (null restores
    // the system's).
    std::unique_ptr<platform::NetServiceBrowser> getWifiServiceBrowser() const;
    void setWifiServiceBrowserMaker(std::function<std::unique_ptr<platform::NetServiceBrowser>()> maker);

    // The access-control print server: sign-in with the file list, and the
    // release of one held file. Each runs one KVACAccessor on the calling
    // thread and calls the completion before it returns (see KVACAccessor).
    void KVACAuthenticateUsernamePasswordAuthenticationComplete(const std::string& server,
                                                                const std::string& username,
                                                                const std::string& password,
                                                                const KVACCompletionHandler& completion);
    void KVACPrintUsernamePasswordPrinterIpFileGuidDeleteAuthenticationComplete(
        const std::string& server, const std::string& username, const std::string& password,
        const std::string& printerIp, const std::string& fileGuid, bool deleteAfterPrinting,
        const KVACCompletionHandler& completion);

    // Directories, accounts, security and clean-up
    // (KVLumoraServiceAccounts.cpp). The queuing ones answer through the
    // listeners once their task has run.
    //
    // One full synchronisation per active enterprise and public directory,
    // unless one of that type is already queued or running.
    void syncDirectories();
    // The directory list of the public directory.
    void fetchDirectories();
    void fetchServiceDataDirectory(const std::string& serviceId,
                                   const std::shared_ptr<LMDirectory>& directory);
    // Job settings of each active enterprise directory that has none stored.
    void getJobSettings();
    std::shared_ptr<JobSettings> getJobSettingsForDirectoryId(const std::string& directoryId) const;
    // Sign-out after the queued synchronisation of the same type; the
    // directory's print jobs that already exist are cancelled.
    void disableDirectory(const std::shared_ptr<LMDirectory>& directory);
    // Sign-out without waiting for a synchronisation; returns once it has
    // ended. Not from a worker of informationSyncQueue nor from a thread a
    // queued task waits for (the account reset runs its sign-out nested).
    void disableDirectoryAndWait(const std::shared_ptr<LMDirectory>& directory);
    std::shared_ptr<platform::Operation> onDisableDirectorySyncDependencyCancelPrint(
        const std::shared_ptr<LMDirectory>& directory, bool syncDependency, bool cancelPrint);
    // The account requests answer the number of the request: the
    // authentication statuses it posts carry it
    // (AuthorizationDelegateArguments::request).
    AccountRequest getNewUserTag(const std::shared_ptr<LMDirectory>& directory);
    AccountRequest getNewUserTagFastEnrollmentEmailAndFastEnrollmentToken(
        const std::shared_ptr<LMDirectory>& directory, const std::string& email, const std::string& token);
    AccountRequest checkUserTagStatus(const std::shared_ptr<LMDirectory>& directory);
    AccountRequest userTagRegistrationEmailVerificationLink(const std::shared_ptr<LMDirectory>& directory,
                                                            const std::string& email,
                                                            const std::string& verificationLink);
    AccountRequest userTagActivationActivationTag(const std::shared_ptr<LMDirectory>& directory,
                                                  const std::string& activationTag);
    // On directorySearchQueue, so cancelSearchs cancels it too.
    void recommendServiceOnDirectoryNumberOfVotes(const std::string& serviceId,
                                                  const std::shared_ptr<LMDirectory>& directory,
                                                  int numberOfVotes);
    // The stored security of the URL's host and scheme (or of the
    // directory's base address); null when none is stored.
    std::shared_ptr<HostSecurity> getConnectionSecurityForURL(const std::string& url) const;
    std::shared_ptr<HostSecurity> getConnectionSecurityForDirectory(
        const std::shared_ptr<LMDirectory>& directory) const;
    void setTrustForHostSecurity(bool trusted, const std::shared_ptr<HostSecurity>& hostSecurity);
    void cleanupTempFiles();
    bool isCleanUpRunning() const;
    // The enterprise and public directories, in that order, when active.
    std::vector<std::shared_ptr<LMDirectory>> GetAvailableDirectories() const;
    // The directory type an operation works for, recorded in its name
    // before it is queued: other threads read it there, never from the
    // task's stored objects, which belong to the task's thread. The sign-out
    // finds the synchronisations and print jobs of its type by it.
    static void markDirectoryType(platform::Operation& operation,
                                  const std::shared_ptr<LMDirectory>& directory);
    static std::string markedDirectoryType(const platform::Operation& operation);
    // The operation waits for every operation of blockingTasksQueue.
    void CheckForBlockingTask(const std::shared_ptr<platform::Operation>& operation);

    // Makes the public and Wi-Fi directories in the context when no
    // directory of their type exists; existing ones are left as they are.
    static void createBuiltInDirectories(const std::shared_ptr<LMManagedObjectContext>& context);

    // The shared values.
    std::optional<platform::Location> currentLocation() const;
    void setCurrentLocation(std::optional<platform::Location> location);
    // The application's identifier at the cloud service; "" until set.
    std::string pplAppId() const;
    void setPplAppId(std::string appId);
    std::string appVersion() const;
    void setAppVersion(std::string version);
    std::optional<std::string> currentUserTag() const { return sharedValues_.currentUserTag(); }
    void setCurrentUserTag(std::optional<std::string> userTag);
    // A tag belongs to the directory it was issued for (its DirectoryId): a
    // tag set without one belongs to no directory, and the recovery of an
    // "Unauthorized" reply copies the current tag only into the account of
    // the directory it was issued for.
    void setCurrentUserTagForDirectory(std::optional<std::string> userTag,
                                       std::optional<std::string> directoryId) {
        sharedValues_.setCurrentUserTagForDirectory(std::move(userTag), std::move(directoryId));
    }
    std::optional<std::string> currentUserTagForDirectory(const std::string& directoryId) const {
        return sharedValues_.currentUserTagForDirectory(directoryId);
    }
    bool isRenewingUsertag() const { return sharedValues_.isRenewingUsertag(); }
    void setIsRenewingUsertag(bool renewing) { sharedValues_.setIsRenewingUsertag(renewing); }
    // Sets the renewal flag when it is clear and answers whether this caller
    // set it, so two tasks never both start a renewal.
    bool beginRenewingUsertag() { return sharedValues_.beginRenewingUsertag(); }
    // Connection security level last seen per host.
    std::map<std::string, int> connectionSecurityDictionary() const;
    std::optional<int> connectionSecurityForHost(const std::string& host) const;
    void setConnectionSecurityForHost(const std::string& host, int level);
    bool enterpriseReachable() const { return sharedValues_.enterpriseReachable(); }
    void setEnterpriseReachable(bool reachable) { sharedValues_.setEnterpriseReachable(reachable); }
    // 0 (invalid) when no background task is running.
    std::uint64_t bkPrintTaskIdentifier() const { return sharedValues_.bkPrintTaskIdentifier(); }
    void setBkPrintTaskIdentifier(std::uint64_t identifier) {
        sharedValues_.setBkPrintTaskIdentifier(identifier);
    }
    bool compareAndClearBkPrintTaskIdentifier(std::uint64_t identifier) {
        return sharedValues_.compareAndClearBkPrintTaskIdentifier(identifier);
    }
    // The values above that tasks read and write, through their environment.
    TaskSharedValues& sharedValues() { return sharedValues_; }

private:
    std::unique_ptr<platform::OperationQueue> informationSyncQueue_;
    std::unique_ptr<platform::OperationQueue> directorySearchQueue_;
    std::unique_ptr<platform::OperationQueue> jobPrintQueue_;
    std::unique_ptr<platform::OperationQueue> blockingTasksQueue_;
    std::unique_ptr<platform::OperationQueue> imageSyncQueue_;
    std::unique_ptr<platform::OperationQueue> genericQueue_;
    std::shared_ptr<ImageProvider> imageProvider_;

    mutable std::mutex delegateMutex_;
    std::vector<std::shared_ptr<KVLumoraServiceProtocol>> delegateList_;

    mutable std::mutex activityMutex_;
    int connectionCount_ = 0;
    bool activityIndicatorVisible_ = false;

    std::shared_ptr<platform::Reachability> internetReach_;
    platform::NotificationObserver reachabilityObserver_;

    mutable std::mutex fieldsMutex_;
    std::optional<platform::Location> currentLocation_;
    std::string pplAppId_;
    std::string appVersion_;
    std::map<std::string, int> connectionSecurityDictionary_;
    std::function<std::unique_ptr<platform::NetServiceBrowser>()> wifiServiceBrowserMaker_;
    TaskSharedValues sharedValues_;
};

}  // namespace lumora
