#pragma once

#include <functional>
#include <string>

struct x509_store_ctx_st;

namespace lumora::test {

struct TlsProbeResult {
    bool handshakeCompleted = false;
    long verifyResult = -1;  // SSL_get_verify_result
    int decisions = 0;       // how often the chain decision was asked
    std::string reply;       // the whole HTTP reply to "GET /version/"
};

// Answers OpenSSL's chain verification in place of OpenSSL, as the
// connection's TLS hook does: true accepts, false aborts the handshake.
using ChainDecision = std::function<bool(x509_store_ctx_st*)>;

// A plain OpenSSL client on 127.0.0.1:port that names `host` (SNI, Host
// header), lets `decide` judge the server's chain, and on success asks for
// "/version/".
TlsProbeResult probeOverTls(int port, const std::string& host, const ChainDecision& decide);

}  // namespace lumora::test
