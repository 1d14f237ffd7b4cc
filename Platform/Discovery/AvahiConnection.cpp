#include "Platform/Discovery/AvahiConnection.h"

#include <avahi-common/error.h>

namespace platform {

std::shared_ptr<AvahiConnection> AvahiConnection::open(NetServiceError& error) {
    std::shared_ptr<AvahiConnection> connection(new AvahiConnection());
    int avahiError = 0;
    // Without AVAHI_CLIENT_NO_FAIL: no daemon means no browse, reported now,
    // rather than a browse that silently waits for a daemon to appear.
    AvahiClient* client = avahi_client_new(connection->poll_.api(), static_cast<AvahiClientFlags>(0),
                                           &AvahiConnection::onClientState, connection.get(), &avahiError);
    if (client == nullptr) {
        error = {avahiError, avahi_strerror(avahiError)};
        return nullptr;
    }
    connection->client_ = client;
    return connection;
}

AvahiConnection::~AvahiConnection() {
    // Frees the client's browsers and resolvers too; the poll goes after.
    if (client_ != nullptr) avahi_client_free(client_);
}

NetServiceError AvahiConnection::lastError() const {
    int code = client_ != nullptr ? avahi_client_errno(client_) : AVAHI_ERR_DISCONNECTED;
    return {code, avahi_strerror(code)};
}

void AvahiConnection::onClientState(AvahiClient* client, AvahiClientState state, void* userdata) {
    auto* self = static_cast<AvahiConnection*>(userdata);
    if (state != AVAHI_CLIENT_FAILURE || self->failed_) return;
    self->failed_ = true;
    // During avahi_client_new the client is not stored yet; open() reports it.
    if (self->client_ == nullptr) return;
    int code = avahi_client_errno(client);
    if (self->onFailure_) self->onFailure_({code, avahi_strerror(code)});
}

std::string AvahiConnection::toAvahiName(const std::string& name) {
    if (!name.empty() && name.back() == '.') return name.substr(0, name.size() - 1);
    return name;
}

std::string AvahiConnection::toBonjourName(const std::string& name) {
    if (name.empty() || name.back() == '.') return name;
    return name + ".";
}

}  // namespace platform
