#pragma once

#include "Services/Tasks/Executor/Task.h"

namespace lumora {

// Before a nearby search: deletes every stored service that nothing keeps
// (favourite, last used, secure, or a job's service), so that the search's
// results replace the previous ones. Its outcome is not examined; the
// searches that wait for it run all the same.
class ServiceCleanupTask : public Task {
public:
    HookResult onMain() override;
    // Sends nothing, so there is nothing to migrate first.
    bool skipsPinMigration() const override { return true; }
};

}  // namespace lumora
