/*
 * Builds the GET request for one cloud directory's search and turns the way it ends into a
 * recorded status and a payload. An accepted reply goes straight to the search delegate with the
 * services that the parser from getParsers collected. A rejected one is only recorded and
 * cancelled here; the listeners hear of it through onCancelingTask.
 */
#include "Services/Tasks/Search/PPLSearchTask.h"

#include "Services/DataModel/LMDirectory.h"
#include "Services/Helpers/TextCompare.h"
#include "Services/Listener/ServiceSearchDelegateArguments.h"
#include "Services/Parsers/ServicesXmlParser.h"
#include "Services/Tasks/Executor/CloudPathSegment.h"
#include "Services/Tasks/Executor/ReplyAcceptance.h"
#include "Services/Tasks/Executor/TaskEnvironment.h"
#include "Services/Tasks/Search/SearchArguments.h"
#include "Services/Tasks/Search/SearchStatusRecorder.h"

namespace lumora {
namespace {

constexpr auto kSearchFailed = ServiceSearchStatus::Failed;
constexpr auto kDirectoryResults = ServiceSearchStatus::DirectoryResults;

}  // namespace

std::string PPLSearchTask::getUrlDirectoryId() const {
    const auto& searched = directory();
    // Case does not matter, so "Partner" matches too. A null directory or another type gives "",
    // and the URL then ends in "/service/search/".
    if (!searched || !equalsIgnoringCase(searched->Type(), "PARTNER")) return {};
    return directoryPathSegment(searched) + "/";
}

std::optional<std::string> PPLSearchTask::getUrl() {
    return getDirectoryNetworkAddress() + "/service/search/" + getUrlDirectoryId();
}

std::optional<std::string> PPLSearchTask::getQueryString() {
    auto request = argumentsAs<SearchArguments>();
    if (!request) return std::nullopt;
    return request->getQueryString();
}

std::optional<SectionParsers> PPLSearchTask::getParsers() {
    // Kept as a member because the headers hook later reads the parsed services from this same
    // object.
    serviceParser_ = std::make_shared<ServicesXmlParser>();
    serviceParser_->setContext(context());
    serviceParser_->setIsSearch(true);
    return SectionParsers{serviceParser_};
}

HookResult PPLSearchTask::onAfterDataParsingMessageHeaders(XmlParserHelper&, PPLResponseMessage& message) {
    // A cancelled task must not record an outcome, since the latest recording decides the whole
    // search.
    if (executor()->isCancelled()) return HookResult::Done;
    // A reply whose cloud status reports an error names no services: it is
    // a failure of this directory, not an empty result.
    if (!isAcceptedReply(message)) {
        // Recorded here because onCancelingTask skips HTTP 200: a 200 reply with a cloud error
        // would otherwise leave no failure behind.
        recordStatus(kSearchFailed);
        executor()->cancelTaskWithError(true);
        return HookResult::Done;
    }
    recordStatus(kDirectoryResults);
    auto payload = std::make_shared<ServiceSearchDelegateArguments>();
    payload->setStatus(kDirectoryResults);
    payload->setDirectory(directory());
    payload->setResponseMessage(executor()->responseMessage());
    if (auto request = argumentsAs<SearchArguments>()) payload->setTag(request->tag());
    if (serviceParser_) payload->setResults(serviceParser_->services());
    if (searchDelegate_) searchDelegate_->serviceSearchStatusChange(payload);
    return HookResult::Done;
}

HookResult PPLSearchTask::onCancelingTask() {
    // A directory that answered with an HTTP error fails the search unless a
    // later directory succeeds; one that could not be reached leaves the
    // outcome to the others.
    const auto& reply = executor()->responseMessage();
    // 0 stands for no reply. A 503 records Failed below, while 0 and 200 record nothing.
    const int httpStatus = reply ? reply->statusCode() : 0;
    if (httpStatus != 0 && httpStatus != 200) recordStatus(kSearchFailed);

    auto payload = std::make_shared<ServiceSearchDelegateArguments>();
    payload->setStatus(kSearchFailed);
    payload->setDirectory(directory());
    payload->setResponseMessage(reply);
    if (auto request = argumentsAs<SearchArguments>()) payload->setTag(request->tag());
    // Sent through the environment and not through searchDelegate_, because the aggregation drops
    // payloads that are not DirectoryResults.
    environment()->executeDelegate(&KVLumoraServiceProtocol::serviceSearchStatusChange, payload);
    return HookResult::Done;
}

void PPLSearchTask::recordStatus(ServiceSearchStatus status) {
    // Without an aggregation task the outcome is simply dropped.
    if (aggregationTask_) aggregationTask_->setStatus(status);
}

}  // namespace lumora
