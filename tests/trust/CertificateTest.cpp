/*
 * Issues certificates from a test CA and checks how they are decoded, put into chains and judged
 * against trust anchors. The DER bytes go through Certificate or CertificateChain, and the
 * TrustStore tests then hand the chain to evaluate() with a host and a point in time. A trust
 * store reads its extra anchors from files, so those tests write the CA to a temporary folder
 * before they build the store. Certificates get their validity relative to the moment of issue,
 * which lets expiry be tested without waiting or changing the clock.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>

#include "Platform/Security/Certificate.h"
#include "Platform/Security/CertificateChain.h"
#include "Platform/Security/TrustStore.h"
#include "Simulator/Peers/TestCertificates.h"
#include "tests/support/TempDir.h"

using namespace std::chrono;
using lumora::peers::CertificateRequest;
using lumora::peers::TestCertificateAuthority;
using platform::Certificate;
using platform::CertificateChain;
using platform::TrustStore;

namespace {

// Works out the digest with OpenSSL directly, so the fingerprint test does not compare the code
// under test with itself. SHA-256 gives 32 bytes, hence 64 lower-case hex digits without
// separators.
std::string sha256Hex(const platform::Data& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string out;
    // Room for two hex digits and the terminating NUL that snprintf writes; a shorter buffer would
    // cut off the second digit.
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        snprintf(two, sizeof two, "%02x", digest[i]);
        out += two;
    }
    return out;
}

TEST(CertificateTest, DetailsOfAServerCertificate) {
    TestCertificateAuthority ca("Details CA");
    // Taken before issuing, so the dates in the certificate can be measured against a moment that
    // is surely not later.
    const auto before = system_clock::now();
    auto issued = ca.issue({.commonName = "print.example.com",
                            .dnsNames = {"print.example.com", "*.print.example.com"},
                            .ipAddresses = {"127.0.0.1"},
                            .validFor = hours(24 * 10)});
    auto certificate = Certificate::fromDer(issued.der);
    ASSERT_TRUE(certificate);
    EXPECT_EQ(certificate->subjectCommonName(), "print.example.com");
    EXPECT_EQ(certificate->issuerOrganisation(), "Lumora Test Authority");
    EXPECT_EQ(certificate->dnsNames(),
              (std::vector<std::string>{"print.example.com", "*.print.example.com"}));
    // An IP address in a certificate is raw bytes, four for IPv4, and not the dotted text of the
    // request.
    EXPECT_EQ(certificate->ipAddresses(), (std::vector<platform::Data>{{127, 0, 0, 1}}));
    EXPECT_FALSE(certificate->isCertificateAuthority());
    EXPECT_EQ(certificate->der(), issued.der);

    // validFrom is one day back, so the end lies nine days ahead.
    auto end = certificate->notAfter();
    ASSERT_TRUE(end);
    // The tolerance of 5 seconds covers the time spent on issuing and the whole seconds in which
    // X.509 stores its dates.
    EXPECT_LE(abs(duration_cast<std::chrono::seconds>(*end - (before + hours(24 * 9))).count()), 5);
    EXPECT_LT(*certificate->notBefore(), before);

    EXPECT_EQ(certificate->sha256Fingerprint(), sha256Hex(issued.der));
    EXPECT_EQ(certificate->sha256Fingerprint().size(), 64u);

    // PEM is the same DER in base64, so both ways of decoding must end in the same fingerprint.
    auto fromPem = Certificate::fromPem(issued.certificatePem);
    ASSERT_TRUE(fromPem);
    EXPECT_EQ(fromPem->sha256Fingerprint(), certificate->sha256Fingerprint());
}

TEST(CertificateTest, MissingPartsAreNothing) {
    TestCertificateAuthority ca;
    auto certificate = Certificate::fromDer(ca.issue({.organisation = ""}).der);
    ASSERT_TRUE(certificate);
    // A missing name is an absent value and not an empty string, so callers have to test it before
    // use.
    EXPECT_FALSE(certificate->subjectCommonName());
    EXPECT_TRUE(certificate->dnsNames().empty());
    auto authority = Certificate::fromDer(ca.certificate().der);
    ASSERT_TRUE(authority);
    EXPECT_TRUE(authority->isCertificateAuthority());
}

TEST(CertificateTest, BadBytesDoNotDecode) {
    TestCertificateAuthority ca;
    platform::Data der = ca.issue({.commonName = "x"}).der;
    EXPECT_FALSE(Certificate::fromDer({}));
    // The outer DER header announces the full length, so half of the bytes cannot satisfy it.
    EXPECT_FALSE(Certificate::fromDer(platform::Data(der.begin(), der.begin() + der.size() / 2)));
    // A DER parser can stop at the end of the certificate and leave the extra byte unread. The
    // decoder therefore has to check that the input was used up.
    platform::Data trailing = der;
    trailing.push_back(0);
    EXPECT_FALSE(Certificate::fromDer(trailing));
    EXPECT_FALSE(Certificate::fromPem("no certificate here"));
}

TEST(CertificateChainTest, ServerCertificateComesFirstAndMustDecode) {
    TestCertificateAuthority ca;
    platform::Data server = ca.issue({.commonName = "server"}).der;

    // Three entries go in and two come out: the unreadable one in the middle is dropped, and the
    // CA moves up from index 2 to index 1.
    CertificateChain chain = CertificateChain::fromDer({server, {1, 2, 3}, ca.certificate().der});
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain.serverCertificate()->subjectCommonName(), "server");
    EXPECT_EQ(chain[1].subjectCommonName(), "Lumora Test CA");

    // Without a readable server certificate the CA must not take its place.
    EXPECT_TRUE(CertificateChain::fromDer({{1, 2, 3}, ca.certificate().der}).empty());
    // An empty chain answers with a null pointer, so callers must check it before they follow it.
    EXPECT_EQ(CertificateChain::fromDer({}).serverCertificate(), nullptr);
}

TEST(CertificateChainTest, FromStackAndStoreContextKeepPeerOrder) {
    TestCertificateAuthority ca;
    auto server = Certificate::fromDer(ca.issue({.commonName = "server"}).der);
    auto authority = Certificate::fromDer(ca.certificate().der);

    // sk_X509_push stores the bare pointer without raising the reference count, so `server` and
    // `authority` must outlive the stack.
    STACK_OF(X509)* sent = sk_X509_new_null();
    sk_X509_push(sent, server->native());
    sk_X509_push(sent, authority->native());
    CertificateChain fromStack = CertificateChain::fromStack(sent);
    ASSERT_EQ(fromStack.size(), 2u);
    EXPECT_EQ(fromStack[0].subjectCommonName(), "server");

    // As a verification callback sees a TLS peer: the certificate under
    // verification, and the peer's list that repeats it first.
    X509_STORE* store = X509_STORE_new();
    X509_STORE_CTX* context = X509_STORE_CTX_new();
    ASSERT_EQ(X509_STORE_CTX_init(context, store, server->native(), sent), 1);
    // The server certificate is in the context twice, as the one to verify and as first in the
    // list. Simply joining the two would give three entries, so the repeated one has to be left
    // out.
    CertificateChain fromContext = CertificateChain::fromStoreContext(context);
    ASSERT_EQ(fromContext.size(), 2u);
    EXPECT_EQ(fromContext[0].subjectCommonName(), "server");
    EXPECT_EQ(fromContext[1].subjectCommonName(), "Lumora Test CA");
    // The context only borrows the store and the list, so it goes first. sk_X509_free releases the
    // list alone; freeing its elements too would release certificates that are still owned above.
    X509_STORE_CTX_free(context);
    X509_STORE_free(store);
    sk_X509_free(sent);
}

struct EvaluationCase {
    const char* label;
    CertificateRequest request;
    const char* host;
    bool withTestCa;
    bool trusted;
};

TEST(TrustStoreTest, SystemEvaluation) {
    TestCertificateAuthority ca;
    lumora::test::TempDir folder("trust-store");
    TestCertificateAuthority::writeFiles(ca.certificate(), folder.path(), "ca");
    // The two stores differ only in the extra CA file, so a chain that passes in one and fails in
    // the other does so for want of that anchor.
    auto withCa =
        std::make_shared<TrustStore>(TrustStore::Options{.extraCaFiles = {folder.path() / "ca.crt"}});
    auto systemOnly = std::make_shared<TrustStore>(TrustStore::Options{});

    const EvaluationCase cases[] = {
        {"signed by the extra CA", {.commonName = "h", .dnsNames = {"print.test"}}, "print.test", true, true},
        {"no host asked", {.commonName = "h", .dnsNames = {"print.test"}}, "", true, true},
        {"not among the system anchors",
         {.commonName = "h", .dnsNames = {"print.test"}},
         "print.test",
         false,
         false},
        {"other host", {.commonName = "h", .dnsNames = {"print.test"}}, "other.test", true, false},
        {"IP SAN", {.commonName = "h", .ipAddresses = {"127.0.0.1"}}, "127.0.0.1", true, true},
        {"expired",
         {.commonName = "h", .dnsNames = {"print.test"}, .validFrom = -hours(48), .validFor = hours(24)},
         "print.test",
         true,
         false},
        {"self-signed",
         {.commonName = "h", .dnsNames = {"print.test"}, .selfSigned = true},
         "print.test",
         true,
         false},
    };
    for (const EvaluationCase& c : cases) {
        auto issued = ca.issue(c.request);
        // The CA certificate is sent along in every case. With `systemOnly` the chain must still
        // fail, because a CA does not become an anchor by being sent.
        CertificateChain chain = CertificateChain::fromDer({issued.der, ca.certificate().der});
        auto evaluation = (c.withTestCa ? withCa : systemOnly)->evaluate(chain, c.host, system_clock::now());
        EXPECT_EQ(evaluation.trusted, c.trusted) << c.label << ": " << evaluation.verifyErrorText;
        // The error code has to agree with the verdict, so a wrong host must also yield an error
        // and not just an untrusted result.
        EXPECT_EQ(evaluation.verifyError == 0, c.trusted) << c.label;
    }
    EXPECT_FALSE(withCa->evaluate(CertificateChain(), "print.test", system_clock::now()).trusted);
    // An unreadable CA file stops the construction; a store that silently lacked the anchor would
    // only show up later as refused hosts.
    EXPECT_THROW(TrustStore(TrustStore::Options{.extraCaFiles = {folder.path() / "missing.crt"}}),
                 std::runtime_error);
}

TEST(TrustStoreTest, EvaluationUsesTheGivenTime) {
    TestCertificateAuthority ca;
    lumora::test::TempDir folder("trust-time");
    TestCertificateAuthority::writeFiles(ca.certificate(), folder.path(), "ca");
    TrustStore store(
        TrustStore::Options{.useSystemAnchors = false, .extraCaFiles = {folder.path() / "ca.crt"}});
    // The validity starts one day back, so 48 hours leave about 24 ahead. The check at 72 hours
    // from now lies some 48 hours past the end.
    auto issued = ca.issue({.commonName = "h", .dnsNames = {"print.test"}, .validFor = hours(48)});
    // Only the server certificate is passed, so the issuer has to come from the store's CA file.
    CertificateChain chain = CertificateChain::fromDer({issued.der});
    EXPECT_TRUE(store.evaluate(chain, "print.test", system_clock::now()).trusted);
    EXPECT_FALSE(store.evaluate(chain, "print.test", system_clock::now() + hours(72)).trusted);
}

}  // namespace
