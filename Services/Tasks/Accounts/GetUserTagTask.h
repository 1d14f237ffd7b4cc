#pragma once

#include <optional>
#include <string>

#include "Services/Tasks/Accounts/AuthorizationTask.h"

namespace lumora {

// Asks a cloud directory (public or enterprise) for a new user tag and keeps
// it in a new account of the directory, replacing any account it had.
// Reports directoryAuthenticationStatusChange: 1 the tag is active, 2 it
// needs activation, 0 anything else.
class GetUserTagTask : public AuthorizationTask {
public:
    GetUserTagTask() : AuthorizationTask(PPLAuthorizationStatus::ErrorRequestingUserTag) {}

    // Fast enrolment: with both set, the tag is asked for that address and
    // the address is kept in the new account. The token is not sent.
    const std::optional<std::string>& fastEnrollmentEmail() const { return fastEnrollmentEmail_; }
    void setFastEnrollmentEmail(std::optional<std::string> email) { fastEnrollmentEmail_ = std::move(email); }
    const std::optional<std::string>& fastEnrollmentToken() const { return fastEnrollmentToken_; }
    void setFastEnrollmentToken(std::optional<std::string> token) { fastEnrollmentToken_ = std::move(token); }

    HookResult onStartingTask() override;
    std::optional<std::string> getUrl() override;
    std::optional<std::string> getHttpMethod() override { return "PUT"; }
    HookResult onBeforeSavingDataMessageHeaders(XmlParserHelper& parser,
                                                PPLResponseMessage& message) override;

    // A sign-up must fail fast: the user waits on the screen for it.
    double requestIdleTimeout() const override { return 20.0; }
    // A new account is made with the current PIN scheme.
    bool skipsPinMigration() const override { return true; }

private:
    bool isFastEnrollment() const;

    std::optional<std::string> fastEnrollmentEmail_;
    std::optional<std::string> fastEnrollmentToken_;
};

}  // namespace lumora
