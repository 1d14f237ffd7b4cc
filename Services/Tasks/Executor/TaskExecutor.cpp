/*
 * Runs a task from its start hook to its finishing hook and supplies the request template for
 * tasks without a main step of their own. An attempt checks the network, makes a connection, asks
 * the task for the request, sends it, then parses and saves the reply in the task's data context.
 * Failures become a cancellation with error, and CheckIsCancelled passes that on to the task, so
 * steps that may cancel are followed by this check. retryOnError_ and retryCount_ carry the retry
 * decision from one step or attempt to the next.
 */
#include "Services/Tasks/Executor/TaskExecutor.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <typeinfo>

#include "Platform/Foundation/Log.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Net/Url.h"
#include "Platform/Net/UrlRequest.h"
#include "Services/Connectivity/HttpConnectionBase.h"
#include "Services/Connectivity/HttpRequestHeaders.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/LMManagedObjectContext.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Helpers/TextCompare.h"
#include "Services/Parsers/PPLResponseHeader.h"
#include "Services/Parsers/Parser.h"
#include "Services/Parsers/ResponseHeaderXmlParser.h"
#include "Services/Parsers/XmlParserHelper.h"
#include "Services/Tasks/Executor/PreferredLanguages.h"
#include "Services/Tasks/Executor/Task.h"
#include "Services/Tasks/Executor/TaskEnvironment.h"

namespace lumora {

TaskExecutor::TaskExecutor(std::shared_ptr<Task> task) : task_(std::move(task)) {
    if (task_) {
        task_->setExecutor(this);
    }
}

TaskExecutor::~TaskExecutor() {
    // Whoever still holds the task after us must not reach a dead executor.
    if (task_ && task_->executor() == this) {
        task_->setExecutor(nullptr);
    }
}

// ---- main sequence ------------------------------------------------------

void TaskExecutor::main() {
    cancelWithError_.store(false);
    cancelProcessExecuted_ = false;
    if (!task_) {
        return;
    }
    task_->onStartingTask();
    if (CheckIsCancelled()) {
        return;
    }
    // Comes before the main step because the request headers are built from isUserPinMigrated().
    checkMigratePIN();
    if (CheckIsCancelled()) {
        return;
    }
    // A task that implements onMain replaces the whole request template; NotImplemented selects
    // it.
    if (task_->onMain() == HookResult::NotImplemented) {
        onMain();
    }
    // The finishing hook is skipped for every cancelled run, also for one cancelled without error.
    if (!CheckIsCancelled()) {
        task_->onFinishingTask();
    }
}

void TaskExecutor::cancelTaskWithError(bool withError) {
    // Once the cancellation counts as an error it stays one.
    if (withError) {
        cancelWithError_.store(true);
    }
    // The error flag is set before the cancellation becomes visible, so a check on the executor's
    // thread that sees the cancellation sees its kind as well.
    cancel();
}

// Tests for cancellation and also carries it out: the first check that finds one calls the task's
// cancelling hook if it counts as an error, and drops the reply data. cancelProcessExecuted_ keeps
// later checks in the same run from calling the hook again.
bool TaskExecutor::CheckIsCancelled() {
    if (!isCancelled()) {
        return false;
    }
    if (cancelWithError_.load() && !cancelProcessExecuted_ && task_) {
        task_->onCancelingTask();
    }
    xmlData_.reset();
    cancelProcessExecuted_ = true;
    return true;
}

void TaskExecutor::cancelConnection() {
    // The local copy keeps the connection alive during cancel() even if the executor's thread
    // replaces http_, and the mutex is not held during the call.
    std::shared_ptr<HttpConnectionBase> connection = http();
    if (connection) {
        connection->cancel();
    }
}

std::shared_ptr<HttpConnectionBase> TaskExecutor::http() const {
    std::lock_guard lock(httpMutex_);
    return http_;
}

void TaskExecutor::setHttp(std::shared_ptr<HttpConnectionBase> connection) {
    std::lock_guard lock(httpMutex_);
    http_ = std::move(connection);
}

std::string TaskExecutor::getTaskName() const {
    if (!task_) {
        return {};
    }
    const Task& task = *task_;
    // Task has virtual methods, so typeid on the reference gives the concrete class.
    const char* mangled = typeid(task).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string className = (status == 0 && demangled != nullptr) ? demangled : mangled;
    // The demangler allocates the name with malloc, so it is released with free, after the string
    // has taken its copy. A null pointer is fine here.
    std::free(demangled);
    // Strips the namespace: "lumora::PPLServiceFetchTask" becomes "PPLServiceFetchTask".
    if (const auto colon = className.rfind("::"); colon != std::string::npos) {
        className.erase(0, colon + 2);
    }
    return className;
}

std::shared_ptr<UserAccount> TaskExecutor::getUserAccount() const {
    const auto& directory = task_ ? task_->directory() : nullptr;
    if (!directory) {
        return nullptr;
    }
    if (equalsIgnoringCase(directory->Type(), "PARTNER")) {
        // A partner directory signs in with its public directory's account.
        for (const auto& related : directory->Directory()) {
            if (equalsIgnoringCase(related->Type(), "PPL")) {
                return related->UserAccount();
            }
        }
        // A partner directory without a related public one has no account; its own is not used
        // instead.
        return nullptr;
    }
    return directory->UserAccount();
}

bool TaskExecutor::isUserPinMigrated() const {
    // Without an account there is no PIN to migrate, so this counts as migrated.
    const auto account = getUserAccount();
    return !account || account->pinMigrated().value_or(false);
}

bool TaskExecutor::isEnterpriseDirectory() const {
    return task_ && task_->directory() && task_->directory()->isEnterprise();
}

// ---- request template ---------------------------------------------------

void TaskExecutor::onMain() {
    prepareRun();
    // NextAttempt is only a request for another round; it is granted while a retry is pending and
    // the count is below the limit.
    while (runAttempt() == AttemptEnd::NextAttempt) {
        if (!retryOnError_ || retryCount_ >= kMaxAttempts) {
            return;
        }
    }
}

// Done once per run and not per attempt: the retry count has to survive from one attempt to the
// next, and the attempts share one response message.
void TaskExecutor::prepareRun() {
    xmlData_.reset();
    lastError_.reset();
    parserAboted_ = false;
    responseMessage_ = std::make_shared<PPLResponseMessage>();
    parsers_.clear();
    retryCount_ = 0;
    retryOnError_ = false;
}

TaskExecutor::AttemptEnd TaskExecutor::runAttempt() {
    if (!networkAvailable()) {
        cancelTaskWithError(true);
        // Called for its effect: the task hears of the failure here, before the run ends.
        CheckIsCancelled();
        return AttemptEnd::EndRun;
    }
    lastError_.reset();
    // Headers and connection are made anew for each attempt, so nothing set for a failed one
    // carries over.
    httpHeaders_ = std::make_shared<HttpRequestHeaders>(isUserPinMigrated());
    makeConnection();
    CallHttpConfigDelegates();

    // Every reply is read fresh from the service.
    http()->configCachePolicy(platform::UrlRequest::CachePolicy::ReloadIgnoringLocalCacheData);
    const auto account = getUserAccount();
    httpHeaders_->userTag(account ? account->UserTag() : std::nullopt);
    const auto languages = preferredLanguages();
    // Only this exact first entry sets the language header; other languages, and "es-MX" further
    // down the list, leave it unset here.
    if (!languages.empty() && languages.front() == "es-MX") {
        httpHeaders_->acceptLanguage(languages.front());
    }
    const auto connection = http();
    // The task's hook sees the configured connection and the filled headers, and can still change
    // them or cancel before anything is sent.
    task_->onBeforeHttpRequestHeaders(*connection, *httpHeaders_);
    if (CheckIsCancelled()) {
        return AttemptEnd::EndRun;
    }

    std::optional<platform::Error> error;
    sendRequest(error);
    afterExchange(error);

    if (CheckIsCancelled()) {
        return AttemptEnd::EndRun;
    }
    if (!xmlData_ || xmlData_->empty()) {
        return handleEmptyReply(error);
    }
    return parseAndSave();
}

bool TaskExecutor::networkAvailable() {
    const auto reach = task_->environment()->internetReach();
    if (!reach) {
        return false;
    }
    const auto status = reach->currentReachabilityStatus();
    using Status = platform::Reachability::NetworkStatus;
    const bool reachable = status == Status::ReachableViaWiFi || status == Status::ReachableViaWWAN;
    // A reachable status is not enough: a link that must first be brought up counts as no network,
    // as does a missing monitor.
    return reachable && !reach->connectionRequired();
}

void TaskExecutor::makeConnection() {
    const auto& directory = task_->directory();
    auto connection =
        HttpConnectionBase::createConnectionWithDirectoryType(directory ? directory->Type() : std::nullopt);
    // Set before the request exists, so it acts as the idle time-out only.
    connection->configTimeoutInterval(task_->requestIdleTimeout());
    setHttp(std::move(connection));
}

void TaskExecutor::CallHttpConfigDelegates() {
    const auto connection = http();
    if (!connection) {
        return;
    }
    if (auto url = task_->getUrl()) {
        std::string address = std::move(*url);
        if (address.rfind("http", 0) != 0) {
            const auto& directory = task_->directory();
            const std::string scheme =
                directory ? platform::schemeOf(directory->DirectoryUrl().value_or("")) : std::string();
            address = scheme.empty() ? "http://" + address : scheme + "://" + address;
        }
        // The question mark is added here, so tasks return the query without it.
        if (auto query = task_->getQueryString(); query && !query->empty() && !address.empty()) {
            address += "?" + *query;
        }
        connection->configWithURL(address);
    }
    if (auto method = task_->getHttpMethod()) {
        connection->configHTTPMethods(*method);
    }
    if (auto headers = task_->getHttpHeaders()) {
        connection->addHttpHeadersFromDictionary(*headers);
    }
    if (auto body = task_->getHttpBody()) {
        connection->configHttpBody(std::move(*body));
    }
    if (auto stream = task_->getHTTPBodyStream()) {
        connection->configBodyStream(std::move(*stream));
    }
}

void TaskExecutor::sendRequest(std::optional<platform::Error>& error) {
    const auto connection = http();
    // Standard headers go in last, over a task header of the same name.
    connection->addHttpHeadersFromDictionary(httpHeaders_->headers());
    // True just for the first attempt at an enterprise directory; after a failure retryCount_ is 1
    // and the connection is told so.
    const bool firstTry = isEnterpriseDirectory() && retryCount_ == 0;
    auto reply = connection->executeRequestIsFirstTry(error, firstTry);
    responseMessage_->setStatusCode(connection->getStatusCode());
    if (error) {
        // A body cut short by a transport failure is never parsed: the
        // attempt goes on as a reply without data.
        xmlData_.reset();
    } else {
        xmlData_ = std::move(reply);
    }
}

// Decides what a transport result means for the run. Success clears a pending retry and hands
// status and data to the task; an error either leaves a retry pending or ends in a cancellation
// with error.
void TaskExecutor::afterExchange(const std::optional<platform::Error>& error) {
    const bool enterprise = isEnterpriseDirectory();
    if (!error) {
        if (enterprise) {
            task_->environment()->sharedValues().setEnterpriseReachable(true);
        }
        retryOnError_ = false;
        task_->onAfterHttpRequestData(responseMessage_->statusCode(),
                                      xmlData_ ? *xmlData_ : platform::Data{});
        return;
    }
    lastError_ = error;
    bool retry = false;
    if (enterprise) {
        ++retryCount_;
        retryOnError_ = true;
        retry = true;
    }
    // The task's answer overrides the enterprise default both ways: false ends an enterprise
    // request at its first error, true grants a retry for any directory.
    if (auto answer = task_->shouldRetryHttpRequest()) {
        retry = *answer;
        if (retry && !retryOnError_) {
            // A task that asks for another attempt gets one, whatever the
            // directory, counted like the enterprise retry.
            ++retryCount_;
            retryOnError_ = true;
        }
    }
    // First error at an enterprise directory: the count goes from 0 to 1 and the method returns
    // with the retry pending. Second error: the count is 2, so the directory is marked unreachable
    // and the run fails.
    if (retry && retryCount_ <= 1) {
        return;
    }
    if (enterprise) {
        task_->environment()->sharedValues().setEnterpriseReachable(false);
    }
    // The task and the transport's words; the request (its address, headers
    // and body may carry the user's values) stays out.
    platform::Log::warning(platform::LogCategory::Network,
                           "request of " + getTaskName() + " failed: " + platform::describeError(*error));
    task_->onHttpRequestError(*error);
    retryOnError_ = false;
    cancelTaskWithError(true);
}

// Also the way to the next attempt after a transport error, since sendRequest has dropped the data
// by then.
TaskExecutor::AttemptEnd TaskExecutor::handleEmptyReply(const std::optional<platform::Error>& error) {
    lastError_ = error ? *error : platform::Error{getTaskName(), 0, "No data returned by the server."};
    if (retryOnError_ && retryCount_ < kMaxAttempts) {
        return AttemptEnd::NextAttempt;
    }
    // A transport error that ends the run has already been given to the task in afterExchange; a
    // reply that is merely empty is reported here.
    if (!error) {
        task_->onHttpRequestError(*lastError_);
    }
    cancelTaskWithError(true);
    if (CheckIsCancelled()) {
        return AttemptEnd::EndRun;
    }
    return AttemptEnd::NextAttempt;
}

// ---- parsing and saving -------------------------------------------------

void TaskExecutor::GetAndConfigureParsers(XmlParserHelper& parserHelper) {
    if (auto taskParsers = task_->getParsers()) {
        parsers_.insert(parsers_.end(), taskParsers->begin(), taskParsers->end());
    }
    for (const auto& parser : parsers_) {
        parserHelper.addDelegate(parser);
        // Only gaps are filled, so a parser that the task has set up with another context or
        // directory keeps it.
        if (!parser->context()) {
            parser->setContext(task_->context());
        }
        if (!parser->directory()) {
            parser->setDirectory(task_->directory());
        }
    }
}

void TaskExecutor::ReleaseParsers(XmlParserHelper& parserHelper) {
    for (const auto& parser : parsers_) {
        parserHelper.deleteDelegate(parser.get());
    }
}

TaskExecutor::AttemptEnd TaskExecutor::parseAndSave() {
    // A retried attempt must not parse with the parsers of the one before.
    parsers_.clear();
    auto parserHelper = XmlParserHelper::xmlParserWithData(platform::stringFromData(*xmlData_));
    headerParser_ = std::make_shared<ResponseHeaderXmlParser>();
    headerParser_->setDelegate(this);
    // Added ahead of the task's parsers, so it is also the first to be registered with the helper.
    parsers_.push_back(headerParser_);
    GetAndConfigureParsers(*parserHelper);
    task_->onBeforeDataParsingHeaderParser(*parserHelper, *headerParser_);
    if (CheckIsCancelled()) {
        ReleaseParsers(*parserHelper);
        return AttemptEnd::EndRun;
    }

    bool parsed = false;
    try {
        parsed = parserHelper->parse();
    } catch (const std::exception&) {
        // A parser that throws has left the reply half read: a failed parse.
        platform::Log::warning(platform::LogCategory::Network,
                               "a reply parser of " + getTaskName() + " failed");
        parsed = false;
    }
    // Done before the parse result is looked at, so a message in the header reaches the user even
    // if the rest of the reply could not be read.
    postNotificationMessageIfAny();
    const auto& header = headerParser_->header();
    // A 404 page without the header thus fails, while a 200 without it goes on and later reads as
    // cloud status Ok.
    if (parsed && !header && responseMessage_->statusCode() >= 400) {
        // An error page is not a cloud reply: without a reply header there
        // is nothing that says the request succeeded.
        parsed = false;
    }
    return parsed ? saveParsedReply(*parserHelper) : failParsing(*parserHelper);
}

void TaskExecutor::postNotificationMessageIfAny() {
    const auto& header = headerParser_->header();
    if (header && header->statusSeverity() != PPLResponseSeverity::NotRelevant) {
        task_->environment()->executeDelegate(&KVLumoraServiceProtocol::showNotificationMessage, header);
    }
}

// The order matters: the task's hook and the connection security change the data first, then a
// cancellation is looked for, and only then is the context saved. A hook that cancels therefore
// prevents this save.
TaskExecutor::AttemptEnd TaskExecutor::saveParsedReply(XmlParserHelper& parserHelper) {
    const auto context = task_->context();
    try {
        const auto& header = headerParser_->header();
        if (context && header && !header->secure().empty()) {
            platform::StoreError ignored;
            DataAccessHelper::updateSecureServicesDirectoryOnContext(header->secure(), task_->directory(),
                                                                     context, &ignored);
        }
        if (!retryOnError_) {
            task_->onBeforeSavingDataMessageHeaders(parserHelper, *responseMessage_);
        }
        const auto connection = http();
        if (context && connection && isEnterpriseDirectory()) {
            saveConnectionSecurityUsingContext(*connection, *context);
        }
        if (!retryOnError_ && CheckIsCancelled()) {
            ReleaseParsers(parserHelper);
            return AttemptEnd::EndRun;
        }
        platform::StoreError storeError;
        if (!context || !context->save(&storeError)) {
            // A missing context is reported through the same hook as a failed save, with an error
            // made up for it.
            if (!context) {
                storeError = {platform::kStoreErrorDomain, platform::kStoreErrorNoStore, "No data store."};
            }
            task_->onSavingDataError(storeError);
            retryOnError_ = false;
            cancelTaskWithError(true);
            ReleaseParsers(parserHelper);
            CheckIsCancelled();
            return AttemptEnd::EndRun;
        }
        context->processPendingChanges();
    } catch (const std::exception& exception) {
        // A throw while storing the reply leaves the task's data half made:
        // the run fails, and nothing is reported as done.
        try {
            task_->onSavingDataError(platform::Error{getTaskName(), 0, exception.what()});
        } catch (const std::exception&) {
            // The failure is already being reported by the cancellation.
            platform::Log::warning(platform::LogCategory::Store,
                                   "the save-failure hook of " + getTaskName() + " failed as well");
        }
        retryOnError_ = false;
        cancelTaskWithError(true);
        ReleaseParsers(parserHelper);
        CheckIsCancelled();
        return AttemptEnd::EndRun;
    }
    return afterParsing(parserHelper);
}

TaskExecutor::AttemptEnd TaskExecutor::failParsing(XmlParserHelper& parserHelper) {
    const auto retry = task_->shouldRetryHttpRequest();
    // A retry is granted only when another attempt can still follow: a
    // second reply that does not parse either is a parse failure, never a
    // run that ends with no outcome.
    if (retry.value_or(false) && retryCount_ + 1 < kMaxAttempts) {
        retryOnError_ = true;
        ++retryCount_;
    } else {
        // A parse that was aborted on purpose is no parsing error: the hook is not called and the
        // run is cancelled without error.
        if (!parserAboted_) {
            task_->onParsingError(std::nullopt);
        }
        retryOnError_ = false;
        cancelTaskWithError(!parserAboted_);
    }
    if (CheckIsCancelled()) {
        ReleaseParsers(parserHelper);
        return AttemptEnd::EndRun;
    }
    // Reached only with a retry pending, since the other branch cancels. afterParsing then skips
    // the task's hook and asks for the next attempt.
    return afterParsing(parserHelper);
}

TaskExecutor::AttemptEnd TaskExecutor::afterParsing(XmlParserHelper& parserHelper) {
    if (!retryOnError_) {
        // With a retry pending the reply is not final, so the task does not get to report an
        // outcome from it.
        task_->onAfterDataParsingMessageHeaders(parserHelper, *responseMessage_);
    }
    ReleaseParsers(parserHelper);
    return retryOnError_ ? AttemptEnd::NextAttempt : AttemptEnd::EndRun;
}

}  // namespace lumora
