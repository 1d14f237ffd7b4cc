#pragma once

// The certificate decision for hosts whose certificates the application
// judges itself (enterprise directories, the access-control server, probes of
// a plain server address).
//
// How the HTTP connection uses it, on the thread of the exchange:
// - Before the exchange, read the "HostSecurity" row of the request's host and
//   scheme into a StoredHostTrust (isTrusted and the stored fingerprint).
// - Install the TLS hook with a decision function (Platform/Net TlsTrustHook
//   through CURLOPT_SSL_CTX_FUNCTION). The decision function calls evaluate()
//   with the server trust the hook gives it, records the decision on the
//   connection (level, expiry date, fingerprint) and answers
//   decision.accepted. The hook answers OpenSSL's certificate verification
//   callback with 0 when rejected, which makes libcurl fail the handshake;
//   this needs SSL_VERIFY_PEER on the SSL context. libcurl's own checks must
//   not run after ours: CURLOPT_SSL_VERIFYPEER 0 and CURLOPT_SSL_VERIFYHOST 0,
//   otherwise libcurl refuses a chain we accepted (level 1) or, with a
//   different name rule, a host we matched; the system chain and the host
//   name are part of this decision instead.
// - A resumed TLS session or a reused connection runs no callback (level 0):
//   for a host whose stored trust was cleared, switch libcurl's session-ID
//   cache off (CURLOPT_SSL_SESSIONID_CACHE 0) so that every exchange decides
//   anew.
// - After the exchange, store the level under the host in the facade's
//   per-host table; when decision.clearStoredTrust, clear isTrusted in the
//   row; when the user trusts the host, store certificateFingerprint with it.
// A probe (CheckSSLTask) passes ServerTrustPurpose::Probe: an untrusted
// certificate then completes the handshake at level 1 so that a screen can
// show it and ask, but a probe sends no user tag, password or job.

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
    // Of the server's own certificate; empty / nothing without a chain.
    std::string certificateFingerprint;
    std::optional<std::chrono::system_clock::time_point> certificateExpirationDate;
    std::optional<std::string> commonName;
    std::optional<std::string> issuerOrganisation;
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
                                        const std::optional<StoredHostTrust>& stored, ServerTrustPurpose purpose,
                                        Date now);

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
