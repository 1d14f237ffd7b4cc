/*
 * Sends a vote for one service as a GET whose path holds the directory, the service and the number
 * of votes, and puts the budget from the reply on the user's account. The budget is set in the
 * hook before the save, so for a directory living in the task's context the executor's save stores
 * it along with any directory list.
 */
#include "Services/Tasks/Directories/RecommendationTask.h"

#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Parsers/DirectoryXmlParser.h"
#include "Services/Parsers/PPLResponseHeader.h"
#include "Services/Parsers/ReplyText.h"
#include "Services/Tasks/Executor/CloudPathSegment.h"
#include "Services/Tasks/Executor/TaskEnvironment.h"

namespace lumora {

HookResult RecommendationTask::onStartingTask() {
    // The base hook may drop a directory that was deleted from the store meanwhile, so the test
    // below has to come after it.
    Task::onStartingTask();
    if (serviceId_.empty() || !directory()) {
        // Nothing to address the vote to; failures are silent.
        executor()->cancelTaskWithError(true);
    }
    return HookResult::Done;
}

std::optional<std::string> RecommendationTask::getUrl() {
    return getDirectoryNetworkAddress() + "/recm/" + directoryPathSegment(directory()) + "/" +
           cloudPathSegment(serviceId_) + "/" + std::to_string(vote_);
}

std::optional<SectionParsers> RecommendationTask::getParsers() {
    // A reply may carry the directory list; it is stored with the budget.
    directoryParser_ = std::make_shared<DirectoryXmlParser>();
    directoryParser_->setContext(context());
    directoryParser_->setDirectory(directory());
    return SectionParsers{directoryParser_};
}

HookResult RecommendationTask::onBeforeSavingDataMessageHeaders(XmlParserHelper&,
                                                                PPLResponseMessage& message) {
    // Only the HTTP status counts: a reply of 200 with another cloud status
    // is an accepted vote.
    if (message.statusCode() != 200) {
        // The executor checks for cancellation between this hook and its save, so a refused vote
        // ends the run with the budget untouched and without that save.
        executor()->cancelTaskWithError(true);
        return HookResult::Done;
    }
    storeBudget(message);
    environment()->executeDelegate(&KVLumoraServiceProtocol::didRecommendService, serviceId_);
    return HookResult::Done;
}

// Without a reply header, info tags or an account the stored budget stays as it was. For a partner
// directory the account is the one of its public directory.
void RecommendationTask::storeBudget(const PPLResponseMessage& message) {
    const auto& header = message.pplHeaders();
    const auto account = executor()->getUserAccount();
    if (!header || !header->infoTags() || !account) {
        return;
    }
    for (const auto& tag : *header->infoTags()) {
        const std::string& data = tag->infoData();
        if (tag->infoType() == InfoTagType::RecommendationBudget) {
            // The data holds both numbers: "3/10" is split into "3" for the current budget and
            // "10" for the total. Data without a slash changes neither value.
            const auto slash = data.find('/');
            if (slash == std::string::npos) {
                continue;
            }
            account->setRecommendationCurrentBudget(
                ReplyText::integer(std::string_view(data).substr(0, slash)));
            // With nothing after the slash, slash + 1 equals the length, which substr accepts and
            // answers with an empty view.
            account->setRecommendationTotalBudget(
                ReplyText::integer(std::string_view(data).substr(slash + 1)));
        } else if (tag->infoType() == InfoTagType::RecommendationResetDays) {
            account->setRecommendationResetDays(ReplyText::integer(data));
        }
    }
}

}  // namespace lumora
