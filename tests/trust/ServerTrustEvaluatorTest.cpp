/*
 * Checks the decision about a server's chain, from the level down to the flags that say what to do
 * with stored trust. Most tests call grade() with a given system verdict, which isolates the rules
 * from any trust store; the later ones go through evaluate(), once with real stores and once with
 * the data a connection hands over. Expiry and host name come first and cannot be overruled. After
 * them the system verdict, the stored fingerprint and the purpose decide, in that order.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "Platform/Security/Certificate.h"
#include "Services/Connectivity/ServerTrustEvaluator.h"
#include "Simulator/Peers/TestCertificates.h"
#include "tests/support/TempDir.h"

using namespace std::chrono;
using lumora::ConnectionSecurityLevel;
using lumora::ServerTrustDecision;
using lumora::ServerTrustEvaluator;
using lumora::ServerTrustPurpose;
using lumora::StoredHostTrust;
using lumora::peers::CertificateRequest;
using lumora::peers::TestCertificateAuthority;
using platform::CertificateChain;

namespace {

// An exchange needs trust that already exists. A probe may finish with a certificate nobody has
// trusted yet, so that the user can be asked about it.
constexpr auto kExchange = ServerTrustPurpose::Exchange;
constexpr auto kProbe = ServerTrustPurpose::Probe;
constexpr auto kRejected = ConnectionSecurityLevel::Rejected;
constexpr auto kApplication = ConnectionSecurityLevel::AcceptedByApplication;
constexpr auto kSystem = ConnectionSecurityLevel::TrustedBySystem;

class ServerTrustEvaluatorTest : public ::testing::Test {
protected:
    CertificateChain chainFor(const CertificateRequest& request) {
        return CertificateChain::fromDer({ca_.issue(request).der, ca_.certificate().der});
    }
    // The chain must not be empty, since serverCertificate() is null then.
    static std::string fingerprintOf(const CertificateChain& chain) {
        return chain.serverCertificate()->sha256Fingerprint();
    }

    // Has to be declared before the two chains: members are initialised in this order, and
    // chainFor() already uses the CA.
    TestCertificateAuthority ca_;
    CertificateChain server_ = chainFor({.commonName = "print.test", .dnsNames = {"print.test"}});
    // Made from the same request as `server_`, so name and issuer agree and only the certificate
    // itself differs. That is the case a check by name alone would miss.
    CertificateChain otherServer_ = chainFor({.commonName = "print.test", .dnsNames = {"print.test"}});
};

// The first fields are the input of grade(), the rest the expected decision. An absent `stored`
// means the host has no record, which differs from a record whose trust is false.
struct GradeCase {
    const char* label;
    bool systemTrusted;
    std::optional<StoredHostTrust> stored;
    ServerTrustPurpose purpose;
    ConnectionSecurityLevel level;
    bool accepted;
    bool clearStoredTrust;
    bool needsUserTrust;
    // Defaults to false so that only the rows with a different stored fingerprint need to mention
    // it.
    bool certificateChanged = false;
};

TEST_F(ServerTrustEvaluatorTest, TrustIsBoundToTheCertificate) {
    const std::string same = fingerprintOf(server_);
    const std::string other = fingerprintOf(otherServer_);
    ASSERT_NE(same, other);
    std::string sameWithColons;
    // Puts a colon between pairs of digits and none in front: "ab12" becomes "ab:12", and "AB:12"
    // after the next loop. The 64 digits grow to 95 characters, so a plain string comparison would
    // fail.
    for (std::size_t i = 0; i < same.size(); i += 2) {
        sameWithColons += (i ? ":" : "") + same.substr(i, 2);
    }
    for (char& c : sameWithColons) c = static_cast<char>(toupper(c));

    // Without system trust, an exchange passes only if the stored trust is set and names this
    // certificate. Stored trust that does not fit is marked for clearing; where trust was already
    // false there is nothing to clear, though the certificate still counts as changed. A probe
    // passes either way but asks for the user's trust unless it fits. System trust settles the
    // matter first and leaves the stored trust alone.
    const GradeCase cases[] = {
        {"system trusted", true, std::nullopt, kExchange, kSystem, true, false, false},
        {"system trusted, stored trust for another certificate", true, StoredHostTrust{true, other},
         kExchange, kSystem, true, false, false},
        {"untrusted, unknown host", false, std::nullopt, kExchange, kRejected, false, false, false},
        {"untrusted, unknown host, probe", false, std::nullopt, kProbe, kApplication, true, false, true},
        {"user trusts this certificate", false, StoredHostTrust{true, same}, kExchange, kApplication, true,
         false, false},
        {"user trusts this certificate, probe", false, StoredHostTrust{true, same}, kProbe, kApplication,
         true, false, false},
        {"fingerprint written with colons and capitals", false, StoredHostTrust{true, sameWithColons},
         kExchange, kApplication, true, false, false},
        {"user trusted another certificate", false, StoredHostTrust{true, other}, kExchange, kRejected, false,
         true, false, true},
        {"user trusted another certificate, probe", false, StoredHostTrust{true, other}, kProbe, kApplication,
         true, true, true, true},
        {"trust withdrawn from another certificate", false, StoredHostTrust{false, other}, kExchange,
         kRejected, false, false, false, true},
        {"trust bound to no certificate", false, StoredHostTrust{true, ""}, kExchange, kRejected, false, true,
         false},
        {"row known but not trusted", false, StoredHostTrust{false, same}, kExchange, kRejected, false, false,
         false},
    };
    // Taken once, so the whole table is graded at the same moment.
    const auto now = system_clock::now();
    for (const GradeCase& c : cases) {
        ServerTrustDecision d =
            ServerTrustEvaluator::grade(server_, "print.test", c.systemTrusted, c.stored, c.purpose, now);
        EXPECT_EQ(d.level, c.level) << c.label;
        EXPECT_EQ(d.accepted, c.accepted) << c.label;
        EXPECT_EQ(d.clearStoredTrust, c.clearStoredTrust) << c.label;
        EXPECT_EQ(d.needsUserTrust, c.needsUserTrust) << c.label;
        EXPECT_EQ(d.certificateChanged, c.certificateChanged) << c.label;
        // The application level alone does not prove consent: a probe of an unknown host reaches
        // it too, but with `needsUserTrust` set.
        EXPECT_EQ(d.trustedByUser, c.level == kApplication && !c.needsUserTrust) << c.label;
        // The fingerprint is that of the presented certificate, also when it is refused, so a
        // caller can tell which one was meant.
        EXPECT_EQ(d.certificateFingerprint, same) << c.label;
    }
}

struct RejectCase {
    const char* label;
    CertificateChain chain;
    const char* host;
};

TEST_F(ServerTrustEvaluatorTest, RejectedWhateverTheTrust) {
    TestCertificateAuthority namedAfterHost("print.test");
    // The CA's own certificate is replaced by an expired one of the same name.
    CertificateChain expiredIssuer =
        CertificateChain::fromDer({ca_.issue({.commonName = "print.test", .dnsNames = {"print.test"}}).der,
                                   ca_.issue({.commonName = "Lumora Test CA",
                                              .validFrom = -hours(48),
                                              .validFor = hours(24),
                                              .isCertificateAuthority = true})
                                       .der});
    // Each row has a single flaw. In the second, for example, the server certificate is valid and
    // carries the right name, so only the expired issuer can cause the refusal.
    const RejectCase cases[] = {
        {"expired server certificate",
         chainFor({.commonName = "print.test",
                   .dnsNames = {"print.test"},
                   .validFrom = -hours(48),
                   .validFor = hours(24)}),
         "print.test"},
        {"expired certificate further up", expiredIssuer, "print.test"},
        {"other host", server_, "other.test"},
        {"host only as a suffix", server_, "print.test.evil.net"},
        {"no host", server_, ""},
        {"no certificate", CertificateChain(), "print.test"},
        // The CA is named after the host; only the server's own name counts.
        {"CA named after the host",
         CertificateChain::fromDer(
             {namedAfterHost.issue({.commonName = "other.test"}).der, namedAfterHost.certificate().der}),
         "print.test"},
    };
    const auto now = system_clock::now();
    for (const RejectCase& c : cases) {
        // fingerprintOf() would follow a null pointer for the row without a certificate.
        const std::string fingerprint = c.chain.empty() ? "" : fingerprintOf(c.chain);
        // Seven rows with two system verdicts and two purposes give 28 decisions. The stored trust
        // names the very certificate presented, so even system trust, user consent and the lenient
        // probe together must not help.
        for (bool system : {true, false}) {
            for (ServerTrustPurpose purpose : {kExchange, kProbe}) {
                ServerTrustDecision d = ServerTrustEvaluator::grade(
                    c.chain, c.host, system, StoredHostTrust{true, fingerprint}, purpose, now);
                EXPECT_EQ(d.level, kRejected) << c.label;
                EXPECT_FALSE(d.accepted) << c.label;
            }
        }
    }
}

TEST_F(ServerTrustEvaluatorTest, ExpiryDateIsTheServerCertificates) {
    // The CA lives 365 days; one server certificate ends before it, one after.
    for (auto validFor : {hours(24 * 30), hours(24 * 400)}) {
        // Validity starts one day back, so the two certificates end 29 and 399 days ahead, on
        // either side of the CA's end. Code that took the earliest date in the chain would fail
        // the second round, and code that took the latest would fail the first.
        const auto issued =
            ca_.issue({.commonName = "print.test", .dnsNames = {"print.test"}, .validFor = validFor});
        CertificateChain chain = CertificateChain::fromDer({issued.der, ca_.certificate().der});
        ServerTrustDecision d = ServerTrustEvaluator::grade(chain, "print.test", true, std::nullopt,
                                                            kExchange, system_clock::now());
        ASSERT_TRUE(d.certificateExpirationDate);
        EXPECT_EQ(*d.certificateExpirationDate, *chain[0].notAfter());
        // Makes sure the two dates really differ, as the check above would otherwise not show
        // whose date was taken.
        EXPECT_NE(*d.certificateExpirationDate, *chain[1].notAfter());
        EXPECT_EQ(d.commonName, "print.test");
        EXPECT_EQ(d.issuerOrganisation, "Lumora Test Authority");
    }
}

TEST_F(ServerTrustEvaluatorTest, SystemEvaluationDecidesBetweenLevelOneAndTwo) {
    lumora::test::TempDir folder("evaluator");
    TestCertificateAuthority::writeFiles(ca_.certificate(), folder.path(), "ca");
    // This store knows no anchor but the test CA, while the next one lacks it. The same chain
    // therefore gets opposite system verdicts without any change to the certificate.
    ServerTrustEvaluator withCa(std::make_shared<platform::TrustStore>(platform::TrustStore::Options{
        .useSystemAnchors = false, .extraCaFiles = {folder.path() / "ca.crt"}}));
    ServerTrustEvaluator withoutCa(std::make_shared<platform::TrustStore>(platform::TrustStore::Options{}));
    const auto now = system_clock::now();

    EXPECT_EQ(withCa.evaluate(server_, "print.test", std::nullopt, kExchange, now).level, kSystem);
    EXPECT_EQ(withoutCa.evaluate(server_, "print.test", std::nullopt, kExchange, now).level, kRejected);
    // The chain just refused for an exchange is accepted for a probe, one level below system
    // trust.
    EXPECT_EQ(withoutCa.evaluate(server_, "print.test", std::nullopt, kProbe, now).level, kApplication);
    auto trusted = StoredHostTrust{true, fingerprintOf(server_)};
    EXPECT_TRUE(withoutCa.evaluate(server_, "print.test", trusted, kExchange, now).accepted);
    // The consent is bound to the fingerprint of `server_`, so another certificate with the same
    // name and issuer does not profit from it.
    EXPECT_FALSE(withoutCa.evaluate(otherServer_, "print.test", trusted, kExchange, now).accepted);
}

// This form of evaluate() needs no trust store: the system verdict arrives with the chain, and the
// certificates arrive as DER bytes that have to be decoded again.
TEST_F(ServerTrustEvaluatorTest, ServerTrustOfTheConnectionHook) {
    platform::ServerTrust trust;
    trust.host = "print.test";
    trust.certificateChain = {server_[0].der(), server_[1].der()};
    const auto now = system_clock::now();
    const auto stored = StoredHostTrust{true, fingerprintOf(server_)};

    trust.systemTrusted = true;
    EXPECT_EQ(ServerTrustEvaluator::evaluate(trust, std::nullopt, kExchange, now).level, kSystem);
    // Only the flag changes on the reused object, so the different results come from the verdict
    // and the stored trust.
    trust.systemTrusted = false;
    EXPECT_EQ(ServerTrustEvaluator::evaluate(trust, stored, kExchange, now).level, kApplication);
    EXPECT_EQ(ServerTrustEvaluator::evaluate(trust, std::nullopt, kExchange, now).level, kRejected);
    // A chain whose server certificate does not decode is no chain at all.
    trust.certificateChain.front().resize(10);
    EXPECT_EQ(ServerTrustEvaluator::evaluate(trust, stored, kProbe, now).level, kRejected);
}

}  // namespace
