#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Services/Tasks/Executor/Task.h"

namespace lumora {

class Parser;

// Sends the user's vote for a service to the directory's recommendation
// platform and keeps the user's remaining recommendation budget on the
// account. Only success is reported (didRecommendService with the service
// identifier); every failure ends silently.
class RecommendationTask : public Task {
public:
    const std::string& serviceId() const { return serviceId_; }
    void setServiceId(std::string serviceId) { serviceId_ = std::move(serviceId); }
    // The number of votes given.
    int vote() const { return vote_; }
    void setVote(int vote) { vote_ = vote; }
    // The parser of the directory list a reply may carry.
    const std::shared_ptr<Parser>& directoryParser() const { return directoryParser_; }

    HookResult onStartingTask() override;
    std::optional<std::string> getUrl() override;
    std::optional<std::string> getHttpMethod() override { return std::string("GET"); }
    std::optional<SectionParsers> getParsers() override;
    HookResult onBeforeSavingDataMessageHeaders(XmlParserHelper& parser,
                                                PPLResponseMessage& message) override;

private:
    void storeBudget(const PPLResponseMessage& message);

    std::string serviceId_;
    int vote_ = 0;
    std::shared_ptr<Parser> directoryParser_;
};

}  // namespace lumora
