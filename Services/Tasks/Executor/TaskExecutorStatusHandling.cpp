// The executor's reaction to the cloud status of a reply, and the checks it
// makes before every task: the status subscriptions, the reaction table and
// the PIN-migration check. The recoveries the table starts (account reset,
// directory move, user-tag renewal) are in TaskExecutorAccountRecovery.cpp.
#include <chrono>

#include "Platform/Runtime/Runtime.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Helpers/PPLConfigurationConstants.h"
#include "Services/Parsers/PPLResponseHeader.h"
#include "Services/Parsers/ResponseHeaderXmlParser.h"
#include "Services/Tasks/Accounts/PinMigrationTask.h"
#include "Services/Tasks/Executor/Task.h"
#include "Services/Tasks/Executor/TaskEnvironment.h"
#include "Services/Tasks/Executor/TaskExecutor.h"

namespace lumora {

namespace {

// How long a request met by a running renewal waits before it is sent again.
constexpr auto kRenewalWait = std::chrono::milliseconds(5000);

bool hasInfoTag(const PPLResponseHeader& header, InfoTagType type) {
    if (!header.infoTags()) {
        return false;
    }
    for (const auto& tag : *header.infoTags()) {
        if (tag && tag->infoType() == type) {
            return true;
        }
    }
    return false;
}

}  // namespace

// ---- subscriptions ----------------------------------------------------------

std::string TaskExecutor::createConnectionResponseKeyPplStatus(int httpStatus, PPLResponseStatus pplStatus) {
    return std::to_string(httpStatus) + "|" + PPLConfigurationConstants::PPLResponseStatusString(pplStatus);
}

void TaskExecutor::subscribeToStatusHttpAndPpl(TaskProtocol* subscriber, int httpStatus,
                                               PPLResponseStatus pplStatus) {
    responseParsing_[createConnectionResponseKeyPplStatus(httpStatus, pplStatus)] = subscriber;
}

bool TaskExecutor::finishedHeaderParsing(ResponseHeaderXmlParser& parser) {
    responseMessage_->setPplHeaders(parser.header());
    const auto& header = responseMessage_->pplHeaders();
    const PPLResponseStatus pplStatus = header ? header->statusCode() : PPLResponseStatus::Ok;
    bool stop = false;
    const auto subscribed = responseParsing_.find(
        createConnectionResponseKeyPplStatus(responseMessage_->statusCode(), pplStatus));
    if (subscribed != responseParsing_.end()) {
        // A subscribed pair is the subscriber's alone; one without the hook
        // lets the parse go on.
        stop = subscribed->second != nullptr &&
               subscribed->second->handleHttpPplStatus(*responseMessage_).value_or(false);
    } else {
        stop = handleHttpPplStatus(*responseMessage_);
    }
    if (stop) {
        // A parse stopped on purpose is no parsing error.
        parserAboted_ = true;
    }
    return stop;
}

// ---- the reaction table -----------------------------------------------------

bool TaskExecutor::handleHttpPplStatus(PPLResponseMessage& message) {
    const auto& header = message.pplHeaders();
    if (!header || !task_) {
        return false;
    }
    const int httpStatus = message.statusCode();
    const PPLResponseStatus pplStatus = header->statusCode();

    if (httpStatus == 401 && pplStatus == PPLResponseStatus::UserTagNeedsActivation) {
        cancelTaskWithError(false);
        callAuthenticationStatusChangeDelegateDirectory(PPLAuthorizationStatus::UserTagNotActivated,
                                                        task_->directory());
        return true;
    }
    if (pplStatus == PPLResponseStatus::ServiceReset) {
        // Job creation reacts to the reset itself; any other task reads on.
        return task_->handlesServiceReset();
    }
    if (httpStatus == 403 && pplStatus == PPLResponseStatus::AuthenticationReset) {
        return reactToAuthenticationReset(*header);
    }
    if (httpStatus == 403 && pplStatus == PPLResponseStatus::Unauthorized) {
        return reactToUnauthorized();
    }
    if (httpStatus == 301 && pplStatus == PPLResponseStatus::RedirectionRequested) {
        moveDirectory(*header);
        cancelTaskWithError(true);
        return true;
    }
    return false;
}

bool TaskExecutor::reactToAuthenticationReset(const PPLResponseHeader& header) {
    auto& shared = task_->environment()->sharedValues();
    if (hasInfoTag(header, InfoTagType::UserTagExpired)) {
        if (shared.isRenewingUsertag()) {
            return waitForRenewalAndRetry();
        }
        // A renewal that ended after this request left holds the tag to
        // send: a second renewal with the old tag could only fail.
        if (copyIssuedUserTagIntoAccount()) {
            return requestRetry();
        }
        switch (renewUserTag()) {
            case RenewOutcome::Renewed:
                return requestRetry();
            case RenewOutcome::OtherRenewalRunning:
                // Another task took the renewal between the test and ours:
                // its tag is the one to wait for.
                return waitForRenewalAndRetry();
            case RenewOutcome::Failed:
                cancelTaskWithError(true);
                return true;
        }
    }
    if (task_->isUserTagActivation()) {
        return false;
    }
    cancelTaskWithError(false);
    // A running renewal decides the account's fate.
    if (!shared.isRenewingUsertag()) {
        resetAuthentication();
    }
    return true;
}

bool TaskExecutor::reactToUnauthorized() {
    if (task_->environment()->sharedValues().isRenewingUsertag()) {
        return waitForRenewalAndRetry();
    }
    if (copyIssuedUserTagIntoAccount()) {
        return requestRetry();
    }
    if (task_->isUserTagActivation()) {
        return false;
    }
    cancelTaskWithError(false);
    resetAuthentication();
    return true;
}

bool TaskExecutor::waitForRenewalAndRetry() {
    platform::Runtime::sleepFor(kRenewalWait);
    // The second attempt carries the tag the renewal stored; this task's
    // context still holds the account as it was read before.
    copyIssuedUserTagIntoAccount();
    return requestRetry();
}

bool TaskExecutor::requestRetry() {
    if (retryCount_ + 1 >= kMaxAttempts) {
        // No attempt is left to carry the retry: the request did not get
        // what it asked for, so the run fails instead of ending as if the
        // reply had been handled.
        retryOnError_ = false;
        cancelTaskWithError(true);
        return true;
    }
    retryOnError_ = true;
    ++retryCount_;
    return false;
}

// ---- PIN migration ----------------------------------------------------------

void TaskExecutor::checkMigratePIN() {
    if (!task_ || task_->skipsPinMigration() || isEnterpriseDirectory() || isUserPinMigrated()) {
        return;
    }
    const auto migrationTask = task_->runNestedTask<PinMigrationTask>();
    switch (migrationTask->statusMigration()) {
        case PinMigrationTask::kMigrated:
            if (auto account = getUserAccount()) {
                account->setPinMigrated(true);
                // Recorded at once: a task that fails later must not leave
                // the account to be migrated a second time.
                if (auto context = task_->context(); context && context->save()) {
                    context->processPendingChanges();
                }
            }
            break;
        case PinMigrationTask::kFailed:
            cancelTaskWithError(true);
            break;
        case PinMigrationTask::kRefused:
            cancelTaskWithError(false);
            resetAuthentication();
            break;
        default:
            break;
    }
}

}  // namespace lumora
