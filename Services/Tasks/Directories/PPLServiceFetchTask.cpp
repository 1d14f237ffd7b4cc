/*
 * Answers a request for one service from the store when it can and from the cloud service
 * otherwise, and tells the listeners the outcome. The start hook settles the cases that need no
 * request by cancelling the run: with error for missing input, without error for a stored service.
 * Otherwise the executor takes the address and the parser from here, saves the parsed reply and
 * then calls the hook that picks the status. Failures on the way come back through the cancelling
 * hook.
 */
#include "Services/Tasks/Directories/PPLServiceFetchTask.h"

#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "Services/Listener/ServiceFetchDelegateArguments.h"
#include "Services/Parsers/ServicesXmlParser.h"
#include "Services/Tasks/Executor/CloudPathSegment.h"
#include "Services/Tasks/Executor/ReplyAcceptance.h"
#include "Services/Tasks/Executor/TaskEnvironment.h"

namespace lumora {
namespace {

constexpr auto kFetchFailed = ServiceFetchStatus::Failed;
constexpr auto kFound = ServiceFetchStatus::Found;
constexpr auto kUnknownToServer = ServiceFetchStatus::NotOnServer;

}  // namespace

HookResult PPLServiceFetchTask::onStartingTask() {
    // The base hook has to run before the directory is tested: it drops a saved directory that the
    // store no longer holds, and such a task must then fail like one without a directory.
    Task::onStartingTask();
    if (serviceId_.empty() || !directory()) {
        // Reported once, as a failure, by the cancelling hook.
        executor()->cancelTaskWithError(true);
        return HookResult::Done;
    }
    if (forceFetch_) {
        return HookResult::Done;
    }
    // The stored copy is read from the main data context (under that
    // context's lock): the screens that asked use it on the main thread.
    auto stored = DataAccessHelper::getServiceWithIdAndDirectoryIdAndDirectoryType(
        serviceId_, directory()->DirectoryId().value_or(""), directory()->Type().value_or(""));
    if (stored) {
        // The result is posted here because a cancellation without error skips the cancelling
        // hook. The listeners therefore hear Found and no Failed after it, and the run stops
        // before any request.
        post(kFound, std::move(stored));
        executor()->cancelTaskWithError(false);
    }
    return HookResult::Done;
}

std::optional<std::string> PPLServiceFetchTask::getUrl() {
    return getDirectoryNetworkAddress() + "/service/search/" + directoryPathSegment(directory()) + "/" +
           cloudPathSegment(serviceId_);
}

std::optional<SectionParsers> PPLServiceFetchTask::getParsers() {
    servicesXmlParser_ = std::make_shared<ServicesXmlParser>();
    // The executor fills in a context or directory only where a parser has none, so the values set
    // here stay.
    servicesXmlParser_->setContext(context());
    servicesXmlParser_->setDirectory(directory());
    return SectionParsers{servicesXmlParser_};
}

// Reached after the reply has been parsed and saved. A 200 with a cloud status other than Ok, or a
// 500 with a reply header, keeps the initial Failed.
HookResult PPLServiceFetchTask::onAfterDataParsingMessageHeaders(XmlParserHelper&,
                                                                 PPLResponseMessage& message) {
    ServiceFetchStatus status = kFetchFailed;
    std::shared_ptr<Service> service;
    if (isAcceptedReply(message)) {
        service = servicesXmlParser_ ? servicesXmlParser_->service() : nullptr;
        // A reply that names no service has not found one.
        status = service ? kFound : kFetchFailed;
    } else if (message.statusCode() == 404) {
        // A 404 gets this far only with a cloud reply header; without one the executor counts it
        // as a failed parse, and the cancelling hook reports Failed.
        status = kUnknownToServer;
    }
    post(status, std::move(service));
    return HookResult::Done;
}

HookResult PPLServiceFetchTask::onCancelingTask() {
    post(kFetchFailed, nullptr);
    return HookResult::Done;
}

void PPLServiceFetchTask::post(ServiceFetchStatus status, std::shared_ptr<Service> service) {
    auto arguments = std::make_shared<ServiceFetchDelegateArguments>();
    arguments->setStatus(status);
    arguments->setService(std::move(service));
    if (executor() != nullptr) {
        arguments->setResponseMessage(executor()->responseMessage());
    }
    environment()->executeDelegate(&KVLumoraServiceProtocol::serviceFetchStatusChange, arguments);
}

}  // namespace lumora
