#pragma once

#include <cstdint>
#include <memory>

#include "Services/Helpers/LumoraTypes.h"
#include "Services/Tasks/Executor/Task.h"

namespace lumora {

class JobSettingsXmlParser;

// Fetches the job options an enterprise directory's server supports and
// stores them as the directory's "JobSettings" row. Progress goes to the
// listeners as jobSettingsRequestStatusChange: 1 started, 2 stored (posted
// just before the executor saves), 0 failed.
class GetJobSettingsTask : public Task {
public:
    const std::shared_ptr<JobSettingsXmlParser>& jobSettingsParser() const { return jobSettingsParser_; }

    HookResult onStartingTask() override;
    std::optional<std::string> getUrl() override;
    std::optional<std::string> getHttpMethod() override { return std::string("GET"); }
    std::optional<SectionParsers> getParsers() override;
    HookResult onBeforeSavingDataMessageHeaders(XmlParserHelper& parser,
                                                PPLResponseMessage& message) override;
    HookResult onCancelingTask() override;

private:
    void post(JobSettingsRequestStatus status);

    std::shared_ptr<JobSettingsXmlParser> jobSettingsParser_;
};

}  // namespace lumora
