#pragma once

#include <avahi-client/client.h>

#include <functional>
#include <memory>
#include <string>

#include "Platform/Discovery/AvahiRunLoopPoll.h"
#include "Platform/Discovery/NetService.h"

namespace platform {

// One avahi-client connection to the daemon, turned by the creating thread's
// run loop. A browser and the services it found share it, so a resolution
// can outlive the browse that found it.
class AvahiConnection {
public:
    // Connects on the calling thread; nullptr (with the reason) when the
    // daemon or the bus cannot be reached.
    static std::shared_ptr<AvahiConnection> open(NetServiceError& error);

    ~AvahiConnection();
    AvahiConnection(const AvahiConnection&) = delete;
    AvahiConnection& operator=(const AvahiConnection&) = delete;

    AvahiClient* client() const { return client_; }
    bool hasFailed() const { return failed_; }
    NetServiceError lastError() const;
    // Called once if the connection to the daemon breaks later on.
    void setFailureHandler(std::function<void(const NetServiceError&)> handler) {
        onFailure_ = std::move(handler);
    }

    // Bonjour writes names fully qualified ("_ipp._tcp.", "local."), avahi
    // without the final dot.
    static std::string toAvahiName(const std::string& name);
    static std::string toBonjourName(const std::string& name);

private:
    AvahiConnection() = default;
    static void onClientState(AvahiClient* client, AvahiClientState state, void* userdata);

    AvahiRunLoopPoll poll_;
    AvahiClient* client_ = nullptr;
    bool failed_ = false;
    std::function<void(const NetServiceError&)> onFailure_;
};

}  // namespace platform
