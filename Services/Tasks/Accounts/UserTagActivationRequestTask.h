#pragma once

#include <optional>
#include <string>

#include "Services/Tasks/Accounts/AuthorizationTask.h"

namespace lumora {

// Registers the user's e-mail address with the directory's user tag; the
// service then mails an activation link carrying the activation code.
// Reports directoryAuthenticationStatusChange: 3 mailed, 10 not allowed,
// 4 unauthorised, 7/8 the account was reset, 9 no tag, 11 failure, 0 any
// other reply.
class UserTagActivationRequestTask : public AuthorizationTask {
public:
    UserTagActivationRequestTask() : AuthorizationTask(PPLAuthorizationStatus::ErrorRequestingActivation) {}

    const std::optional<std::string>& email() const { return email_; }
    void setEmail(std::optional<std::string> email) { email_ = std::move(email); }
    // The application's activation link with a placeholder for the code;
    // without one the service mails its own link.
    const std::optional<std::string>& verificationLink() const { return verificationLink_; }
    void setVerificationLink(std::optional<std::string> link) { verificationLink_ = std::move(link); }

    HookResult onStartingTask() override;
    std::optional<std::string> getUrl() override;
    std::optional<std::string> getHttpMethod() override { return "GET"; }
    std::optional<std::string> getQueryString() override;
    // Reaction to the pairs of HTTP and cloud status this task takes over
    // from the executor; never stops the parse.
    std::optional<bool> handleHttpPplStatus(PPLResponseMessage& message) override;
    // A reply without the cloud header never reaches the subscriptions (they
    // are matched when the header ends): it is answered here, as status 0
    // when it is a 2xx.
    HookResult onBeforeSavingDataMessageHeaders(XmlParserHelper& parser,
                                                PPLResponseMessage& message) override;

private:
    std::optional<std::string> email_;
    std::optional<std::string> verificationLink_;
};

}  // namespace lumora
