// The recoveries the executor's status handling starts: the account reset,
// the move of a directory to the address a reply names, and the user-tag
// renewal. They run on the thread that parses the reply, in the task's own
// data context.
#include "Services/Connectivity/HttpConnectionBase.h"
#include "Services/Connectivity/ServerAddressPolicy.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/LMManagedObjectContext.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Listener/AuthorizationDelegateArguments.h"
#include "Services/Parsers/PPLResponseHeader.h"
#include "Services/Tasks/Accounts/AuthorizationTask.h"
#include "Services/Tasks/Accounts/UsertagRenewTask.h"
#include "Services/Tasks/Directories/DisableDirectoryTask.h"
#include "Services/Tasks/Executor/Task.h"
#include "Services/Tasks/Executor/TaskEnvironment.h"
#include "Services/Tasks/Executor/TaskExecutor.h"

namespace lumora {

std::shared_ptr<LMDirectory> TaskExecutor::directoryInTaskContext() {
    const auto& directory = task_ ? task_->directory() : nullptr;
    if (!directory) {
        return nullptr;
    }
    if (auto context = task_->context()) {
        if (auto local = context->sameObject(directory)) {
            task_->setDirectory(local);
            return local;
        }
    }
    return directory;
}

void TaskExecutor::callAuthenticationStatusChangeDelegateDirectory(
    PPLAuthorizationStatus status, const std::shared_ptr<LMDirectory>& directory) {
    auto arguments = std::make_shared<AuthorizationDelegateArguments>();
    arguments->setDirectory(directory);
    arguments->setStatus(status);
    // Heard while an account request ran, the status ends that request.
    if (const auto* account = dynamic_cast<const AuthorizationTask*>(task_.get()))
        arguments->setRequest(account->request());
    task_->environment()->executeDelegate(&KVLumoraServiceProtocol::directoryAuthenticationStatusChange,
                                          arguments);
}

// ---- account reset ----------------------------------------------------------

void TaskExecutor::resetAuthentication() {
    const auto directory = directoryInTaskContext();
    if (!directory) {
        return;
    }
    const bool enterprise = directory->isEnterprise();
    // Only the directory's own account: a partner directory borrows its
    // public directory's account, which this reply says nothing about.
    if (auto account = directory->UserAccount()) {
        if (auto context = task_->context()) {
            context->deleteObject(account);
            // The sign-out below removes the account again on its own context.
            if (context->saveOrLog("the reset account's removal")) {
                context->processPendingChanges();
            }
        }
    }
    // The sign-out runs here, nested, rather than queued on the
    // information-sync queue and waited for: this thread may be one of that
    // queue's two workers, and two resets at once would then wait forever
    // for a worker to run their sign-outs.
    auto signOut = Task::taskExecutorForThisTask<DisableDirectoryTask>();
    signOut->task()->setDirectory(directory);
    signOut->start();
    callAuthenticationStatusChangeDelegateDirectory(
        enterprise ? PPLAuthorizationStatus::EnterpriseUserTagReset : PPLAuthorizationStatus::UserTagReset,
        directory);
}

// ---- directory move ---------------------------------------------------------

void TaskExecutor::moveDirectory(const PPLResponseHeader& header) {
    const auto directory = directoryInTaskContext();
    if (!directory) {
        return;
    }
    std::optional<std::string> address;
    if (header.infoTags()) {
        for (const auto& tag : *header.infoTags()) {
            if (tag && tag->infoType() == InfoTagType::NewServerAddress) {
                address = tag->infoData();  // the last one counts
            }
        }
    }
    // The new address comes from the reply: a missing, relative or foreign
    // scheme address, or one that would send the user tag in clear, leaves
    // the directory where it is.
    const auto account = getUserAccount();
    const bool carriesUserTag = account && account->UserTag() && !account->UserTag()->empty();
    const std::string current = directory->DirectoryUrl().value_or("");
    if (!address || !ServerAddressPolicy::mayReplace(current, *address, carriesUserTag)) {
        return;
    }
    HttpConnectionBase::checkEnterpriseAddressDirectory(*address, directory);
    directory->setDirectoryUrl(*address);
}

// ---- user-tag renewal -------------------------------------------------------

bool TaskExecutor::userTagRenew() {
    return renewUserTag() == RenewOutcome::Renewed;
}

TaskExecutor::RenewOutcome TaskExecutor::renewUserTag() {
    const auto renewTask = task_->runNestedTask<UsertagRenewTask>();
    if (renewTask->otherRenewalRunning()) {
        return RenewOutcome::OtherRenewalRunning;
    }
    return renewTask->success() ? RenewOutcome::Renewed : RenewOutcome::Failed;
}

bool TaskExecutor::copyIssuedUserTagIntoAccount() {
    const auto account = getUserAccount();
    const auto owner = account ? account->Directory() : nullptr;
    if (!owner || !owner->DirectoryId()) {
        return false;
    }
    // Only a tag issued for the directory that owns this account: a tag of
    // another directory would sign this one in as someone else.
    const auto issued =
        task_->environment()->sharedValues().currentUserTagForDirectory(*owner->DirectoryId());
    // Against the tag this task's request carried, not the account's: tasks
    // of one directory share its account, which the task that renewed has
    // already given the new tag, while this request went with the old one.
    const auto carried = httpHeaders_ ? httpHeaders_->userTag() : account->UserTag();
    if (!issued || issued->empty() || carried == issued) {
        return false;
    }
    account->setUserTag(*issued);
    return true;
}

}  // namespace lumora
