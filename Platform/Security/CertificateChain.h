#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "Platform/Foundation/Data.h"
#include "Platform/Security/Certificate.h"

// OpenSSL's types, declared so that this header stays light.
struct x509_store_ctx_st;
struct stack_st_X509;

namespace platform {

// The certificates a server presented, its own first. Only the first one
// names the server; the others are (claimed) issuers and are never matched
// against a host.
class CertificateChain {
public:
    CertificateChain() = default;
    explicit CertificateChain(std::vector<Certificate> certificates)
        : certificates_(std::move(certificates)) {}

    // What an OpenSSL verification callback sees: the certificate being
    // verified followed by the untrusted certificates the peer sent. The
    // built chain is not used, so a verification that already ran on the
    // context changes nothing here.
    static CertificateChain fromStoreContext(x509_store_ctx_st* context);
    // A stack in peer order, e.g. SSL_get_peer_cert_chain().
    static CertificateChain fromStack(stack_st_X509* stack);
    // DER bytes, the server's own first. A piece that does not decode is
    // left out; when the first one does not decode the chain has no server
    // certificate and is empty.
    static CertificateChain fromDer(const std::vector<Data>& ders);

    bool empty() const { return certificates_.empty(); }
    std::size_t size() const { return certificates_.size(); }
    const Certificate& operator[](std::size_t i) const { return certificates_[i]; }
    auto begin() const { return certificates_.begin(); }
    auto end() const { return certificates_.end(); }

    // The server's own certificate; nothing for an empty chain.
    const Certificate* serverCertificate() const { return empty() ? nullptr : &certificates_.front(); }

private:
    std::vector<Certificate> certificates_;
};

}  // namespace platform
