#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Services/Connectivity/HttpConnectionProtocol.h"
#include "Services/Tasks/Executor/Task.h"

namespace lumora {

class FileInfo;
class JobXmlParser;
class PrintArguments;

// Base of the upload tasks: the file record being sent, the print request,
// and the progress written into the record. The print task makes one per
// file and attempt and runs it on its private upload queue, in its own data
// context (the print task's thread waits meanwhile).
class ContentUploadTask : public Task {
public:
    // Told of every progress value stored (whole percent), on the upload
    // thread; the print task's figures read it from the main thread.
    using ProgressSink = std::function<void(std::optional<std::int64_t> percent)>;

    ContentUploadTask();

    const std::shared_ptr<FileInfo>& file() const { return file_; }
    void setFile(std::shared_ptr<FileInfo> file) { file_ = std::move(file); }
    const std::shared_ptr<PrintArguments>& args() const { return args_; }
    void setArgs(std::shared_ptr<PrintArguments> args) { args_ = std::move(args); }
    const std::shared_ptr<JobXmlParser>& jobParser() const { return jobParser_; }
    const std::string& boundary() const { return boundary_; }
    const std::optional<std::filesystem::path>& filePath() const { return filePath_; }
    void setProgressSink(ProgressSink sink) { progressSink_ = std::move(sink); }

    // Stores `percent` into the record when it is more than 2 points above
    // the stored value (none counts as 0) or is 100; nothing once cancelled.
    void updateUploadData(int percent);

    double requestIdleTimeout() const override { return 60.0; }

protected:
    std::shared_ptr<FileInfo> file_;
    std::shared_ptr<PrintArguments> args_;
    std::shared_ptr<JobXmlParser> jobParser_;
    std::string boundary_;
    std::optional<std::filesystem::path> filePath_;
    ProgressSink progressSink_;
};

// Sends one file of a cloud job as a streamed multipart form upload and
// removes the local copy once the service has taken it (HTTP 200, status 0).
class PPLContentUploadTask : public ContentUploadTask, public HttpConnectionProtocol {
public:
    HookResult onStartingTask() override;
    std::optional<std::string> getUrl() override;
    std::optional<std::string> getHttpMethod() override { return std::string("POST"); }
    std::optional<HttpHeaderFields> getHttpHeaders() override;
    std::optional<std::shared_ptr<platform::InputStream>> getHTTPBodyStream() override;
    HookResult onBeforeHttpRequestHeaders(HttpConnectionBase& connection,
                                          HttpRequestHeaders& headers) override;
    std::optional<SectionParsers> getParsers() override;
    HookResult onBeforeSavingDataMessageHeaders(XmlParserHelper& parser,
                                                PPLResponseMessage& message) override;
    HookResult onAfterDataParsingMessageHeaders(XmlParserHelper&, PPLResponseMessage&) override {
        return HookResult::Done;
    }

    // The connection's report of the body sent so far.
    void percentUploaded(int percent) override { updateUploadData(percent); }

private:
    std::shared_ptr<platform::InputStream> bodyStream_;
};

}  // namespace lumora
