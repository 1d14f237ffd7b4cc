/*
 * Judges the renewal reply and takes the new tag from the header's information tags.
 */
#include "Services/Tasks/Accounts/RenewCallTask.h"

#include "Services/Listener/PPLResponseMessage.h"
#include "Services/Parsers/PPLResponseHeader.h"
#include "Services/Tasks/Executor/ReplyAcceptance.h"

namespace lumora {

HookResult RenewCallTask::onBeforeSavingDataMessageHeaders(XmlParserHelper&, PPLResponseMessage& message) {
    // Success rests on the two statuses alone: a 201 with Ok but no matching tag gives success()
    // true and leaves usertagNew() unchanged.
    success_ = replyIs(message, 201, PPLResponseStatus::Ok);
    if (success_ && message.pplHeaders() && message.pplHeaders()->infoTags()) {
        for (const auto& tag : *message.pplHeaders()->infoTags()) {
            if (tag && tag->infoType() == InfoTagType::NewUserTagNeedsActivation) {
                usertagNew_ = tag->infoData();
            }
        }
    }
    return HookResult::Done;
}

}  // namespace lumora
