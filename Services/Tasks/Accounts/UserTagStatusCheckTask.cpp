/*
 * Sends a GET that asks whether the stored user tag is active and maps the pair of HTTP and cloud
 * status in the reply to an authorization status, without changing the account.
 */
#include "Services/Tasks/Accounts/UserTagStatusCheckTask.h"

#include "Services/Parsers/PPLResponseHeader.h"
#include "Services/Tasks/Executor/ReplyAcceptance.h"

namespace lumora {

HookResult UserTagStatusCheckTask::onStartingTask() {
    startRequiringUserTag();
    return HookResult::Done;
}

std::optional<std::string> UserTagStatusCheckTask::getUrl() {
    return getDirectoryNetworkAddress() + "/auth/check/";
}

HookResult UserTagStatusCheckTask::onBeforeSavingDataMessageHeaders(XmlParserHelper&,
                                                                    PPLResponseMessage& message) {
    const auto cloud = cloudStatusOf(message);
    // Each specific outcome needs its own pair: a 401 whose cloud status is not
    // UserTagNeedsActivation falls through to ErrorRequestingUserTag, so it isn't mistaken for an
    // inactive tag.
    if (message.statusCode() == 200 && cloud == PPLResponseStatus::Ok) {
        setStatus(PPLAuthorizationStatus::UserTagActivated);
    } else if (message.statusCode() == 401 && cloud == PPLResponseStatus::UserTagNeedsActivation) {
        setStatus(PPLAuthorizationStatus::UserTagNotActivated);
    } else {
        setStatus(PPLAuthorizationStatus::ErrorRequestingUserTag);
    }
    return HookResult::Done;
}

}  // namespace lumora
