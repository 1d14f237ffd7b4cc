/*
 * Requests a directory's job settings and hands the reply to a parser bound to the task's context
 * and directory. Starting posts Started, an accepted reply posts Stored, and a refused one cancels
 * the executor, whose cancelling hook posts Failed. All three reports go through post().
 */
#include "Services/Tasks/Directories/GetJobSettingsTask.h"

#include "Services/DataModel/LMDirectory.h"
#include "Services/Listener/JobSettingsDelegateArguments.h"
#include "Services/Parsers/JobSettingsXmlParser.h"
#include "Services/Tasks/Executor/CloudPathSegment.h"
#include "Services/Tasks/Executor/ReplyAcceptance.h"
#include "Services/Tasks/Executor/TaskEnvironment.h"

namespace lumora {
namespace {

constexpr auto kSettingsFailed = JobSettingsRequestStatus::Failed;
constexpr auto kStarted = JobSettingsRequestStatus::Started;
constexpr auto kStored = JobSettingsRequestStatus::Stored;

}  // namespace

HookResult GetJobSettingsTask::onStartingTask() {
    Task::onStartingTask();
    // Posted before the directory check, so a listener sees Started ahead of Failed even when
    // there is no directory.
    post(kStarted);
    if (!directory()) {
        // No server to ask: reported as a failure by the cancelling hook.
        executor()->cancelTaskWithError(true);
    }
    return HookResult::Done;
}

std::optional<std::string> GetJobSettingsTask::getUrl() {
    return getDirectoryNetworkAddress() + "/directory/" + directoryPathSegment(directory()) + "/settings/";
}

std::optional<SectionParsers> GetJobSettingsTask::getParsers() {
    // A fresh parser for each call; it needs the context and directory before parsing starts, as
    // the settings row is stored there for that directory.
    jobSettingsParser_ = std::make_shared<JobSettingsXmlParser>();
    jobSettingsParser_->setContext(context());
    jobSettingsParser_->setDirectory(directory());
    return SectionParsers{jobSettingsParser_};
}

HookResult GetJobSettingsTask::onBeforeSavingDataMessageHeaders(XmlParserHelper&,
                                                                PPLResponseMessage& message) {
    // A bare settings list has no reply header: HTTP 200 alone accepts it.
    if (isAcceptedReply(message)) {
        post(kStored);
    } else {
        executor()->cancelTaskWithError(true);
    }
    return HookResult::Done;
}

HookResult GetJobSettingsTask::onCancelingTask() {
    post(kSettingsFailed);
    return HookResult::Done;
}

void GetJobSettingsTask::post(JobSettingsRequestStatus status) {
    auto arguments = std::make_shared<JobSettingsDelegateArguments>();
    arguments->setStatus(status);
    // Without an executor the report still goes out, only with no response message attached.
    if (executor() != nullptr) {
        arguments->setResponseMessage(executor()->responseMessage());
    }
    environment()->executeDelegate(&KVLumoraServiceProtocol::jobSettingsRequestStatusChange, arguments);
}

}  // namespace lumora
