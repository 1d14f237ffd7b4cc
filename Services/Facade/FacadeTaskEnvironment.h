#pragma once

#include "Services/Tasks/Executor/TaskEnvironment.h"

namespace lumora {

class KVLumoraService;

// What the tasks reach of the facade: its listeners, its shared values, its
// Internet monitor, its queues and its image cache. The shared facade
// installs one at creation.
class FacadeTaskEnvironment : public TaskEnvironment {
public:
    // The facade must outlive the environment (the shared one lives until the
    // process ends).
    explicit FacadeTaskEnvironment(KVLumoraService& facade) : facade_(facade) {}

    std::vector<std::shared_ptr<KVLumoraServiceProtocol>> listeners() const override;
    TaskSharedValues& sharedValues() override;
    std::shared_ptr<platform::Reachability> internetReach() const override;
    std::vector<std::shared_ptr<platform::Operation>> informationSyncOperations() const override;
    std::size_t jobPrintOperationCount() const override;
    void cleanUpDirectoryImages(const std::shared_ptr<LMDirectory>& directory) override;

private:
    KVLumoraService& facade_;
};

}  // namespace lumora
