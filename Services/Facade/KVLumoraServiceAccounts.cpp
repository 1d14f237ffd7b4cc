// The facade's directory, account, security and clean-up operations.
#include <atomic>
#include <cctype>

#include "Platform/Net/Url.h"
#include "Services/Connectivity/HttpConnectionBase.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/HostSecurity.h"
#include "Services/DataModel/JobSettings.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Helpers/TextCompare.h"
#include "Services/Tasks/Accounts/AuthorizationTask.h"
#include "Services/Tasks/Accounts/GetUserTagTask.h"
#include "Services/Tasks/Accounts/UserTagActivationRequestTask.h"
#include "Services/Tasks/Accounts/UserTagActivationTask.h"
#include "Services/Tasks/Accounts/UserTagStatusCheckTask.h"
#include "Services/Tasks/Directories/DisableDirectoryTask.h"
#include "Services/Tasks/Directories/GetJobSettingsTask.h"
#include "Services/Tasks/Directories/PPLDirectoryFetchTask.h"
#include "Services/Tasks/Directories/PPLDirectoryFullSyncTask.h"
#include "Services/Tasks/Directories/PPLServiceFetchTask.h"
#include "Services/Tasks/Directories/RecommendationTask.h"
#include "Services/Tasks/Executor/TaskExecutor.h"
#include "Services/Tasks/Jobs/FilesCleanUpTask.h"
#include "Services/Tasks/Jobs/PPLPrintTask.h"

namespace lumora {

namespace {

// Separates an operation's own name from the directory type appended to it, as in "Sync|PPL".
// Reading and re-marking both look for the first one, so a name must not contain this character
// before it is marked.
constexpr char kTypeMark = '|';

// The next account request's number.
std::atomic<AccountRequest> nextAccountRequest{kNoAccountRequest + 1};

// Numbers the account task of `executor` and queues it: the number goes
// back to the caller.
AccountRequest numbered(const std::shared_ptr<TaskExecutor>& executor) {
    // fetch_add returns the value before the increment, so the first request gets
    // kNoAccountRequest + 1, and two threads asking at once get different numbers.
    const auto request = nextAccountRequest.fetch_add(1);
    // Only sets the number; the caller adds the executor to the queue afterwards. An executor
    // whose task is not an AuthorizationTask still uses up a number, but its task does not carry
    // it.
    if (auto task = executor->taskAs<AuthorizationTask>()) task->setRequest(request);
    return request;
}

// Operations of the queue running a T for a directory of the type.
template <class T>
std::vector<std::shared_ptr<platform::Operation>> operationsFor(const platform::OperationQueue& queue,
                                                                const std::string& type) {
    std::vector<std::shared_ptr<platform::Operation>> found;
    for (const auto& operation : queue.operations()) {
        // taskOf gives null for an operation that runs another kind of task, which drops it here.
        // The type comes from the mark in the name, compared without regard to case; an unmarked
        // operation reads as "" and so matches only an empty type.
        if (TaskExecutor::taskOf<T>(operation) &&
            equalsIgnoringCase(KVLumoraService::markedDirectoryType(*operation), type)) {
            found.push_back(operation);
        }
    }
    return found;
}

// A null directory and one without a type both give "", which markDirectoryType takes as nothing
// to mark.
std::string typeOf(const std::shared_ptr<LMDirectory>& directory) {
    return directory ? directory->Type().value_or("") : std::string();
}

}  // namespace

void KVLumoraService::markDirectoryType(platform::Operation& operation,
                                        const std::shared_ptr<LMDirectory>& directory) {
    const auto type = typeOf(directory);
    if (type.empty()) return;
    // Marking twice replaces the old type instead of adding a second one: "Sync|PPL" marked for an
    // ENTERPRISE directory is cut back to "Sync" and becomes "Sync|ENTERPRISE". The name is a
    // plain string that other threads read once the operation is queued, so it must not change
    // after that.
    const auto mark = operation.name.find(kTypeMark);
    operation.name =
        (mark == std::string::npos ? operation.name : operation.name.substr(0, mark)) + kTypeMark + type;
}

std::string KVLumoraService::markedDirectoryType(const platform::Operation& operation) {
    const auto mark = operation.name.find(kTypeMark);
    // Everything after the first mark is the type: "Sync|PPL" gives "PPL". A name without a mark
    // gives "", the same answer as for a directory that had no type.
    return mark == std::string::npos ? std::string() : operation.name.substr(mark + 1);
}

std::vector<std::shared_ptr<LMDirectory>> KVLumoraService::GetAvailableDirectories() const {
    std::vector<std::shared_ptr<LMDirectory>> directories;
    // The order of this list is the order of the result, and so the order in which syncDirectories
    // and getJobSettings queue their tasks.
    for (const char* type : {"ENTERPRISE", "PPL"}) {
        auto directory = DataAccessHelper::getDirectoryOfType(type);
        if (CheckIfDirectoryIsActive(directory)) directories.push_back(std::move(directory));
    }
    return directories;
}

void KVLumoraService::CheckForBlockingTask(const std::shared_ptr<platform::Operation>& operation) {
    if (!operation) return;
    // Covers the operations that are in the queue at this moment; one added later is not waited
    // for, and an empty queue adds no dependency. Call it before the operation is queued, since a
    // worker may start it right after that.
    for (const auto& blocking : blockingTasksQueue().operations()) operation->addDependency(blocking);
}

// ---- directories ------------------------------------------------------------

void KVLumoraService::syncDirectories() {
    for (const auto& directory : GetAvailableDirectories()) {
        if (directory->isWIFI()) continue;
        // Finds an earlier synchronisation by the mark set below, so repeated calls do not pile up
        // tasks for the same type. Without that mark the search would come back empty and each
        // call would queue another.
        if (!operationsFor<PPLDirectoryFullSyncTask>(informationSyncQueue(), typeOf(directory)).empty())
            continue;
        auto executor = Task::taskExecutorForThisTask<PPLDirectoryFullSyncTask>();
        executor->task()->setDirectory(directory);
        // The mark, the priority and the dependencies are all in place before addOperation,
        // because from then on the queue may start the operation and other threads may read its
        // name.
        markDirectoryType(*executor, directory);
        executor->setQueuePriority(platform::QueuePriority::High);
        CheckForBlockingTask(executor);
        informationSyncQueue().addOperation(executor);
    }
}

void KVLumoraService::fetchDirectories() {
    auto executor = Task::taskExecutorForThisTask<PPLDirectoryFetchTask>();
    // Unlike the synchronisation, this neither asks whether the directory is active nor looks for
    // a fetch already queued: each call queues one more.
    executor->task()->setDirectory(DataAccessHelper::getDirectoryOfType("PPL"));
    informationSyncQueue().addOperation(executor);
}

void KVLumoraService::fetchServiceDataDirectory(const std::string& serviceId,
                                                const std::shared_ptr<LMDirectory>& directory) {
    auto executor = Task::taskExecutorForThisTask<PPLServiceFetchTask>();
    // The service id belongs to this kind of task, so the typed task is needed here, where
    // executor->task() is enough for setting a directory alone.
    auto task = executor->taskAs<PPLServiceFetchTask>();
    task->setDirectory(directory);
    task->setServiceId(serviceId);
    informationSyncQueue().addOperation(executor);
}

void KVLumoraService::getJobSettings() {
    for (const auto& directory : GetAvailableDirectories()) {
        if (!directory->isEnterprise()) continue;
        // Only stored settings count: a settings task still waiting in the queue does not make the
        // directory skip. A directory without an id is looked up under "".
        if (getJobSettingsForDirectoryId(directory->DirectoryId().value_or(""))) continue;
        auto executor = Task::taskExecutorForThisTask<GetJobSettingsTask>();
        executor->task()->setDirectory(directory);
        executor->setQueuePriority(platform::QueuePriority::High);
        CheckForBlockingTask(executor);
        informationSyncQueue().addOperation(executor);
    }
}

std::shared_ptr<JobSettings> KVLumoraService::getJobSettingsForDirectoryId(
    const std::string& directoryId) const {
    return DataAccessHelper::getJobSettingsForDirectoryIdOnContext(
        directoryId, DataModelService::sharedDataModelService().managedObjectContext());
}

// ---- sign-out ---------------------------------------------------------------

void KVLumoraService::disableDirectory(const std::shared_ptr<LMDirectory>& directory) {
    // Both flags on: the sign-out waits for a queued synchronisation of the type, and the print
    // jobs are cancelled at once, on the calling thread.
    onDisableDirectorySyncDependencyCancelPrint(directory, true, true);
}

void KVLumoraService::disableDirectoryAndWait(const std::shared_ptr<LMDirectory>& directory) {
    // Without the dependency the wait lasts no longer for a synchronisation still queued. The
    // returned pointer keeps the operation alive until waitUntilFinished returns.
    onDisableDirectorySyncDependencyCancelPrint(directory, false, true)->waitUntilFinished();
}

// The common part of both sign-outs. The returned operation is already queued, so a caller may
// wait for it but can no longer add dependencies in time.
std::shared_ptr<platform::Operation> KVLumoraService::onDisableDirectorySyncDependencyCancelPrint(
    const std::shared_ptr<LMDirectory>& directory, bool syncDependency, bool cancelPrint) {
    auto executor = Task::taskExecutorForThisTask<DisableDirectoryTask>();
    executor->task()->setDirectory(directory);
    markDirectoryType(*executor, directory);
    const auto type = typeOf(directory);
    if (syncDependency) {
        // syncDirectories skips a type that already has a synchronisation in the queue, so waiting
        // for the first match is enough. The dependency keeps the sign-out from running while that
        // synchronisation still works on the same directory.
        const auto syncs = operationsFor<PPLDirectoryFullSyncTask>(informationSyncQueue(), type);
        if (!syncs.empty()) executor->addDependency(syncs.front());
    }
    if (cancelPrint) {
        // Done before the sign-out is queued, so cancelPrintJob has been called on each matching
        // job before the sign-out can start. Jobs are matched by directory type, not by the
        // directory object: signing out of "PPL" reaches the operations marked "PPL" and leaves
        // those marked "ENTERPRISE" alone.
        for (const auto& operation : operationsFor<PPLPrintTask>(jobPrintQueue(), type)) {
            // A print task without its job has sent nothing to cancel yet.
            if (auto print = TaskExecutor::taskOf<PPLPrintTask>(operation); print->jobIdentifier())
                print->cancelPrintJob();
        }
    }
    informationSyncQueue().addOperation(executor);
    return executor;
}

// ---- accounts -----------------------------------------------------------------

AccountRequest KVLumoraService::getNewUserTag(const std::shared_ptr<LMDirectory>& directory) {
    auto executor = Task::taskExecutorForThisTask<GetUserTagTask>();
    executor->task()->setDirectory(directory);
    // Numbered before it is queued: afterwards a worker may already be posting statuses, and they
    // must carry the number the caller is about to receive. The other account requests keep the
    // same order.
    const auto request = numbered(executor);
    informationSyncQueue().addOperation(executor);
    return request;
}

AccountRequest KVLumoraService::getNewUserTagFastEnrollmentEmailAndFastEnrollmentToken(
    const std::shared_ptr<LMDirectory>& directory, const std::string& email, const std::string& token) {
    auto executor = Task::taskExecutorForThisTask<GetUserTagTask>();
    auto task = executor->taskAs<GetUserTagTask>();
    task->setDirectory(directory);
    // The same task as a plain tag request; the email and token are the only difference, and they
    // too must be set before the task is queued.
    task->setFastEnrollmentEmail(email);
    task->setFastEnrollmentToken(token);
    const auto request = numbered(executor);
    informationSyncQueue().addOperation(executor);
    return request;
}

AccountRequest KVLumoraService::checkUserTagStatus(const std::shared_ptr<LMDirectory>& directory) {
    auto executor = Task::taskExecutorForThisTask<UserTagStatusCheckTask>();
    executor->task()->setDirectory(directory);
    const auto request = numbered(executor);
    // The call returns without waiting for the check; the caller matches the later status to the
    // number returned below.
    informationSyncQueue().addOperation(executor);
    return request;
}

AccountRequest KVLumoraService::userTagRegistrationEmailVerificationLink(
    const std::shared_ptr<LMDirectory>& directory, const std::string& email,
    const std::string& verificationLink) {
    auto executor = Task::taskExecutorForThisTask<UserTagActivationRequestTask>();
    auto task = executor->taskAs<UserTagActivationRequestTask>();
    task->setEmail(email);
    task->setDirectory(directory);
    task->setVerificationLink(verificationLink);
    // The number is drawn once per call, so asking again for the same email gives a new number,
    // and the statuses of the two requests can be told apart.
    const auto request = numbered(executor);
    informationSyncQueue().addOperation(executor);
    return request;
}

AccountRequest KVLumoraService::userTagActivationActivationTag(const std::shared_ptr<LMDirectory>& directory,
                                                               const std::string& activationTag) {
    auto executor = Task::taskExecutorForThisTask<UserTagActivationTask>();
    auto task = executor->taskAs<UserTagActivationTask>();
    task->setActivationTag(activationTag);
    task->setDirectory(directory);
    // Activation takes its number from the same counter as the other account requests, so a number
    // identifies one request across all the kinds.
    const auto request = numbered(executor);
    informationSyncQueue().addOperation(executor);
    return request;
}

void KVLumoraService::recommendServiceOnDirectoryNumberOfVotes(const std::string& serviceId,
                                                               const std::shared_ptr<LMDirectory>& directory,
                                                               int numberOfVotes) {
    auto executor = Task::taskExecutorForThisTask<RecommendationTask>();
    auto task = executor->taskAs<RecommendationTask>();
    task->setDirectory(directory);
    task->setServiceId(serviceId);
    task->setVote(numberOfVotes);
    // No number is drawn and nothing is returned, so the caller has no handle on this vote once it
    // is queued.
    directorySearchQueue().addOperation(executor);
}

// ---- connection security --------------------------------------------------------

std::shared_ptr<HostSecurity> KVLumoraService::getConnectionSecurityForURL(const std::string& url) const {
    const auto parsed = platform::Url::parse(url);
    // An address that cannot be parsed gives the same null as a host without stored security;
    // callers cannot tell the two apart.
    if (!parsed) return nullptr;
    return DataAccessHelper::getSecurityForHostWithSchemeOnContext(
        parsed->host(), lowercasedAscii(parsed->scheme()),
        DataModelService::sharedDataModelService().managedObjectContext());
}

std::shared_ptr<HostSecurity> KVLumoraService::getConnectionSecurityForDirectory(
    const std::shared_ptr<LMDirectory>& directory) const {
    if (!directory) return nullptr;
    // Reduces the directory to its base address and reuses the lookup by URL, so both ways find
    // the same entry for the same host and scheme.
    return getConnectionSecurityForURL(HttpConnectionBase::getDirectoryUrlString(directory));
}

void KVLumoraService::setTrustForHostSecurity(bool trusted,
                                              const std::shared_ptr<HostSecurity>& hostSecurity) {
    // Runs at once on the calling thread, with no task and no queue, unlike most operations here.
    DataAccessHelper::setTrustForHostSecurity(trusted, hostSecurity);
}

// ---- clean-up -------------------------------------------------------------------

void KVLumoraService::cleanupTempFiles() {
    // Does not look for a clean-up already queued; a caller that wants only one asks
    // isCleanUpRunning first.
    informationSyncQueue().addOperation(Task::taskExecutorForThisTask<FilesCleanUpTask>());
}

bool KVLumoraService::isCleanUpRunning() const {
    // Uses the member because the queue's accessor is not const and this method is. A clean-up
    // that is queued but has not started counts as running too.
    for (const auto& operation : informationSyncQueue_->operations()) {
        if (TaskExecutor::taskOf<FilesCleanUpTask>(operation)) return true;
    }
    return false;
}

}  // namespace lumora
