#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Services/Tasks/Executor/Task.h"

namespace lumora {

class JobInfo;
class JobXmlParser;

// Brings stored jobs in step with the cloud service: with a job, that job's
// current state (a job the service answers 404 for is deleted); without one,
// the list of the task's directory, after which unlisted finished jobs older
// than six days are pruned.
class JobHistoryUpdateTask : public Task {
public:
    JobHistoryUpdateTask();

    const std::shared_ptr<JobInfo>& job() const { return job_; }
    // Set before the task is queued or started.
    void setJob(std::shared_ptr<JobInfo> job);
    // The JobId of the job given, fixed when it was set: other threads read
    // it to find the update of a job on a queue.
    const std::optional<std::string>& jobIdentifier() const { return jobIdentifier_; }
    const std::shared_ptr<JobXmlParser>& jobParser() const { return jobParser_; }
    // The full synchronisation hands its own parser in before it calls
    // the saving hook directly.
    void setJobParser(std::shared_ptr<JobXmlParser> parser) { jobParser_ = std::move(parser); }

    std::optional<std::string> getUrl() override;
    std::optional<std::string> getHttpMethod() override { return std::string("GET"); }
    std::optional<SectionParsers> getParsers() override;
    HookResult onBeforeSavingDataMessageHeaders(XmlParserHelper& parser,
                                                PPLResponseMessage& message) override;

private:
    std::shared_ptr<JobInfo> job_;
    std::optional<std::string> jobIdentifier_;
    std::shared_ptr<JobXmlParser> jobParser_;
};

}  // namespace lumora
