#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/Foundation/Error.h"
#include "Platform/Net/ServerTrust.h"
#include "Platform/Net/UrlResponse.h"

namespace platform {

class UrlConnection;

// Events of one exchange. They arrive on the thread that started the
// connection, while that thread turns its run loop, never inside another
// delegate call. After cancel() no further event arrives. Responses are
// never cached, so there is no caching question.
class UrlConnectionDelegate {
public:
    virtual ~UrlConnectionDelegate() = default;

    // The response head, once, before the first body bytes.
    virtual void connectionDidReceiveResponse(UrlConnection&, const UrlResponse&) {}
    virtual void connectionDidReceiveData(UrlConnection&, const std::uint8_t* /*bytes*/,
                                          std::size_t /*size*/) {}
    // Request body progress: bytes sent since the last call, in total, and
    // the total expected (-1 when a streamed body has no known length).
    virtual void connectionDidSendBodyData(UrlConnection&, std::int64_t /*bytesWritten*/,
                                           std::int64_t /*totalBytesWritten*/,
                                           std::int64_t /*totalBytesExpectedToWrite*/) {}
    virtual void connectionDidFinishLoading(UrlConnection&) {}
    virtual void connectionDidFailWithError(UrlConnection&, const Error&) {}

    // Asked once when the connection starts: answering yes makes the
    // delegate the judge of the server's certificates (the platform's own
    // chain and host-name checks are then off, and the delegate decides
    // alone through connectionShouldTrustServer). No keeps the platform's
    // default checks.
    virtual bool connectionCanAuthenticateServerTrust(UrlConnection&) { return false; }
    // The server-trust challenge, during the TLS handshake. No rejects the
    // server: the exchange fails with kErrorServerCertificateUntrusted.
    virtual bool connectionShouldTrustServer(UrlConnection&, const ServerTrust& trust) {
        return trust.systemTrusted;
    }
};

}  // namespace platform
