/*
 * Asks the service for one job or for a directory's whole list, and tidies the stored jobs before
 * the reply is saved. Whether job_ is set decides the address, the parser's directory and the kind
 * of clean-up, so it must not change during a run. getParsers leaves its parser in jobParser_,
 * where the saving hook later finds the listed jobs.
 */
#include "Services/Tasks/Jobs/JobHistoryUpdateTask.h"

#include "Services/Connectivity/HttpConnectionBase.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/Parsers/JobXmlParser.h"
#include "Services/Tasks/Executor/CloudPathSegment.h"
#include "Services/Tasks/Executor/ReplyAcceptance.h"
#include "Services/Tasks/Jobs/JobHistoryPruning.h"

namespace lumora {

JobHistoryUpdateTask::JobHistoryUpdateTask() {
    registerStoredMember(&job_);
}

void JobHistoryUpdateTask::setJob(std::shared_ptr<JobInfo> job) {
    // The id is copied first, because the move on the next line leaves `job` empty.
    jobIdentifier_ = job ? job->JobId() : std::nullopt;
    job_ = std::move(job);
}

std::optional<std::string> JobHistoryUpdateTask::getUrl() {
    // The directory is swapped for this context's own object; when the context has none, the one
    // already set stays.
    if (const auto context = this->context(); context && directory()) {
        if (auto same = context->sameObject(directory())) setDirectory(std::move(same));
    }
    if (job_) {
        return HttpConnectionBase::getNetworkAddressFromServiceAndDirectory(job_->Service(),
                                                                            job_->Directory()) +
               "/job/" + cloudPathSegment(job_->JobId().value_or(""));
    }
    if (directory()) return HttpConnectionBase::getDirectoryUrlString(directory()) + "/job/";
    // Nothing to ask about: the run ends without a request.
    executor()->cancelTaskWithError(false);
    return std::string();
}

std::optional<SectionParsers> JobHistoryUpdateTask::getParsers() {
    jobParser_ = std::make_shared<JobXmlParser>();
    jobParser_->setContext(context());
    jobParser_->setDirectory(job_ ? job_->Directory() : directory());
    return SectionParsers{jobParser_};
}

HookResult JobHistoryUpdateTask::onBeforeSavingDataMessageHeaders(XmlParserHelper&,
                                                                  PPLResponseMessage& message) {
    if (job_) {
        // A reply about one job says nothing of the others, so this branch returns without
        // pruning.
        if (message.statusCode() == 404 && context()) context()->deleteObject(job_);
        return HookResult::Done;
    }
    // Only a list the service gave in full says which jobs it no longer
    // knows; a refused reply lists nothing and must prune nothing.
    if (!isAcceptedReply(message)) return HookResult::Done;
    // Without a parser the list is empty, and then no job counts as listed.
    JobHistoryPruning::pruneUnlistedJobs(
        directory(), jobParser_ ? jobParser_->jobs() : std::vector<std::shared_ptr<JobInfo>>{}, context());
    return HookResult::Done;
}

}  // namespace lumora
