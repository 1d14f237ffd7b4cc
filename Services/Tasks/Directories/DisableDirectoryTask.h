#pragma once

#include "Services/Helpers/LumoraTypes.h"
#include "Services/Tasks/Executor/Task.h"

namespace lumora {

// Signs a directory out: removes the user's local data for it, without any
// request, in one save, and tells the listeners (directoryDisableStatusChange
// with status 1 when the removal was saved, 0 otherwise).
//
//   public directory: its account, capabilities, partner directories, jobs,
//                     messages and services (the directory row stays);
//   enterprise:       the directory row, then its job settings;
//   Wi-Fi:            its account is no longer activated;
//   every kind:       stored jobs that have no directory.
class DisableDirectoryTask : public Task {
public:
    HookResult onMain() override;
    // A sign-out sends nothing: a PIN migration before it would only let an
    // unreachable service (or the built-in Wi-Fi account, which never
    // migrates) stop the user from signing out.
    bool skipsPinMigration() const override { return true; }

private:
    void removeLocalData(LMManagedObjectContext& context, const std::shared_ptr<LMDirectory>& directory);
    void postStatus(const std::shared_ptr<LMDirectory>& directory, DirectoryDisableStatus status);
};

}  // namespace lumora
