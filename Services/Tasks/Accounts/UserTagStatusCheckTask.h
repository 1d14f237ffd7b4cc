#pragma once

#include "Services/Tasks/Accounts/AuthorizationTask.h"

namespace lumora {

// Asks whether the directory's stored user tag is active. Reports
// directoryAuthenticationStatusChange: 1 active, 2 needs activation, 9 no
// tag, 0 anything else.
class UserTagStatusCheckTask : public AuthorizationTask {
public:
    UserTagStatusCheckTask() : AuthorizationTask(PPLAuthorizationStatus::ErrorRequestingUserTag) {}

    HookResult onStartingTask() override;
    std::optional<std::string> getUrl() override;
    std::optional<std::string> getHttpMethod() override { return "GET"; }
    HookResult onBeforeSavingDataMessageHeaders(XmlParserHelper& parser,
                                                PPLResponseMessage& message) override;
};

}  // namespace lumora
