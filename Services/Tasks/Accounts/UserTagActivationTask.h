#pragma once

#include <optional>
#include <string>

#include "Services/Tasks/Accounts/AuthorizationTask.h"

namespace lumora {

// Sends the activation code (from the mailed link or typed by the user) with
// the directory's user tag and marks the account activated. Reports
// directoryAuthenticationStatusChange: 1 activated, 10 not allowed, 9 no
// tag, 12 any other outcome.
class UserTagActivationTask : public AuthorizationTask {
public:
    UserTagActivationTask() : AuthorizationTask(PPLAuthorizationStatus::ErrorActivating) {}

    const std::optional<std::string>& activationTag() const { return activationTag_; }
    void setActivationTag(std::optional<std::string> tag) { activationTag_ = std::move(tag); }

    HookResult onStartingTask() override;
    std::optional<std::string> getUrl() override;
    std::optional<std::string> getHttpMethod() override { return "POST"; }
    std::optional<HttpHeaderFields> getHttpHeaders() override;
    HookResult onBeforeSavingDataMessageHeaders(XmlParserHelper& parser,
                                                PPLResponseMessage& message) override;
    // Refusals of the code end here as "ErrorActivating", never as an
    // account reset.
    bool isUserTagActivation() const override { return true; }

private:
    std::optional<std::string> activationTag_;
};

}  // namespace lumora
