/*
 * Declares the avahi-backed service: the base class asks it to start or cancel a resolution, and a
 * static callback brings the answer back to the object.
 */
#pragma once

#include <avahi-client/lookup.h>

#include <memory>

#include "Platform/Discovery/AvahiConnection.h"
#include "Platform/Discovery/NetService.h"

namespace platform {

// A service found by the avahi browser, resolved through the same
// connection on the interface and protocol it was first seen on.
class AvahiNetService : public NetService {
public:
    AvahiNetService(std::shared_ptr<AvahiConnection> connection, AvahiIfIndex interface,
                    AvahiProtocol protocol, const std::string& name, const std::string& type,
                    const std::string& domain);
    ~AvahiNetService() override;

protected:
    // Returns false with `error` filled when no resolver could be created; true only means that an
    // answer will come through the callback.
    bool startResolving(NetServiceError& error) override;
    void cancelResolving() override;

private:
    static void onResolverEvent(AvahiServiceResolver* resolver, AvahiIfIndex interface,
                                AvahiProtocol protocol, AvahiResolverEvent event, const char* name,
                                const char* type, const char* domain, const char* hostName,
                                const AvahiAddress* address, uint16_t port, AvahiStringList* txt,
                                AvahiLookupResultFlags flags, void* userdata);

    // Shared, so the client outlives the resolver made from it: the destructor frees the resolver
    // before this member is released.
    std::shared_ptr<AvahiConnection> connection_;
    AvahiIfIndex interface_;
    AvahiProtocol protocol_;
    // Owned; null while no resolution runs.
    AvahiServiceResolver* resolver_ = nullptr;
};

}  // namespace platform
