/*
 * Holds the start checks and status reports shared by the tasks that deal with a directory's user
 * tag. A derived task calls a start helper from its start hook and records a status from the
 * reply, which the after-parsing hook posts to the listeners. A cancelled task posts its failure
 * status instead.
 */
#include "Services/Tasks/AuthorizationTask.h"

#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Facade/AuthorizationDelegateArguments.h"
#include "Services/Facade/KVLumoraService.h"

namespace lumora {

bool AuthorizationTask::startWithDirectory() {
    if (!directory()) {
        cancel();
        return false;
    }
    Task::onStartingTask();
    return true;
}

bool AuthorizationTask::startRequiringUserTag() {
    const bool hasDirectory = startWithDirectory();
    const auto own = hasDirectory ? account() : nullptr;
    // A missing directory, a missing account and an unset or empty tag all end here, so a caller
    // need not tell them apart.
    if (!own || own->UserTag().value_or("").empty()) {
        postStatus(toInt(PPLAuthorizationStatus::NoUserTag));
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
    postStatus(toInt(failureStatus_));
    return HookResult::Done;
}

// Null when there is no directory, so callers test the result before use.
std::shared_ptr<UserAccount> AuthorizationTask::account() const {
    return directory() ? directory()->UserAccount() : nullptr;
}

void AuthorizationTask::postStatus(std::int32_t status) {
    auto arguments = std::make_shared<AuthorizationDelegateArguments>();
    arguments->setDirectory(directory());
    arguments->setStatus(status);
    Lumora().executeDelegate(&KVLumoraServiceProtocol::directoryAuthenticationStatusChange, arguments);
}

}  // namespace lumora
