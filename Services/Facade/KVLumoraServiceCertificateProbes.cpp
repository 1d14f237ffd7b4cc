// The facade's certificate probes.
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Tasks/Security/CheckSSLTask.h"

namespace lumora {

// Hands the check to a CheckSSLTask on the sync queue and returns without waiting for an outcome.
// The target is given here as stored objects, where checkSSLSwitchingScheme gives an address.
void KVLumoraService::checkSSLForServiceSwitchingScheme(const std::shared_ptr<LMDirectory>& directory,
                                                        const std::shared_ptr<Service>& service,
                                                        bool switchingScheme) {
    auto executor = Task::taskExecutorForThisTask<CheckSSLTask>();
    auto task = executor->taskAs<CheckSSLTask>();
    task->setDirectory(directory);
    task->setService(service);
    task->setShouldSwitchScheme(switchingScheme);
    // The task is filled in before it is queued, since the queue may start it as soon as it is
    // added.
    informationSyncQueue().addOperation(executor);
}

// Sets neither directory nor service on the task, so the address alone names the server to check.
void KVLumoraService::checkSSLSwitchingScheme(const std::string& serverUrl, bool switchingScheme) {
    auto executor = Task::taskExecutorForThisTask<CheckSSLTask>();
    auto task = executor->taskAs<CheckSSLTask>();
    task->setServerUrl(serverUrl);
    task->setShouldSwitchScheme(switchingScheme);
    informationSyncQueue().addOperation(executor);
}

}  // namespace lumora
