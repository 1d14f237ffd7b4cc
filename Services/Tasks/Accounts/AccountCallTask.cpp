/*
 * Ends a run without a directory before the base start is reached, and joins addresses as they
 * stand, so paths bring their own slash, as in "/auth/renew/".
 */
#include "Services/Tasks/Accounts/AccountCallTask.h"

#include "Services/Listener/PPLResponseMessage.h"
#include "Services/Parsers/PPLResponseHeader.h"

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

}  // namespace lumora
