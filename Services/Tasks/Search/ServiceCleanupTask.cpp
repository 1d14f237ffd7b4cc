/*
 * Runs the stored-service cleanup on the task's context; without a context it does nothing.
 */
#include "Services/Tasks/Search/ServiceCleanupTask.h"

#include "Services/DataModel/DataAccessHelper.h"

namespace lumora {

HookResult ServiceCleanupTask::onMain() {
    if (auto rows = context()) DataAccessHelper::cleanUpServicesOnContext(rows);
    return HookResult::Done;
}

}  // namespace lumora
