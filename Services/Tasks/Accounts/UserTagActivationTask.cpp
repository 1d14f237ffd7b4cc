/*
 * Posts the account's user tag with the activation code, then turns the HTTP and cloud status of
 * the reply into an authorization status and, on success, marks the account activated.
 */
#include "Services/Tasks/Accounts/UserTagActivationTask.h"

#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Helpers/StringHelper.h"
#include "Services/Parsers/PPLResponseHeader.h"
#include "Services/Tasks/Executor/ReplyAcceptance.h"

namespace lumora {

HookResult UserTagActivationTask::onStartingTask() {
    // The result can be ignored: without a tag the helper has already posted NoUserTag and asked
    // the executor to cancel.
    startRequiringUserTag();
    return HookResult::Done;
}

std::optional<std::string> UserTagActivationTask::getUrl() {
    return getDirectoryNetworkAddress() + "/auth/activate/";
}

std::optional<HttpHeaderFields> UserTagActivationTask::getHttpHeaders() {
    const auto own = account();
    // A missing tag or code becomes empty text but the colon stays: tag "abc" with code "123"
    // gives "abc:123", sent as "YWJjOjEyMw==".
    const std::string credentials =
        (own ? own->UserTag().value_or("") : std::string()) + ":" + activationTag_.value_or("");
    // The bare Base64 text: the service expects no scheme word in front.
    return HttpHeaderFields{
        {"Authorization", StringHelper::base64StringFromData(std::string_view(credentials))}};
}

HookResult UserTagActivationTask::onBeforeSavingDataMessageHeaders(XmlParserHelper&,
                                                                   PPLResponseMessage& message) {
    const auto cloud = cloudStatusOf(message);
    // Both codes must agree: HTTP 200 with OperationNotAllowed still ends as ErrorActivating.
    if (message.statusCode() == 200 && cloud == PPLResponseStatus::Ok) {
        setStatus(PPLAuthorizationStatus::UserTagActivated);
        if (auto own = account()) {
            own->setIsActivated(true);
        }
    } else if (message.statusCode() == 403 && cloud == PPLResponseStatus::OperationNotAllowed) {
        setStatus(PPLAuthorizationStatus::ServiceNotAvailable);
    } else {
        setStatus(PPLAuthorizationStatus::ErrorActivating);
    }
    return HookResult::Done;
}

}  // namespace lumora
