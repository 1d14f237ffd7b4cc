/*
 * Gives the user-tag tasks their start checks and one way to report an outcome. A task sets its
 * status while handling the reply; the hook after the parse posts that value, while a cancelled
 * run posts the failure status given at construction. Each post carries the directory and the
 * request number held at that moment.
 */
#include "Services/Tasks/Accounts/AuthorizationTask.h"

#include "Platform/Foundation/Log.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Helpers/PPLConfigurationConstants.h"
#include "Services/Listener/AuthorizationDelegateArguments.h"
#include "Services/Tasks/Executor/TaskEnvironment.h"

namespace lumora {

bool AuthorizationTask::startWithDirectory() {
    if (!directory()) {
        cancel();
        return false;
    }
    Task::onStartingTask();
    return true;
}

// Callers must stop on false: UserTagActivationRequestTask uses account() unchecked right after
// this, which relies on the account found here.
bool AuthorizationTask::startRequiringUserTag() {
    const bool hasDirectory = startWithDirectory();
    const auto own = hasDirectory ? account() : nullptr;
    // A missing account, a missing tag and an empty tag all count as no tag.
    if (!own || own->UserTag().value_or("").empty()) {
        postStatus(PPLAuthorizationStatus::NoUserTag);
        if (executor() != nullptr) {
            executor()->cancelTaskWithError(false);
        }
        return false;
    }
    return true;
}

HookResult AuthorizationTask::onAfterDataParsingMessageHeaders(XmlParserHelper&, PPLResponseMessage&) {
    postStatus();
    return HookResult::Done;
}

HookResult AuthorizationTask::onCancelingTask() {
    postStatus(failureStatus_);
    return HookResult::Done;
}

std::shared_ptr<UserAccount> AuthorizationTask::account() const {
    // Null without a directory as well as without an account, so callers check one pointer for
    // both.
    return directory() ? directory()->UserAccount() : nullptr;
}

void AuthorizationTask::postStatus(PPLAuthorizationStatus status) {
    // The directory by its identifier and the outcome by its name: never the
    // account's tag, the code or the address mailed to.
    const std::string directoryId = directory() ? directory()->DirectoryId().value_or("?") : "(none)";
    platform::Log::info(
        platform::LogCategory::Accounts,
        "directory " + directoryId + ": " + PPLConfigurationConstants::PPLAuthorizationStatusString(status));
    auto arguments = std::make_shared<AuthorizationDelegateArguments>();
    arguments->setDirectory(directory());
    arguments->setStatus(status);
    arguments->setRequest(request_);
    environment()->executeDelegate(&KVLumoraServiceProtocol::directoryAuthenticationStatusChange, arguments);
}

}  // namespace lumora
