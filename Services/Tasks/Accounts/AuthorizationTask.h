#pragma once

#include <cstdint>
#include <memory>

#include "Services/Helpers/LumoraTypes.h"
#include "Services/Tasks/Executor/Task.h"

namespace lumora {

class UserAccount;

// What the user-tag tasks share: the authorisation status they work out and
// report to the listeners as directoryAuthenticationStatusChange, and the
// start checks on their directory and its account.
class AuthorizationTask : public Task {
public:
    // `failureStatus` is what the task reports when its run fails.
    explicit AuthorizationTask(PPLAuthorizationStatus failureStatus) : failureStatus_(failureStatus) {}

    // After the reply was stored: reports the status worked out.
    HookResult onAfterDataParsingMessageHeaders(XmlParserHelper& parser,
                                                PPLResponseMessage& message) override;
    // A failed run reports the task's failure status.
    HookResult onCancelingTask() override;

    // ErrorRequestingUserTag until the reply says otherwise.
    PPLAuthorizationStatus status() const { return status_; }
    void setStatus(PPLAuthorizationStatus status) { status_ = status; }
    // The facade's number of the request the task runs: every status it
    // posts carries it.
    AccountRequest request() const { return request_; }
    void setRequest(AccountRequest request) { request_ = request; }

protected:
    // Brings the directory into the task's context. Without a directory the
    // task cancels itself without error and answers false.
    bool startWithDirectory();
    // The start of the tasks that need a user tag: without a directory, or
    // without a non-empty tag on its account, they post "NoUserTag" and end
    // without error (nothing is sent). Answers whether the run goes on.
    bool startRequiringUserTag();
    // The directory's own account (not a related directory's).
    std::shared_ptr<UserAccount> account() const;
    // Posts directoryAuthenticationStatusChange with the directory.
    void postStatus(PPLAuthorizationStatus status);
    void postStatus() { postStatus(status_); }

private:
    PPLAuthorizationStatus failureStatus_;
    PPLAuthorizationStatus status_ = PPLAuthorizationStatus::ErrorRequestingUserTag;
    AccountRequest request_ = kNoAccountRequest;
};

}  // namespace lumora
