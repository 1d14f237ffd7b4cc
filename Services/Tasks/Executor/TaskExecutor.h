#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Runtime/Operation.h"
#include "Services/Helpers/LumoraTypes.h"
#include "Services/Listener/PPLResponseMessage.h"
#include "Services/Parsers/ResponseHeaderXmlParserProtocol.h"
#include "Services/Tasks/Executor/TaskProtocol.h"

namespace lumora {

class HostSecurity;
class HttpConnectionBase;
class HttpRequestHeaders;
class LMDirectory;
class PPLResponseHeader;
class LMManagedObjectContext;
class Task;
class UserAccount;

// Runs one task: the start hook, the PIN-migration check, then the task's own
// onMain or the request template (build one cloud request from the hooks,
// send it synchronously, parse the reply header and body, save the task's
// context, retry once when asked), then the finish hook.
//
// An operation of the facade's queues, or started directly by a parent task
// on its own thread (start()). Everything runs on that one thread; only
// cancelTaskWithError() and Task::cancel() come from other threads.
class TaskExecutor : public platform::Operation, public ResponseHeaderXmlParserProtocol {
public:
    // Attempts of one template run, whatever the path.
    static constexpr int kMaxAttempts = 2;

    explicit TaskExecutor(std::shared_ptr<Task> task);
    ~TaskExecutor() override;

    // The task it runs (owned).
    const std::shared_ptr<Task>& delegate() const { return task_; }
    const std::shared_ptr<Task>& task() const { return task_; }
    template <typename T>
    std::shared_ptr<T> taskAs() const {
        return std::dynamic_pointer_cast<T>(task_);
    }
    // The task of a queued operation when it is an executor running a T.
    template <typename T>
    static std::shared_ptr<T> taskOf(const std::shared_ptr<platform::Operation>& operation) {
        auto executor = std::dynamic_pointer_cast<TaskExecutor>(operation);
        return executor ? executor->taskAs<T>() : nullptr;
    }

    // The main sequence.
    void main() override;
    // The request template, run by main() when the task has no onMain.
    void onMain();

    // Takes the error flag unless it is already set (once an error, always
    // an error), then cancels the operation. Any thread.
    void cancelTaskWithError(bool withError);
    // The cancellation test: false while not cancelled. Otherwise runs the
    // task's onCancelingTask once (only for a cancellation with error),
    // clears xmlData and answers true.
    bool CheckIsCancelled();
    // Stops the exchange in progress, if any. Any thread.
    void cancelConnection();

    // The class name of the task, without namespace ("PPLSearchTask").
    std::string getTaskName() const;
    // The account whose credentials the task's requests carry (a partner
    // directory borrows its public directory's account).
    std::shared_ptr<UserAccount> getUserAccount() const;
    // Puts the tag a renewal issued for the account's directory into the
    // account of this task's context when the last request carried another
    // (the account itself may hold the new tag already): the request then
    // goes again with the tag the server now knows. False when no newer tag
    // was issued.
    bool copyIssuedUserTagIntoAccount();
    bool isUserPinMigrated() const;

    // Request set-up steps, public for nested callers and tests.
    void CallHttpConfigDelegates();
    void GetAndConfigureParsers(XmlParserHelper& parserHelper);
    void ReleaseParsers(XmlParserHelper& parserHelper);

    // State of the current run.
    const std::shared_ptr<PPLResponseMessage>& responseMessage() const { return responseMessage_; }
    const std::shared_ptr<HttpRequestHeaders>& httpHeaders() const { return httpHeaders_; }
    std::shared_ptr<HttpConnectionBase> http() const;
    // A task with its own onMain hands its connection over here, so that
    // Task::cancel() stops that exchange too.
    void setHttp(std::shared_ptr<HttpConnectionBase> connection);
    const std::optional<platform::Data>& xmlData() const { return xmlData_; }
    // The error that ended the last attempt's exchange (transport error or a
    // reply without body); nothing after a good exchange.
    const std::optional<platform::Error>& lastError() const { return lastError_; }
    bool retryOnError() const { return retryOnError_; }
    void setRetryOnError(bool retry) { retryOnError_ = retry; }
    int retryCount() const { return retryCount_; }
    void setRetryCount(int count) { retryCount_ = count; }
    bool parserAboted() const { return parserAboted_; }
    void setParserAboted(bool aborted) { parserAboted_ = aborted; }
    bool cancelWithError() const { return cancelWithError_.load(); }
    bool cancelProcessExecuted() const { return cancelProcessExecuted_; }

    // Cloud status handling, on the parsing thread. The header parser calls
    // finishedHeaderParsing when "/response/header" is complete; the answer
    // true stops the parse.
    bool finishedHeaderParsing(ResponseHeaderXmlParser& parser) override;
    // The executor's own reaction to a pair of HTTP and cloud status.
    bool handleHttpPplStatus(PPLResponseMessage& message);
    // Run before every task (main sequence, step 3).
    void checkMigratePIN();

    // Status subscriptions: the subscriber's handleHttpPplStatus decides for
    // that pair instead of the executor (a subscriber without it lets the
    // parse go on). Not owned: a task subscribes itself, or an object that
    // outlives the run. Called on the executor's thread (the start hook).
    void subscribeToStatusHttpAndPpl(TaskProtocol* subscriber, int httpStatus, PPLResponseStatus pplStatus);
    // "403|Unauthorized": the HTTP status and the cloud status's name.
    static std::string createConnectionResponseKeyPplStatus(int httpStatus, PPLResponseStatus pplStatus);
    // Deletes the directory's own account, signs the directory out (on this
    // thread) and tells the listeners (7, or 8 for an enterprise directory).
    void resetAuthentication();
    // Renews the user tag in a nested task; false when it failed or when
    // another task's renewal was running.
    bool userTagRenew();
    void callAuthenticationStatusChangeDelegateDirectory(PPLAuthorizationStatus status,
                                                         const std::shared_ptr<LMDirectory>& directory);
    // Records the security the connection found for its host in the
    // context's "HostSecurity" row (made when missing) and answers the row;
    // nothing when the connection is no HttpConnection or has no address.
    // Saving is the caller's.
    static std::shared_ptr<HostSecurity> saveConnectionSecurityUsingContext(HttpConnectionBase& connection,
                                                                            LMManagedObjectContext& context);
    // The address with the other scheme: a leading "https" (any case)
    // becomes "http", else a leading "http" becomes "https". Only the scheme
    // changes; "http" in the path or query stays, and an address without an
    // http scheme comes back as it is.
    static std::string SwitchProtocol(const std::string& address);

private:
    enum class AttemptEnd { EndRun, NextAttempt };
    enum class RenewOutcome { Renewed, Failed, OtherRenewalRunning };

    // Reaction-table helpers (TaskExecutorStatusHandling.cpp,
    // TaskExecutorAccountRecovery.cpp).
    bool reactToAuthenticationReset(const PPLResponseHeader& header);
    bool reactToUnauthorized();
    bool waitForRenewalAndRetry();
    bool requestRetry();
    void moveDirectory(const PPLResponseHeader& header);
    RenewOutcome renewUserTag();
    std::shared_ptr<LMDirectory> directoryInTaskContext();

    void prepareRun();
    AttemptEnd runAttempt();
    bool networkAvailable();
    void makeConnection();
    void sendRequest(std::optional<platform::Error>& error);
    void afterExchange(const std::optional<platform::Error>& error);
    AttemptEnd handleEmptyReply(const std::optional<platform::Error>& error);
    AttemptEnd parseAndSave();
    AttemptEnd saveParsedReply(XmlParserHelper& parserHelper);
    AttemptEnd failParsing(XmlParserHelper& parserHelper);
    AttemptEnd afterParsing(XmlParserHelper& parserHelper);
    bool isEnterpriseDirectory() const;
    void postNotificationMessageIfAny();

    std::shared_ptr<Task> task_;
    std::shared_ptr<PPLResponseMessage> responseMessage_;
    std::shared_ptr<HttpRequestHeaders> httpHeaders_;
    mutable std::mutex httpMutex_;  // http_ is replaced here and cancelled from anywhere
    std::shared_ptr<HttpConnectionBase> http_;
    std::optional<platform::Data> xmlData_;
    std::optional<platform::Error> lastError_;
    std::vector<std::shared_ptr<Parser>> parsers_;
    std::shared_ptr<ResponseHeaderXmlParser> headerParser_;
    std::atomic<bool> cancelWithError_{false};
    bool retryOnError_ = false;
    int retryCount_ = 0;
    bool cancelProcessExecuted_ = false;
    bool parserAboted_ = false;
    std::map<std::string, TaskProtocol*> responseParsing_;
};

}  // namespace lumora
