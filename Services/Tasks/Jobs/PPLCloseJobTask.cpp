/*
 * Builds the request that closes a job and the one that cancels it. Both put the job's id into the
 * path and hand the job itself to the reply's parser. The close task also needs its print
 * arguments settled in onStartingTask, because getUrl takes the service from them, and it turns
 * the transport values into a query string.
 */
#include "Services/Tasks/Jobs/PPLCloseJobTask.h"

#include "Services/Connectivity/HttpConnectionBase.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/TransportData.h"
#include "Services/Helpers/StringHelper.h"
#include "Services/Helpers/TextCompare.h"
#include "Services/Parsers/JobXmlParser.h"
#include "Services/Tasks/Executor/CloudPathSegment.h"
#include "Services/Tasks/Jobs/PrintArguments.h"

namespace lumora {
namespace {

std::string jobSegment(const std::shared_ptr<JobInfo>& job) {
    // A missing job or id raises no error here; the segment is then made from an empty text.
    return cloudPathSegment(job ? job->JobId().value_or("") : std::string());
}

std::shared_ptr<JobXmlParser> parserForJob(const std::shared_ptr<LMManagedObjectContext>& context,
                                           const std::shared_ptr<JobInfo>& job) {
    auto parser = std::make_shared<JobXmlParser>();
    parser->setContext(context);
    if (job) parser->setJob(job);
    return parser;
}

}  // namespace

PPLCloseJobTask::PPLCloseJobTask() {
    registerStoredMember(&job_);
}

HookResult PPLCloseJobTask::onStartingTask() {
    Task::onStartingTask();
    // Arguments given through setArgs come first; the task's general arguments are only the
    // fallback.
    if (!args_) args_ = argumentsAs<PrintArguments>();
    // The task's directory replaces the one in the request. The request object is shared, so its
    // other holders see the change.
    if (args_ && directory()) args_->setDirectory(directory());
    return HookResult::Done;
}

std::optional<std::string> PPLCloseJobTask::getUrl() {
    if (const auto context = this->context(); context && directory()) {
        if (auto same = context->sameObject(directory())) setDirectory(std::move(same));
    }
    const auto service = args_ ? args_->service() : nullptr;
    return HttpConnectionBase::getNetworkAddressFromServiceAndDirectory(service, directory()) +
           "/job/process/" + jobSegment(job_);
}

std::optional<std::string> PPLCloseJobTask::getQueryString() {
    std::string query;
    if (!job_) return query;
    const auto rows = job_->transports();
    // The outer loop runs over the values, so the pairs keep the order in which those were set. A
    // value x whose type has rows with fields f1 and f2 gives "f1=x&f2=x"; a value whose type has
    // no row is left out.
    for (const auto& [type, value] : trasports_) {
        for (const auto& row : rows) {
            if (!equalsIgnoringCase(row->type(), type)) continue;
            if (!query.empty()) query += "&";
            // The field name comes from the service's reply: encoded like the
            // value, it cannot add a pair of its own.
            query += StringHelper::stringUrlEncoded(row->field().value_or("")) + "=" +
                     StringHelper::stringUrlEncoded(value);
        }
    }
    return query;
}

std::optional<SectionParsers> PPLCloseJobTask::getParsers() {
    // A fresh parser per call, kept in the member so that the reply can be read through
    // jobParser() after the run.
    jobParser_ = parserForJob(context(), job_);
    return SectionParsers{jobParser_};
}

PPLCancelPrintJobTask::PPLCancelPrintJobTask() {
    registerStoredMember(&job_);
}

std::optional<std::string> PPLCancelPrintJobTask::getUrl() {
    return getDirectoryNetworkAddress() + "/job/" + jobSegment(job_);
}

std::optional<SectionParsers> PPLCancelPrintJobTask::getParsers() {
    jobParser_ = parserForJob(context(), job_);
    return SectionParsers{jobParser_};
}

}  // namespace lumora
