#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Services/Tasks/Executor/Task.h"

namespace lumora {

class JobInfo;
class JobXmlParser;
class PrintArguments;
class PrintableContentBase;
class Service;

// Asks the cloud service to create one print job and stores the job it
// answers, with one "FileInfo" row ("PARTIAL") per file still to send. Run
// nested by the print task, on its thread and in its data context; the
// print task then reads job() and the reply header's status.
class PPLCreateJobTask : public Task {
public:
    PPLCreateJobTask();

    // The print request; taken from the task's arguments when not set.
    const std::shared_ptr<PrintArguments>& args() const { return args_; }
    void setArgs(std::shared_ptr<PrintArguments> args) { args_ = std::move(args); }
    // The job the reply described (also one without JobId); nothing before.
    const std::shared_ptr<JobInfo>& job() const { return job_; }
    const std::shared_ptr<JobXmlParser>& jobParser() const { return jobParser_; }

    HookResult onStartingTask() override;
    std::optional<std::string> getUrl() override;
    std::optional<std::string> getHttpMethod() override { return std::string("PUT"); }
    std::optional<HttpHeaderFields> getHttpHeaders() override;
    std::optional<platform::Data> getHttpBody() override;
    std::optional<SectionParsers> getParsers() override;
    HookResult onBeforeSavingDataMessageHeaders(XmlParserHelper& parser,
                                                PPLResponseMessage& message) override;
    HookResult onAfterDataParsingMessageHeaders(XmlParserHelper& parser,
                                                PPLResponseMessage& message) override;
    HookResult onCancelingTask() override { return HookResult::Done; }
    bool handlesServiceReset() const override { return true; }

    // "/job/<directory>/<service>/" for a service of a directory, else
    // "/job/<task directory>/".
    std::string getPartialUrlFromService(const std::shared_ptr<Service>& service);
    // Sets the request's acceptance to 2 when every disclaimer of the
    // directory is agreed (or it has none).
    void CheckDisclaimersStatus();
    // The first content whose name equals `name` as file names are compared
    // for people (case folded, digit runs by value); nothing otherwise.
    static std::shared_ptr<PrintableContentBase> getPrintableContentWithNameFiles(
        const std::string& name, const std::vector<std::shared_ptr<PrintableContentBase>>& files);

private:
    void refreshDirectory();
    const std::string& body();

    std::shared_ptr<PrintArguments> args_;
    std::shared_ptr<JobInfo> job_;
    std::shared_ptr<JobXmlParser> jobParser_;
    std::optional<std::string> body_;
};

}  // namespace lumora
