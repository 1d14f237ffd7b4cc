#include "Services/Tasks/Accounts/RolloverCallTask.h"

#include "Services/Listener/PPLResponseMessage.h"
#include "Services/Tasks/Executor/ReplyAcceptance.h"

namespace lumora {

std::optional<platform::Data> RolloverCallTask::getHttpBody() {
    // The service expects the tag as it issued it, not form-encoded.
    return platform::dataFromString("usertag=" + usertagNew_);
}

HookResult RolloverCallTask::onBeforeSavingDataMessageHeaders(XmlParserHelper&, PPLResponseMessage& message) {
    success_ = replyIs(message, 200, PPLResponseStatus::Ok);
    return HookResult::Done;
}

}  // namespace lumora
