#include "Services/Tasks/Accounts/UserTagActivationRequestTask.h"

#include <utility>

#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Helpers/StringHelper.h"
#include "Services/Helpers/TextCompare.h"
#include "Services/Parsers/PPLResponseHeader.h"
#include "Services/Tasks/Executor/ReplyAcceptance.h"

namespace lumora {

namespace {

// The pairs of HTTP status and cloud status the registration answers itself.
constexpr std::pair<int, PPLResponseStatus> kOwnPairs[] = {
    {200, PPLResponseStatus::Ok},
    {403, PPLResponseStatus::OperationNotAllowed},
    {403, PPLResponseStatus::AuthenticationReset},
    {403, PPLResponseStatus::Unauthorized},
};

}  // namespace

HookResult UserTagActivationRequestTask::onStartingTask() {
    if (!startRequiringUserTag()) {
        return HookResult::Done;
    }
    // Kept with the reply's save, so the address shows even when the
    // service refuses it.
    account()->setEmail(email_);
    // These replies are the registration's answer, not a reason for the
    // executor to reset or renew the account.
    for (const auto& [http, cloud] : kOwnPairs) {
        executor()->subscribeToStatusHttpAndPpl(this, http, cloud);
    }
    return HookResult::Done;
}

std::optional<std::string> UserTagActivationRequestTask::getUrl() {
    return getDirectoryNetworkAddress() + "/auth/activate/" +
           StringHelper::stringUrlEncoded(email_.value_or(""));
}

std::optional<std::string> UserTagActivationRequestTask::getQueryString() {
    if (!verificationLink_ || verificationLink_->empty()) {
        return std::nullopt;
    }
    const bool enterprise = directory() && equalsIgnoringCase(directory()->Type(), "ENTERPRISE");
    // The directory type travels inside the mailed link, so it is encoded
    // with the link, not added as a query key of this request.
    return "verificationTemplate=" + StringHelper::stringUrlEncoded(*verificationLink_) +
           StringHelper::stringUrlEncoded(enterprise ? "&dir=ENTERPRISE" : "&dir=PPL");
}

HookResult UserTagActivationRequestTask::onBeforeSavingDataMessageHeaders(XmlParserHelper&,
                                                                          PPLResponseMessage& message) {
    if (!message.pplHeaders()) handleHttpPplStatus(message);
    return HookResult::Done;
}

std::optional<bool> UserTagActivationRequestTask::handleHttpPplStatus(PPLResponseMessage& message) {
    const int http = message.statusCode();
    const auto cloud = cloudStatusOf(message);
    if (http == 200 && cloud == PPLResponseStatus::Ok) {
        setStatus(PPLAuthorizationStatus::UserTagActivationRequested);
        if (auto own = account()) {
            own->setSentEmail(true);
        }
    } else if (http == 403 && cloud == PPLResponseStatus::OperationNotAllowed) {
        setStatus(PPLAuthorizationStatus::ServiceNotAvailable);
    } else if (http == 403 && cloud == PPLResponseStatus::AuthenticationReset) {
        // The service dropped the tag: the next sign-up starts anew.
        if (auto own = account(); own && context()) {
            directory()->setUserAccount(nullptr);
            context()->deleteObject(own);
        }
        setStatus(directory() && directory()->isEnterprise() ? PPLAuthorizationStatus::EnterpriseUserTagReset
                                                             : PPLAuthorizationStatus::UserTagReset);
    } else if (http == 403 && cloud == PPLResponseStatus::Unauthorized) {
        setStatus(PPLAuthorizationStatus::UserTagActivationUnauthorized);
    }
    return false;
}

}  // namespace lumora
