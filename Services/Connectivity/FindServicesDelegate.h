#pragma once

#include <memory>

#include "Platform/Discovery/NetService.h"

namespace lumora {

class FindServices;

// Receives the printers a FindServices browser resolved and lost, on the
// browsing thread.
class FindServicesDelegate {
public:
    virtual ~FindServicesDelegate() = default;
    // service is null when a resolution failed; moreComing is set while other
    // resolutions are still pending.
    virtual void findServicesDidFindServiceMoreComing(FindServices& browser,
                                                      const std::shared_ptr<platform::NetService>& service,
                                                      bool moreComing) = 0;
    virtual void findServicesDidLoseService(FindServices& browser,
                                            const std::shared_ptr<platform::NetService>& service) = 0;
};

}  // namespace lumora
