#pragma once

// The certificate decision for hosts whose certificates the application
// judges itself (enterprise directories, the access-control server, probes of
// a plain server address).
//
// How the HTTP connection (HttpConnection::shouldTrustProtectionSpace) uses
// it, on the thread of the exchange:
// - The TLS hook (Platform/Net TlsTrustHook, through CURLOPT_SSL_CTX_FUNCTION)
//   replaces OpenSSL's chain verification by a callback that runs the system
//   evaluation for information, hands the chain to the connection and answers
//   with the connection's decision; SSL_VERIFY_PEER makes a "no" end the
//   handshake. libcurl's own checks are off for such a transfer
//   (CURLOPT_SSL_VERIFYPEER 0, CURLOPT_SSL_VERIFYHOST 0): returning "yes"
//   from the callback would not stop libcurl from refusing a chain we
//   accepted (level 1) afterwards, and its host-name rule is not ours.
// - The decision reads the "HostSecurity" row of the request's host and
//   scheme (HostTrustRecords) into a StoredHostTrust, calls evaluate(),
//   records level, expiry date (of the server's own certificate) and
//   fingerprint on the connection, and withdraws the row's trust at once
//   when decision.clearStoredTrust. The level goes to the facade's per-host
//   table.
// - Every exchange has its own libcurl handles, so no TLS session or
//   connection is reused and every exchange decides anew.
// - A secure exchange follows redirects to HTTPS addresses only.
// A probe (CheckSSLTask) passes ServerTrustPurpose::Probe: an untrusted
// certificate then completes the handshake at level 1 so that a screen can
// show it and ask, but a probe sends no user tag, password, job or cookie.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Net/ServerTrust.h"
#include "Platform/Security/CertificateChain.h"
#include "Platform/Security/TrustStore.h"
#include "Services/Helpers/LumoraTypes.h"

namespace lumora {

// The user's (or the system's) trust in a host, as its "HostSecurity" row keeps it.
struct StoredHostTrust {
    bool isTrusted = false;
    // SHA-256 of the certificate the trust was given to (hex; case and
    // colons do not matter). Trust without a fingerprint is bound to nothing
    // and accepts nothing.
    std::string certificateFingerprint;
};

enum class ServerTrustPurpose {
    Exchange,  // a request that may carry a user tag, password or job
    Probe,     // CheckSSLTask's "/version/" probe, carrying nothing of the user's
};

struct ServerTrustDecision {
    ConnectionSecurityLevel level = ConnectionSecurityLevel::Rejected;
    bool accepted = false;
    bool systemTrusted = false;
    bool hostMatches = false;
    bool expired = false;  // a certificate of the chain is past its end date
    // Level 1 accepted because the user trusts exactly this certificate.
    bool trustedByUser = false;
    // A probe found an untrusted certificate (level 1) the user has not trusted.
    bool needsUserTrust = false;
    // The stored trust was given to another certificate (or to none): the
    // row's isTrusted must be cleared.
    bool clearStoredTrust = false;
    // Not vouched for by the system, and not the certificate the host's row
    // records (the one the user trusted, or was shown): the server changed
    // its certificate, which is why a trusted host is refused.
    bool certificateChanged = false;
    // Of the server's own certificate; empty / nothing without a chain.
    std::string certificateFingerprint;
    std::optional<std::chrono::system_clock::time_point> certificateExpirationDate;
    std::optional<std::string> commonName;
    std::optional<std::string> issuerOrganisation;
    // The server certificate's whole subject and issuer names, for a person
    // deciding whether to trust it.
    std::optional<std::string> subjectName;
    std::optional<std::string> issuerName;
};

class ServerTrustEvaluator {
public:
    using Date = std::chrono::system_clock::time_point;

    explicit ServerTrustEvaluator(std::shared_ptr<const platform::TrustStore> anchors);

    // Runs the system evaluation against the anchors, then grades.
    ServerTrustDecision evaluate(const platform::CertificateChain& chain, std::string_view host,
                                 const std::optional<StoredHostTrust>& stored, ServerTrustPurpose purpose,
                                 Date now) const;

    // What the TLS hook of the connection saw: its chain and host, and the
    // system evaluation that already ran during the handshake.
    static ServerTrustDecision evaluate(const platform::ServerTrust& trust,
                                        const std::optional<StoredHostTrust>& stored,
                                        ServerTrustPurpose purpose, Date now);

    // The grading alone, with the system's verdict given.
    static ServerTrustDecision grade(const platform::CertificateChain& chain, std::string_view host,
                                     bool systemTrusted, const std::optional<StoredHostTrust>& stored,
                                     ServerTrustPurpose purpose, Date now);

    // Fingerprints compare as lower-case hex without separators.
    static bool sameFingerprint(std::string_view a, std::string_view b);

private:
    std::shared_ptr<const platform::TrustStore> anchors_;
};

}  // namespace lumora
