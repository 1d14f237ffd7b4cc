// Real TLS handshakes against nginx on loopback, one server block per
// certificate case, judged by the application's certificate decision.
#include <gtest/gtest.h>
#include <openssl/x509_vfy.h>

#include <chrono>
#include <map>
#include <memory>

#include "Platform/Security/Certificate.h"
#include "Services/Connectivity/ServerTrustEvaluator.h"
#include "Simulator/Peers/TestCertificates.h"
#include "tests/support/TempDir.h"
#include "tests/trust/CertificateSites.h"
#include "tests/trust/TlsProbeClient.h"

using namespace std::chrono;
using lumora::ConnectionSecurityLevel;
using lumora::ServerTrustDecision;
using lumora::ServerTrustEvaluator;
using lumora::ServerTrustPurpose;
using lumora::StoredHostTrust;
using lumora::peers::CertificateRequest;
using lumora::peers::TestCertificateAuthority;
using lumora::test::NginxPeer;

namespace {

// One nginx for the whole suite: making keys and starting nginx per test
// would only repeat the same work.
struct Peer : lumora::test::CertificateSites {
    // The base is built before the members, so the certificates' folder already exists when the
    // initialisers name ca.crt inside it. Moving the evaluators ahead of the base's work would
    // leave them without that file.
    explicit Peer(const std::map<std::string, CertificateRequest>& requests)
        : CertificateSites("trust-nginx", requests),
          withTestCa(std::make_unique<ServerTrustEvaluator>(
              std::make_shared<platform::TrustStore>(platform::TrustStore::Options{
                  .useSystemAnchors = false, .extraCaFiles = {folder.path() / "ca.crt"}}))),
          systemOnly(std::make_unique<ServerTrustEvaluator>(
              std::make_shared<platform::TrustStore>(platform::TrustStore::Options{}))) {}
    // Trusts the test authority and nothing else, because the system's anchors are switched off.
    // Results with it do not depend on what the machine has installed.
    std::unique_ptr<ServerTrustEvaluator> withTestCa;
    // Built from the default options, with no extra file, so a chain that ends in the test
    // authority has no anchor here.
    std::unique_ptr<ServerTrustEvaluator> systemOnly;
};

// The tests share one running peer and only read from it; each opens its own connections, so their
// order does not matter.
class TlsHandshakeTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the cost of keys and server start is paid a
    // single time.
    static void SetUpTestSuite() {
        // The map's keys are the site names that port(), fingerprintOf() and the case table use,
        // so a renamed site must change there too. The expired certificate starts 48 hours back
        // and lasts 24, so it ended a day ago. The certificate for other.example carries no
        // address, so it fits neither localhost nor 127.0.0.1.
        peer_ = new Peer({
            {"valid", {.commonName = "localhost", .dnsNames = {"localhost"}, .ipAddresses = {"127.0.0.1"}}},
            {"expired",
             {.commonName = "localhost",
              .dnsNames = {"localhost"},
              .ipAddresses = {"127.0.0.1"},
              .validFrom = -hours(48),
              .validFor = hours(24)}},
            {"wronghost", {.commonName = "other.example", .dnsNames = {"other.example"}}},
            {"selfsigned",
             {.commonName = "localhost",
              .dnsNames = {"localhost"},
              .ipAddresses = {"127.0.0.1"},
              .selfSigned = true}},
            {"wildcard", {.commonName = "*.lumora.test", .dnsNames = {"*.lumora.test"}}},
        });
    }
    static void TearDownTestSuite() {
        // Deleting the peer ends nginx and frees both evaluators with it.
        delete peer_;
        peer_ = nullptr;
    }
    // A fatal failure in SetUp keeps the test's body from running, so the tests may use
    // peer_->nginx without checking it again. The start error is printed as the reason.
    void SetUp() override { ASSERT_TRUE(peer_->nginx) << peer_->startError; }

    static std::string fingerprintOf(const std::string& site) { return peer_->fingerprintOf(site); }

    // Static because GoogleTest builds a new fixture object for each test, while the peer must
    // outlast them all.
    static Peer* peer_;
};

Peer* TlsHandshakeTest::peer_ = nullptr;

// What the application remembers about the host before the handshake: nothing, the fingerprint of
// the site's own certificate, or that of the "valid" site. OtherCertificate therefore makes sense
// only for a site other than "valid".
enum class Stored { None, ThisCertificate, OtherCertificate };

// One row of the table: the first five fields set up the handshake, the last three say what must
// come of it. The rows are filled by position, so a new field has to be added to each of them.
struct HandshakeCase {
    const char* site;
    const char* host;
    // Chooses the evaluator: true for the one that trusts the test authority, false for the one
    // that does not.
    bool testCaAnchored;
    Stored stored;
    ServerTrustPurpose purpose;
    bool completes;
    ConnectionSecurityLevel level;
    // Expected true in a single row, where the stored fingerprint belongs to a different
    // certificate than the one served.
    bool clearStoredTrust;
};

// The purpose matters for a chain without an anchor and without stored trust: an exchange is
// rejected, while a probe is let through as accepted by the application.
constexpr auto kHandshakeExchange = ServerTrustPurpose::Exchange;
constexpr auto kHandshakeProbe = ServerTrustPurpose::Probe;
constexpr auto kHandshakeRejected = ConnectionSecurityLevel::Rejected;
constexpr auto kHandshakeApplication = ConnectionSecurityLevel::AcceptedByApplication;
constexpr auto kHandshakeSystem = ConnectionSecurityLevel::TrustedBySystem;

TEST_F(TlsHandshakeTest, EachCertificateCase) {
    // Neighbouring rows mostly differ in one input, which shows what that input decides. Expired
    // and wrong-host certificates stay rejected even for a probe with their own fingerprint
    // stored. The wildcard stands for exactly one label: print.lumora.test matches,
    // a.print.lumora.test has one too many and lumora.test has none.
    const HandshakeCase cases[] = {
        {"valid", "127.0.0.1", true, Stored::None, kHandshakeExchange, true, kHandshakeSystem, false},
        {"valid", "localhost", true, Stored::None, kHandshakeExchange, true, kHandshakeSystem, false},
        {"valid", "127.0.0.1", false, Stored::None, kHandshakeExchange, false, kHandshakeRejected, false},
        {"valid", "127.0.0.1", false, Stored::None, kHandshakeProbe, true, kHandshakeApplication, false},
        {"valid", "127.0.0.1", false, Stored::ThisCertificate, kHandshakeExchange, true,
         kHandshakeApplication, false},
        {"selfsigned", "127.0.0.1", true, Stored::None, kHandshakeProbe, true, kHandshakeApplication, false},
        {"selfsigned", "localhost", true, Stored::ThisCertificate, kHandshakeExchange, true,
         kHandshakeApplication, false},
        {"selfsigned", "127.0.0.1", true, Stored::OtherCertificate, kHandshakeExchange, false,
         kHandshakeRejected, true},
        {"selfsigned", "127.0.0.1", true, Stored::None, kHandshakeExchange, false, kHandshakeRejected, false},
        {"expired", "127.0.0.1", true, Stored::ThisCertificate, kHandshakeProbe, false, kHandshakeRejected,
         false},
        {"expired", "127.0.0.1", true, Stored::None, kHandshakeExchange, false, kHandshakeRejected, false},
        {"wronghost", "127.0.0.1", true, Stored::ThisCertificate, kHandshakeProbe, false, kHandshakeRejected,
         false},
        {"wildcard", "print.lumora.test", true, Stored::None, kHandshakeExchange, true, kHandshakeSystem,
         false},
        {"wildcard", "a.print.lumora.test", true, Stored::None, kHandshakeProbe, false, kHandshakeRejected,
         false},
        {"wildcard", "lumora.test", true, Stored::None, kHandshakeProbe, false, kHandshakeRejected, false},
    };
    for (const HandshakeCase& c : cases) {
        const std::string label = std::string(c.site) + " as " + c.host;
        // Stays empty for Stored::None, which the evaluator is given as "nothing stored".
        std::optional<StoredHostTrust> stored;
        if (c.stored == Stored::ThisCertificate) stored = StoredHostTrust{true, fingerprintOf(c.site)};
        if (c.stored == Stored::OtherCertificate) stored = StoredHostTrust{true, fingerprintOf("valid")};
        const ServerTrustEvaluator& evaluator = c.testCaAnchored ? *peer_->withTestCa : *peer_->systemOnly;

        // Filled from inside the callback and read after the probe. Capturing it by reference
        // works because the probe calls back only before it returns.
        ServerTrustDecision decision;
        auto result =
            lumora::test::probeOverTls(peer_->nginx->port(c.site), c.host, [&](X509_STORE_CTX* context) {
                // The chain has to be taken from the context here, since OpenSSL's context is good
                // only during the callback. The name judged is the row's host, although the
                // connection itself goes to loopback in each case.
                decision = evaluator.evaluate(platform::CertificateChain::fromStoreContext(context), c.host,
                                              stored, c.purpose, system_clock::now());
                return decision.accepted;
            });

        // Exactly one question per handshake; zero would mean the connection failed before the
        // certificate was judged.
        EXPECT_EQ(result.decisions, 1) << label;
        EXPECT_EQ(result.handshakeCompleted, c.completes) << label;
        EXPECT_EQ(decision.level, c.level) << label;
        EXPECT_EQ(decision.clearStoredTrust, c.clearStoredTrust) << label;
        // Holds for rejected certificates too, and shows that the port served the site the row
        // names.
        EXPECT_EQ(decision.certificateFingerprint, fingerprintOf(c.site)) << label;
        if (c.completes) {
            EXPECT_EQ(result.verifyResult, X509_V_OK) << label;
            EXPECT_NE(result.reply.find(NginxPeer::kVersionBody), std::string::npos)
                << label << ": " << result.reply;
        } else {
            // This error is set only when the callback says no, so it tells a refusal apart from a
            // handshake that broke for another reason. No request is sent after a refusal, hence
            // the empty reply.
            EXPECT_EQ(result.verifyResult, X509_V_ERR_APPLICATION_VERIFICATION) << label;
            EXPECT_TRUE(result.reply.empty()) << label;
        }
    }
}

TEST_F(TlsHandshakeTest, ExpiryDateIsTheServerCertificates) {
    ServerTrustDecision decision;
    // Kept outside the callback so that the chain can be compared after the handshake is over.
    platform::CertificateChain seen;
    auto result =
        lumora::test::probeOverTls(peer_->nginx->port("valid"), "127.0.0.1", [&](X509_STORE_CTX* context) {
            seen = platform::CertificateChain::fromStoreContext(context);
            decision = peer_->withTestCa->evaluate(seen, "127.0.0.1", std::nullopt, kHandshakeExchange,
                                                   system_clock::now());
            return decision.accepted;
        });
    ASSERT_TRUE(result.handshakeCompleted);
    // nginx sent the CA along; its later end date is not the one recorded.
    ASSERT_EQ(seen.size(), 2u);
    // Parsed from the certificate as it was issued, so the expected date does not come from the
    // chain being tested.
    auto server = platform::Certificate::fromDer(peer_->issued.at("valid").der);
    EXPECT_EQ(decision.certificateExpirationDate, server->notAfter());
    // Entry 1 of the chain is the authority. If both dates were equal, the check before this one
    // could not tell which certificate was read.
    EXPECT_NE(decision.certificateExpirationDate, seen[1].notAfter());
    EXPECT_EQ(decision.commonName, "localhost");
    EXPECT_EQ(decision.issuerOrganisation, "Lumora Test Authority");
}

TEST_F(TlsHandshakeTest, PeerStopsWithItsOwner) {
    lumora::test::TempDir folder("trust-nginx-stop");
    // Declared outside the block because the port is tried again after its server is gone.
    int port = 0;
    {
        NginxPeer plain(folder.path(), {{"plain", {}, {}}});
        port = plain.port("plain");
        // The callback would accept anything, so the failure can only come from the missing TLS
        // and not from a refusal.
        auto result = lumora::test::probeOverTls(port, "127.0.0.1", [](X509_STORE_CTX*) { return true; });
        EXPECT_FALSE(result.handshakeCompleted);  // plain HTTP speaks no TLS
    }
    // Nobody listens any more: the connection is refused, nothing hangs.
    auto result = lumora::test::probeOverTls(port, "127.0.0.1", [](X509_STORE_CTX*) { return true; });
    // The TCP connection already fails, so the probe returns its default result and the callback
    // is not asked.
    EXPECT_FALSE(result.handshakeCompleted);
    EXPECT_EQ(result.decisions, 0);
}

}  // namespace
