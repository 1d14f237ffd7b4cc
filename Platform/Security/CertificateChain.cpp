/*
 * Gathers the certificates a peer presented into one list with the server's own in front, from a
 * verification context, an OpenSSL stack or DER pieces. The two OpenSSL sources go through
 * Certificate::retain, so the chain holds its own references and may outlive the context or stack
 * it came from.
 */
#include "Platform/Security/CertificateChain.h"

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace platform {

CertificateChain CertificateChain::fromStoreContext(x509_store_ctx_st* context) {
    std::vector<Certificate> out;
    X509* server = context ? X509_STORE_CTX_get0_cert(context) : nullptr;
    // Without the certificate under verification the list would begin with an issuer, so the chain
    // stays empty.
    if (!server) return {};
    out.push_back(Certificate::retain(server));
    if (STACK_OF(X509)* sent = X509_STORE_CTX_get0_untrusted(context)) {
        for (int i = 0; i < sk_X509_num(sent); ++i) {
            X509* certificate = sk_X509_value(sent, i);
            // A TLS peer's list starts with its own certificate again.
            if (X509_cmp(certificate, server) == 0) continue;
            out.push_back(Certificate::retain(certificate));
        }
    }
    return CertificateChain(std::move(out));
}

CertificateChain CertificateChain::fromStack(stack_st_X509* stack) {
    std::vector<Certificate> out;
    // A null stack gives an empty chain; otherwise order and duplicates are kept as they are.
    for (int i = 0; stack && i < sk_X509_num(stack); ++i)
        out.push_back(Certificate::retain(sk_X509_value(stack, i)));
    return CertificateChain(std::move(out));
}

CertificateChain CertificateChain::fromDer(const std::vector<Data>& ders) {
    std::vector<Certificate> out;
    for (std::size_t i = 0; i < ders.size(); ++i) {
        std::optional<Certificate> certificate = Certificate::fromDer(ders[i]);
        // With three pieces of which only the second is damaged, the chain holds the first and the
        // third.
        if (certificate) {
            out.push_back(std::move(*certificate));
        } else if (i == 0) {
            // Without the server's own certificate an issuer would take its
            // place and be matched against the host.
            return {};
        }
    }
    return CertificateChain(std::move(out));
}

}  // namespace platform
