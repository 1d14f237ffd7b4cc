#pragma once

#include <memory>

namespace lumora {

class KVLumoraService;
class KVLumoraServiceProtocol;

// The facade the shell configures, or the process's one without a shell.
KVLumoraService& appService();

// Whether a directory is searchable or the access-control server is set up.
bool isAtLeastOneServiceEnabled();

// A screen's registration with the facade while it is on screen: started at
// did-appear, stopped at did-disappear; a second start or stop changes
// nothing. The facade holds the listener while it is registered.
class FacadeListening {
public:
    void start(const std::shared_ptr<KVLumoraServiceProtocol>& listener);
    void stop(const KVLumoraServiceProtocol* listener);
    bool isListening() const { return listening_; }

private:
    bool listening_ = false;
};

}  // namespace lumora
