#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Services/Tasks/Executor/Task.h"

namespace lumora {

class JobInfo;
class JobXmlParser;
class PrintArguments;

// Transport values of a job's close request, in the order they were set:
// transport type ("FIN_URL", "SESSION") to value.
using JobTransports = std::vector<std::pair<std::string, std::string>>;

// Tells the cloud service that every file of a job is there, handing over
// the job's transport values; the reply's job state says whether the service
// now processes it (3 or higher).
class PPLCloseJobTask : public Task {
public:
    PPLCloseJobTask();

    const std::shared_ptr<JobInfo>& job() const { return job_; }
    void setJob(std::shared_ptr<JobInfo> job) { job_ = std::move(job); }
    const std::shared_ptr<PrintArguments>& args() const { return args_; }
    void setArgs(std::shared_ptr<PrintArguments> args) { args_ = std::move(args); }
    const JobTransports& trasports() const { return trasports_; }
    void setTrasports(JobTransports transports) { trasports_ = std::move(transports); }
    const std::shared_ptr<JobXmlParser>& jobParser() const { return jobParser_; }

    HookResult onStartingTask() override;
    std::optional<std::string> getUrl() override;
    // "field=value" pairs joined by "&": for each transport value, every
    // transport row of the job of that type names the field; "" for none.
    std::optional<std::string> getQueryString() override;
    std::optional<std::string> getHttpMethod() override { return std::string("GET"); }
    std::optional<SectionParsers> getParsers() override;
    HookResult onBeforeSavingDataMessageHeaders(XmlParserHelper&, PPLResponseMessage&) override {
        return HookResult::Done;
    }

private:
    std::shared_ptr<JobInfo> job_;
    std::shared_ptr<PrintArguments> args_;
    JobTransports trasports_;
    std::shared_ptr<JobXmlParser> jobParser_;
};

// Cancels a job at the cloud service, always through the directory's own
// address (never a service's host).
class PPLCancelPrintJobTask : public Task {
public:
    PPLCancelPrintJobTask();

    const std::shared_ptr<JobInfo>& job() const { return job_; }
    void setJob(std::shared_ptr<JobInfo> job) { job_ = std::move(job); }
    const std::shared_ptr<JobXmlParser>& jobParser() const { return jobParser_; }

    std::optional<std::string> getUrl() override;
    std::optional<std::string> getHttpMethod() override { return std::string("DELETE"); }
    std::optional<SectionParsers> getParsers() override;
    HookResult onBeforeSavingDataMessageHeaders(XmlParserHelper&, PPLResponseMessage&) override {
        return HookResult::Done;
    }

private:
    std::shared_ptr<JobInfo> job_;
    std::shared_ptr<JobXmlParser> jobParser_;
};

}  // namespace lumora
