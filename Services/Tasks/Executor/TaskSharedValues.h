#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace lumora {

// The values every task shares with the facade: the user tag last issued
// and the directory it was issued for, the renewal flag that keeps two
// renewals from running at once, whether the enterprise server answered
// the last request, and the background task the print jobs hold. Any
// thread: the tag under a lock, the rest atomics.
class TaskSharedValues {
public:
    std::optional<std::string> currentUserTag() const;
    // A tag belongs to the directory it was issued for (its DirectoryId): a
    // tag set without one belongs to no directory.
    void setCurrentUserTagForDirectory(std::optional<std::string> userTag,
                                       std::optional<std::string> directoryId);
    // The current tag when it was issued for this directory.
    std::optional<std::string> currentUserTagForDirectory(const std::string& directoryId) const;

    bool isRenewingUsertag() const { return isRenewingUsertag_.load(); }
    void setIsRenewingUsertag(bool renewing) { isRenewingUsertag_.store(renewing); }
    // Sets the renewal flag when it is clear and answers whether this caller
    // set it, so two tasks never both start a renewal.
    bool beginRenewingUsertag();

    bool enterpriseReachable() const { return enterpriseReachable_.load(); }
    void setEnterpriseReachable(bool reachable) { enterpriseReachable_.store(reachable); }
    // 0 (invalid) when no background task is running.
    std::uint64_t bkPrintTaskIdentifier() const { return bkPrintTaskIdentifier_.load(); }
    void setBkPrintTaskIdentifier(std::uint64_t identifier) { bkPrintTaskIdentifier_.store(identifier); }
    // Clears the identifier only while it still names `identifier`, and
    // answers whether it did: whoever ends a task leaves a newer one alone.
    bool compareAndClearBkPrintTaskIdentifier(std::uint64_t identifier);

private:
    mutable std::mutex tagMutex_;
    std::optional<std::string> currentUserTag_;
    std::optional<std::string> currentUserTagDirectoryId_;
    std::atomic<bool> isRenewingUsertag_{false};
    std::atomic<bool> enterpriseReachable_{false};
    std::atomic<std::uint64_t> bkPrintTaskIdentifier_{0};
};

}  // namespace lumora
