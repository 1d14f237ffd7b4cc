#include "Services/Tasks/Jobs/ContentUploadTask.h"

#include <system_error>

#include "Platform/Runtime/Runtime.h"
#include "Services/Connectivity/HttpConnectionBase.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/Helpers/StringHelper.h"
#include "Services/Parsers/JobXmlParser.h"
#include "Services/Tasks/Executor/CloudPathSegment.h"
#include "Services/Tasks/Executor/ReplyAcceptance.h"
#include "Services/Tasks/Jobs/MultipartUploadBody.h"
#include "Services/Tasks/Jobs/PrintArguments.h"

namespace lumora {

ContentUploadTask::ContentUploadTask() {
    registerStoredMember(&file_);
}

void ContentUploadTask::updateUploadData(int percent) {
    if (!file_ || (executor() != nullptr && executor()->isCancelled())) return;
    const auto stored = file_->Progress().value_or(0);
    if (percent > stored + 2 || percent == 100) {
        file_->setProgress(percent);
        if (progressSink_) progressSink_(percent);
    }
}

HookResult PPLContentUploadTask::onStartingTask() {
    Task::onStartingTask();
    if (!args_) args_ = argumentsAs<PrintArguments>();
    if (args_) args_->setTimestamp(platform::Runtime::wallNow());
    boundary_ = StringHelper::GetUUID();
    if (file_) file_->setProgress(std::nullopt);
    if (progressSink_) progressSink_(std::nullopt);
    const auto url = file_ ? file_->Url() : std::nullopt;
    if (url && !url->empty()) {
        filePath_ = std::filesystem::path(*url);
    } else {
        // No local copy to send: a failed attempt for the print task.
        executor()->cancelTaskWithError(false);
    }
    return HookResult::Done;
}

std::optional<std::string> PPLContentUploadTask::getUrl() {
    if (const auto context = this->context(); context && directory()) {
        if (auto same = context->sameObject(directory())) setDirectory(std::move(same));
    }
    if (args_) args_->setDirectory(directory());
    const auto job = file_ ? file_->JobInformation() : nullptr;
    const auto service = args_ ? args_->service() : nullptr;
    return HttpConnectionBase::getNetworkAddressFromServiceAndDirectory(service, directory()) + "/job/" +
           cloudPathSegment(job ? job->JobId().value_or("") : std::string());
}

std::optional<HttpHeaderFields> PPLContentUploadTask::getHttpHeaders() {
    const MultipartUploadBody body(boundary_, file_ ? file_->Name().value_or("") : std::string());
    const std::uint64_t size = filePath_ ? getFileSize(*filePath_) : 0;
    bodyStream_ = filePath_ ? body.openStream(*filePath_, size) : nullptr;
    if (!bodyStream_) {
        // The copy went away: a body that fails at once, so the exchange
        // fails instead of sending a file that is not there.
        bodyStream_ = platform::InputStream::fromFunction(
            [](std::uint8_t*, std::size_t) -> std::optional<std::size_t> { return std::nullopt; },
            body.contentLength(size));
    }
    return HttpHeaderFields{
        {"Content-Type", "multipart/form-data; boundary=" + boundary_ + "; charset=utf-8"},
        {"Content-Length", std::to_string(body.contentLength(size))}};
}

std::optional<std::shared_ptr<platform::InputStream>> PPLContentUploadTask::getHTTPBodyStream() {
    return bodyStream_;
}

HookResult PPLContentUploadTask::onBeforeHttpRequestHeaders(HttpConnectionBase& connection,
                                                            HttpRequestHeaders&) {
    // The task outlives the exchange it runs.
    connection.setDelegate(this);
    return HookResult::Done;
}

std::optional<SectionParsers> PPLContentUploadTask::getParsers() {
    jobParser_ = std::make_shared<JobXmlParser>();
    jobParser_->setContext(context());
    if (auto job = file_ ? file_->JobInformation() : nullptr) {
        jobParser_->setDirectory(job->Directory());
        jobParser_->setJob(std::move(job));
    }
    return SectionParsers{jobParser_};
}

HookResult PPLContentUploadTask::onBeforeSavingDataMessageHeaders(XmlParserHelper&,
                                                                  PPLResponseMessage& message) {
    if (!isAcceptedReply(message) || !filePath_ || !file_) return HookResult::Done;
    // The service has the file, whatever state it gave it: this job no
    // longer needs the local copy. Another stored job may name the same
    // copy (a cloud browser hands its cached file on again) and still need
    // it for its own upload: it stays for that job, which removes it in turn.
    if (DataAccessHelper::isFileNamedByStoredJob(*filePath_, file_->objectId())) {
        file_->setUrl(std::nullopt);
        return HookResult::Done;
    }
    std::error_code error;
    if (std::filesystem::remove(*filePath_, error) && !error) file_->setUrl(std::nullopt);
    return HookResult::Done;
}

}  // namespace lumora
