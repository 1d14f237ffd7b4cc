/*
 * Holds what account requests share: a start that ends without error when there is no directory,
 * address joining, and a test of the reply's two statuses.
 */
#include "Services/Tasks/AccountCallTask.h"

#include "Services/Parsers/PPLResponseHeader.h"
#include "Services/Tasks/PPLResponseMessage.h"

namespace lumora {

HookResult AccountCallTask::onStartingTask() {
    if (!directory()) {
        if (executor() != nullptr) {
            executor()->cancelTaskWithError(false);
        }
        return HookResult::Done;
    }
    return Task::onStartingTask();
}

std::string AccountCallTask::directoryAddressWithPath(const std::string& path) {
    return getDirectoryNetworkAddress() + path;
}

// A reply without the cloud header matches nothing, so HTTP 200 alone is not enough.
bool AccountCallTask::replyIs(const PPLResponseMessage& message, int httpStatus, PPLResponseStatus pplStatus) {
    const auto& header = message.pplHeaders();
    return message.statusCode() == httpStatus && header && header->statusCode() == pplStatus;
}

}  // namespace lumora
