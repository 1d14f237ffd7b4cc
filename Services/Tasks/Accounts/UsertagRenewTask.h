#pragma once

#include "Services/Tasks/Executor/Task.h"

namespace lumora {

// Renews an expired user tag: asks the directory for a new tag, confirms the
// switch to it, and stores it in the account the task's requests carry (and
// as the facade's current tag for that account's directory). Started only by
// the executor, nested, with the calling task's context and directory.
//
// Only one renewal runs at a time in the process: the facade's renewal flag
// is tested and set in one step, and a task that finds it set does not renew
// (otherRenewalRunning) but waits for the running renewal's tag.
class UsertagRenewTask : public Task {
public:
    bool success() const { return success_; }
    bool otherRenewalRunning() const { return otherRenewalRunning_; }

    HookResult onMain() override;

private:
    std::optional<std::string> renew();
    bool rollOver(const std::string& newTag);
    void storeNewTag(const std::string& newTag);

    bool success_ = false;
    bool otherRenewalRunning_ = false;
};

}  // namespace lumora
