/*
 * Resolves one discovered service into a host name, addresses, port and TXT record through an
 * avahi resolver. Starting a resolution creates the resolver on the shared connection; its answer
 * arrives later in the static callback, which copies the data out, frees the resolver and then
 * reports success or failure to the base class. The resolver pointer doubles as the state: it is
 * null whenever no resolution is running.
 */
#include "Platform/Discovery/AvahiNetService.h"

#include <avahi-common/address.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>

#include <utility>

namespace platform {

namespace {

// A null list gives an empty record, and a key that occurs twice keeps its last value.
NetService::TxtRecord txtFrom(AvahiStringList* list) {
    NetService::TxtRecord record;
    for (AvahiStringList* item = list; item != nullptr; item = avahi_string_list_get_next(item)) {
        char* key = nullptr;
        char* value = nullptr;
        size_t size = 0;
        // Entries that cannot be split are skipped. One without '=' yields a null value and is
        // stored as an empty string, just like "key=".
        if (avahi_string_list_get_pair(item, &key, &value, &size) != 0) continue;
        // Values are bytes; an embedded NUL must not cut them short.
        record[key] = value != nullptr ? std::string(value, size) : std::string();
        // Both strings were allocated by avahi for this call and must go back through its own
        // allocator.
        avahi_free(key);
        avahi_free(value);
    }
    return record;
}

}  // namespace

AvahiNetService::AvahiNetService(std::shared_ptr<AvahiConnection> connection, AvahiIfIndex interface,
                                 AvahiProtocol protocol, const std::string& name, const std::string& type,
                                 const std::string& domain)
    : NetService(name, type, domain),
      connection_(std::move(connection)),
      interface_(interface),
      protocol_(protocol) {}

AvahiNetService::~AvahiNetService() {
    // The resolver holds a raw pointer to this object as userdata, so it must be gone before the
    // object is.
    cancelResolving();
}

bool AvahiNetService::startResolving(NetServiceError& error) {
    if (connection_->hasFailed()) {
        error = connection_->lastError();
        return false;
    }
    std::string type = AvahiConnection::toAvahiName(this->type());
    std::string domain = AvahiConnection::toAvahiName(this->domain());
    // A null domain means the daemon's default one; AVAHI_PROTO_UNSPEC accepts an address of
    // either IP family.
    resolver_ =
        avahi_service_resolver_new(connection_->client(), interface_, protocol_, name().c_str(), type.c_str(),
                                   domain.empty() ? nullptr : domain.c_str(), AVAHI_PROTO_UNSPEC,
                                   static_cast<AvahiLookupFlags>(0), &AvahiNetService::onResolverEvent, this);
    if (resolver_ == nullptr) {
        error = connection_->lastError();
        return false;
    }
    return true;
}

// Harmless to repeat: the pointer is cleared after the free, so a second call does nothing.
void AvahiNetService::cancelResolving() {
    if (resolver_ != nullptr) avahi_service_resolver_free(resolver_);
    resolver_ = nullptr;
}

void AvahiNetService::onResolverEvent(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol,
                                      AvahiResolverEvent event, const char*, const char*, const char*,
                                      const char* hostName, const AvahiAddress* address, uint16_t port,
                                      AvahiStringList* txt, AvahiLookupResultFlags, void* userdata) {
    auto* self = static_cast<AvahiNetService*>(userdata);
    // Drops events of a resolver that is not the current one.
    if (resolver != self->resolver_) return;
    if (event == AVAHI_RESOLVER_FOUND) {
        std::vector<std::string> addresses;
        if (address != nullptr) {
            char text[AVAHI_ADDRESS_STR_MAX];
            addresses.emplace_back(avahi_address_snprint(text, sizeof text, address));
        }
        std::string host = AvahiConnection::toBonjourName(hostName != nullptr ? hostName : "");
        TxtRecord record = txtFrom(txt);
        // The daemon keeps a resolver watching for changes; one answer is all
        // a resolution gives, so it goes now.
        self->cancelResolving();
        // Host, addresses and record are copies made before the resolver was freed. Nothing here
        // touches self after this call.
        self->resolved(std::move(host), std::move(addresses), port, std::move(record));
    } else {
        // Read before the resolver is freed, since the error is the client's latest code and a
        // further request to the daemon could replace it.
        NetServiceError error = self->connection_->lastError();
        self->cancelResolving();
        self->failed(error);
    }
}

}  // namespace platform
