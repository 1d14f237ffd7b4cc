#pragma once

#include <curl/curl.h>

#include <functional>
#include <string>

#include "Platform/Net/ServerTrust.h"

namespace platform {

// The certificate hook of one transfer, installed through libcurl's SSL
// context callback (OpenSSL flavour).
//
// With a decision function, the whole verification of the server's chain is
// replaced by ours (SSL_CTX_set_cert_verify_callback): OpenSSL's own
// evaluation still runs, against the system anchors and with the host name,
// but only as information for the decision; the decision alone accepts or
// rejects. libcurl's own checks (peer and host name) are switched off for
// such a transfer, because returning "accepted" from an OpenSSL callback
// does not stop libcurl from refusing the chain or the name afterwards.
//
// Without a decision function only the extra anchors of the process are
// added and libcurl's default checks apply.
class TlsTrustHook {
public:
    using Decision = std::function<bool(const ServerTrust&)>;

    TlsTrustHook(std::string host, int port, Decision decide);
    TlsTrustHook(const TlsTrustHook&) = delete;
    TlsTrustHook& operator=(const TlsTrustHook&) = delete;

    // Sets the SSL options of `easy`; the hook must outlive the transfer.
    void install(CURL* easy);

    // The decision function said no (the handshake was aborted for it).
    bool rejected() const { return rejected_; }

    // Extra trust anchors for the whole process (PEM text, one or more
    // certificates), e.g. the local simulator's self-signed certificate.
    // Answers false when the text holds no certificate.
    static bool addTrustedCertificatesPem(const std::string& pem);
    // A CA file a person names on a program's command line: its PEM
    // certificates are trusted by the connections and, through
    // LUMORA_EXTRA_CA_FILE, by the certificate checks' trust store (read when
    // that is first made). False when the file holds no certificate.
    static bool trustCaFile(const std::string& path);
    static void removeAllTrustedCertificates();

private:
    static CURLcode sslContextFunction(CURL* easy, void* sslContext, void* self);
    static int verifyCertificateChain(void* storeContext, void* self);

    std::string host_;
    int port_;
    // The server of the connection being set up (another one after a redirect).
    std::string connectedHost_;
    int connectedPort_ = 0;
    Decision decide_;
    bool rejected_ = false;
};

}  // namespace platform
