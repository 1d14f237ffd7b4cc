/*
 * Passes what the tasks ask of their environment straight on to the facade, keeping no state but
 * the reference to it.
 */
#include "Services/Facade/FacadeTaskEnvironment.h"

#include "Services/Facade/ImageProvider.h"
#include "Services/Facade/KVLumoraService.h"

namespace lumora {

std::vector<std::shared_ptr<KVLumoraServiceProtocol>> FacadeTaskEnvironment::listeners() const {
    // The facade hands out a copy of its list made under its own lock, so a task can walk through
    // it while listeners are added or removed.
    return facade_.delegateList();
}

TaskSharedValues& FacadeTaskEnvironment::sharedValues() {
    return facade_.sharedValues();
}

std::shared_ptr<platform::Reachability> FacadeTaskEnvironment::internetReach() const {
    return facade_.internetReach();
}

std::vector<std::shared_ptr<platform::Operation>> FacadeTaskEnvironment::informationSyncOperations() const {
    return facade_.informationSyncQueue().operations();
}

std::size_t FacadeTaskEnvironment::jobPrintOperationCount() const {
    return facade_.jobPrintQueue().operationCount();
}

void FacadeTaskEnvironment::cleanUpDirectoryImages(const std::shared_ptr<LMDirectory>& directory) {
    facade_.imageProvider().cleanUpDirectoryImages(directory);
}

}  // namespace lumora
