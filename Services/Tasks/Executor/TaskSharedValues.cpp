/*
 * Keeps the issued user tag and its directory id as one pair under a single mutex, while the
 * renewal flag and the print task identifier change by atomic compare-and-exchange.
 */
#include "Services/Tasks/Executor/TaskSharedValues.h"

namespace lumora {

std::optional<std::string> TaskSharedValues::currentUserTag() const {
    std::lock_guard lock(tagMutex_);
    return currentUserTag_;
}

void TaskSharedValues::setCurrentUserTagForDirectory(std::optional<std::string> userTag,
                                                     std::optional<std::string> directoryId) {
    std::lock_guard lock(tagMutex_);
    currentUserTag_ = std::move(userTag);
    currentUserTagDirectoryId_ = std::move(directoryId);
}

std::optional<std::string> TaskSharedValues::currentUserTagForDirectory(
    const std::string& directoryId) const {
    std::lock_guard lock(tagMutex_);
    if (!currentUserTagDirectoryId_ || *currentUserTagDirectoryId_ != directoryId) {
        return std::nullopt;
    }
    return currentUserTag_;
}

bool TaskSharedValues::beginRenewingUsertag() {
    // The exchange succeeds only from false, so of two simultaneous callers just one gets true.
    bool expected = false;
    return isRenewingUsertag_.compare_exchange_strong(expected, true);
}

bool TaskSharedValues::compareAndClearBkPrintTaskIdentifier(std::uint64_t identifier) {
    // Zero is refused first, since exchanging 0 for 0 would succeed and report a clearing that
    // never happened.
    return identifier != 0 && bkPrintTaskIdentifier_.compare_exchange_strong(identifier, 0);
}

}  // namespace lumora
