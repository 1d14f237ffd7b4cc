#include "Services/Tasks/Accounts/UsertagRenewTask.h"

#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Tasks/Accounts/RenewCallTask.h"
#include "Services/Tasks/Accounts/RolloverCallTask.h"
#include "Services/Tasks/Executor/TaskEnvironment.h"

namespace lumora {

namespace {

// Clears the renewal flag on every way out, a throw included.
class RenewalFlag {
public:
    explicit RenewalFlag(TaskSharedValues& shared) : shared_(shared) {}
    ~RenewalFlag() { shared_.setIsRenewingUsertag(false); }
    RenewalFlag(const RenewalFlag&) = delete;
    RenewalFlag& operator=(const RenewalFlag&) = delete;

private:
    TaskSharedValues& shared_;
};

}  // namespace

HookResult UsertagRenewTask::onMain() {
    const auto environment = this->environment();
    auto& shared = environment->sharedValues();
    if (!shared.beginRenewingUsertag()) {
        otherRenewalRunning_ = true;
        return HookResult::Done;
    }
    RenewalFlag flag(shared);
    // A renewal that ended after the caller last looked at the issued tag
    // has already replaced the one the failed request carried: renewing
    // again would only spend the new tag. The request goes again with it.
    if (executor() != nullptr && executor()->copyIssuedUserTagIntoAccount()) {
        success_ = true;
        return HookResult::Done;
    }
    const auto newTag = renew();
    if (!newTag || !rollOver(*newTag)) {
        success_ = false;
        return HookResult::Done;
    }
    storeNewTag(*newTag);
    success_ = true;
    return HookResult::Done;
}

std::optional<std::string> UsertagRenewTask::renew() {
    const auto call = runNestedTask<RenewCallTask>();
    if (!call->success() || call->usertagNew().empty()) {
        return std::nullopt;
    }
    return call->usertagNew();
}

bool UsertagRenewTask::rollOver(const std::string& newTag) {
    return runNestedTask<RolloverCallTask>([&](RolloverCallTask& call) { call.setUsertagNew(newTag); })
        ->success();
}

void UsertagRenewTask::storeNewTag(const std::string& newTag) {
    // The account the requests carry: a partner directory's is its public
    // directory's, and the tag belongs to that directory.
    const auto account = executor() != nullptr ? executor()->getUserAccount() : nullptr;
    std::optional<std::string> owner;
    if (account) {
        account->setUserTag(newTag);
        if (const auto directory = account->Directory()) {
            owner = directory->DirectoryId();
        }
        if (auto own = context(); own && own->save()) {
            own->processPendingChanges();
        }
    }
    environment()->sharedValues().setCurrentUserTagForDirectory(newTag, owner);
}

}  // namespace lumora
