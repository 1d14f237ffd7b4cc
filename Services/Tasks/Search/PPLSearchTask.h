#pragma once

#include <memory>
#include <string>

#include "Services/Helpers/LumoraTypes.h"
#include "Services/Tasks/Executor/Task.h"

namespace lumora {

class KVLumoraServiceProtocol;
class SearchStatusRecorder;
class ServicesXmlParser;

// The search of one cloud directory: GET <directory address>/service/search/
// (a partner directory adds its id and "/") with the request's query. The
// parsed services are stored by the executor; on HTTP 200 with cloud status
// 0 they go to the search's aggregation as status 2 and the outcome 2 is
// recorded. A reply that is not accepted records 0 and ends the task with
// error; every cancellation with error tells the listeners (status 0, the
// directory and the tag). A directory that gave no reply records nothing.
// Arguments: the search's std::shared_ptr<SearchArguments>.
class PPLSearchTask : public Task {
public:
    // The aggregation task, held until the task ends; usually one object
    // serves as both.
    void setSearchDelegate(std::shared_ptr<KVLumoraServiceProtocol> delegate) {
        searchDelegate_ = std::move(delegate);
    }
    void setAggregationTask(std::shared_ptr<SearchStatusRecorder> aggregation) {
        aggregationTask_ = std::move(aggregation);
    }
    // The parser of the current reply; null before one arrived.
    const std::shared_ptr<ServicesXmlParser>& serviceParser() const { return serviceParser_; }

    // The path after "/service/search/": the directory id and "/" for a
    // partner directory, "" otherwise.
    std::string getUrlDirectoryId() const;

    std::optional<std::string> getUrl() override;
    std::optional<std::string> getHttpMethod() override { return std::string("GET"); }
    std::optional<std::string> getQueryString() override;
    std::optional<SectionParsers> getParsers() override;
    HookResult onAfterDataParsingMessageHeaders(XmlParserHelper& parser,
                                                PPLResponseMessage& message) override;
    HookResult onCancelingTask() override;

private:
    void recordStatus(ServiceSearchStatus status);

    std::shared_ptr<KVLumoraServiceProtocol> searchDelegate_;
    std::shared_ptr<SearchStatusRecorder> aggregationTask_;
    std::shared_ptr<ServicesXmlParser> serviceParser_;
};

}  // namespace lumora
