/*
 * Grades a server's certificate chain into a ServerTrustDecision. Both evaluate() forms end in
 * grade(): one asks the trust store for the system's verdict first, the other brings the verdict
 * from the handshake. grade() copies the certificate's details, refuses on expiry or host
 * mismatch, then accepts on the system's word, and only after that weighs the stored trust and the
 * purpose. Nothing is written to a store here: the caller has to act on flags such as
 * clearStoredTrust.
 */
#include "Services/Connectivity/ServerTrustEvaluator.h"

#include <stdexcept>

#include "Platform/Security/HostNameMatcher.h"

namespace lumora {
namespace {

// Makes "AB:CD" and "ab cd" both "abcd"; other characters are kept, so a stray one on one side
// makes the comparison fail.
std::string normalisedFingerprint(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == ':' || c == ' ') continue;
        out.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return out;
}

// Takes a copy and changes just level and accepted, so the details and flags gathered so far still
// reach the caller.
ServerTrustDecision rejected(ServerTrustDecision decision) {
    decision.level = ConnectionSecurityLevel::Rejected;
    decision.accepted = false;
    return decision;
}

}  // namespace

ServerTrustEvaluator::ServerTrustEvaluator(std::shared_ptr<const platform::TrustStore> anchors)
    : anchors_(std::move(anchors)) {
    if (!anchors_) throw std::invalid_argument("ServerTrustEvaluator needs a trust store");
}

ServerTrustDecision ServerTrustEvaluator::evaluate(const platform::CertificateChain& chain,
                                                   std::string_view host,
                                                   const std::optional<StoredHostTrust>& stored,
                                                   ServerTrustPurpose purpose, Date now) const {
    const bool systemTrusted = anchors_->evaluate(chain, host, now).trusted;
    return grade(chain, host, systemTrusted, stored, purpose, now);
}

ServerTrustDecision ServerTrustEvaluator::evaluate(const platform::ServerTrust& trust,
                                                   const std::optional<StoredHostTrust>& stored,
                                                   ServerTrustPurpose purpose, Date now) {
    return grade(platform::CertificateChain::fromDer(trust.certificateChain), trust.host, trust.systemTrusted,
                 stored, purpose, now);
}

bool ServerTrustEvaluator::sameFingerprint(std::string_view a, std::string_view b) {
    const std::string left = normalisedFingerprint(a);
    // Two empty fingerprints do not match, otherwise trust stored without one would fit a
    // certificate without one.
    return !left.empty() && left == normalisedFingerprint(b);
}

ServerTrustDecision ServerTrustEvaluator::grade(const platform::CertificateChain& chain,
                                                std::string_view host, bool systemTrusted,
                                                const std::optional<StoredHostTrust>& stored,
                                                ServerTrustPurpose purpose, Date now) {
    ServerTrustDecision decision;
    const platform::Certificate* server = chain.serverCertificate();
    if (!server) return rejected(decision);

    decision.certificateFingerprint = server->sha256Fingerprint();
    decision.certificateExpirationDate = server->notAfter();
    decision.commonName = server->subjectCommonName();
    decision.issuerOrganisation = server->issuerOrganisation();
    decision.subjectName = server->subjectName();
    decision.issuerName = server->issuerName();
    // A certificate without a readable end date does not count as expired.
    for (const platform::Certificate& certificate : chain) {
        std::optional<Date> end = certificate.notAfter();
        // One expired certificate anywhere in the chain is enough; an end date equal to now does
        // not yet count as expired.
        if (end && *end < now) decision.expired = true;
    }
    decision.hostMatches = !host.empty() && platform::HostNameMatcher::matchesCertificate(*server, host);
    decision.systemTrusted = systemTrusted;
    // Comes before the system's verdict and the stored trust, so neither can outweigh expiry or a
    // wrong host, and clearStoredTrust stays false here.
    if (decision.expired || !decision.hostMatches) return rejected(decision);

    if (systemTrusted) {
        decision.level = ConnectionSecurityLevel::TrustedBySystem;
        decision.accepted = true;
        return decision;
    }

    decision.level = ConnectionSecurityLevel::AcceptedByApplication;
    decision.certificateChanged =
        stored && !stored->certificateFingerprint.empty() &&
        !sameFingerprint(stored->certificateFingerprint, decision.certificateFingerprint);
    // Trust stored for "aa" with "bb" presented sets clearStoredTrust; so does trust with an empty
    // fingerprint, though certificateChanged stays false then.
    if (stored && stored->isTrusted) {
        decision.trustedByUser =
            sameFingerprint(stored->certificateFingerprint, decision.certificateFingerprint);
        decision.clearStoredTrust = !decision.trustedByUser;
    }
    if (decision.trustedByUser) {
        decision.accepted = true;
        return decision;
    }
    if (purpose == ServerTrustPurpose::Probe) {
        decision.accepted = true;
        decision.needsUserTrust = true;
        return decision;
    }
    return rejected(decision);
}

}  // namespace lumora
