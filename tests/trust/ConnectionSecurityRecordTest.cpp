// What a certificate check leaves behind: the connection's verdict on a chain
// and the "HostSecurity" row the executor and the probe record from it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Platform/Net/Url.h"
#include "Platform/Security/Certificate.h"
#include "Services/Connectivity/HttpConnection.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/HostSecurity.h"
#include "Services/Tasks/Executor/TaskExecutor.h"
#include "Simulator/Peers/TestCertificates.h"

namespace lumora {
namespace {

using namespace std::chrono;
using peers::CertificateRequest;
using peers::TestCertificateAuthority;

// Swaps http and https in both directions. The scheme is recognised in any case and written back
// in lower case, and an address without a scheme comes back unchanged.
TEST(SwitchProtocolTest, ChangesOnlyTheScheme) {
    const struct {
        const char* address;
        const char* switched;
    } cases[] = {
        {"http://print.example/gd", "https://print.example/gd"},
        {"https://print.example/gd", "http://print.example/gd"},
        {"HTTPS://print.example/gd", "http://print.example/gd"},
        // A path or query naming a scheme is no scheme.
        {"http://print.example/http/https/version/?next=http://x",
         "https://print.example/http/https/version/?next=http://x"},
        {"https://https.example/https", "http://https.example/https"},
        {"print.example/gd", "print.example/gd"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TaskExecutor::SwitchProtocol(c.address), c.switched) << c.address;
    }
}

// The comparison ignores case, and one matching name in the list is enough. An empty list or an
// absent host never matches. The star has to be the entire first label, so "g*" does not cover
// "gd".
TEST(CheckHostTrustTest, NamesMatchWholeHostsOnly) {
    const struct {
        std::vector<std::string> names;
        std::optional<std::string> host;
        bool matches;
    } cases[] = {
        {{"print.example"}, "print.example", true},
        {{"PRINT.example"}, "print.EXAMPLE", true},
        {{"*.print.example"}, "gd.print.example", true},
        {{"other.example", "*.print.example"}, "gd.print.example", true},
        // A wildcard is one whole label, and a name is no substring.
        {{"*.print.example"}, "a.b.print.example", false},
        {{"*.print.example"}, "print.example", false},
        {{"*.print.example"}, "gd.print.example.attacker.test", false},
        {{"print.example"}, "myprint.example", false},
        {{"print.example"}, "print.example.attacker.test", false},
        {{"g*.print.example"}, "gd.print.example", false},
        {{}, "print.example", false},
        {{"print.example"}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HttpConnection::checkHostTrustForHost(c.names, c.host), c.matches)
            << c.host.value_or("(none)");
    }
}

// Plays both halves of a certificate check: checked() feeds a chain to a connection as the TLS
// layer would, and record() stores the connection's verdict as a row. A later checked() for the
// same host then meets what an earlier record() saved, which is how the tests build up a history
// for a host.
class ConnectionSecurityRecordTest : public ::testing::Test {
protected:
    // A connection to `host` whose certificate check has run on `chain`.
    std::shared_ptr<HttpConnection> checked(const std::string& address,
                                            const platform::CertificateChain& chain, bool systemTrusted,
                                            ServerTrustPurpose purpose = ServerTrustPurpose::Probe) {
        auto connection = std::make_shared<HttpConnection>();
        connection->setDirectoryType("ENTERPRISE");
        // The purpose has to be in place before the check below, since the same chain can pass for
        // a probe and fail for an exchange.
        connection->setServerTrustPurpose(purpose);
        connection->configWithURL(address);
        platform::ServerTrust trust;
        // The bare host comes from the parsed address, so scheme and path cannot get into the name
        // comparison.
        trust.host = platform::Url::parse(address)->host();
        // The order of the chain is kept, because the first entry counts as the server's
        // certificate.
        for (const auto& certificate : chain) trust.certificateChain.push_back(certificate.der());
        trust.systemTrusted = systemTrusted;
        // A refusal is turned into the rejected level here, which the tests read back as 4.
        if (!connection->shouldTrustProtectionSpace(trust)) {
            connection->setConnectionSecurity(HttpConnectionBase::kSecurityRejected);
        }
        return connection;
    }

    // Issues a new certificate on each call, so two calls for one host give chains with the same
    // name and issuer but different fingerprints. The default validity counts from one day back
    // and so ends nine days ahead.
    platform::CertificateChain chainFor(const std::string& host, hours validFor = hours(24 * 10)) {
        return platform::CertificateChain::fromDer(
            {ca_.issue({.commonName = host, .dnsNames = {host}, .validFor = validFor}).der,
             ca_.certificate().der});
    }

    // Records in a fresh private context and saves, like the probe.
    std::shared_ptr<HostSecurity> record(HttpConnectionBase& connection) {
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        auto row = TaskExecutor::saveConnectionSecurityUsingContext(connection, *context);
        // Without a successful save the row would stay in this private context, and the next check
        // or record, working through another one, could not find it.
        EXPECT_TRUE(context->save());
        contexts_.push_back(context);
        return row;
    }

    // The service is shared by the tests of a process and rows belong to a host, so each test
    // needs a name of its own. The counter runs on across tests: a first call with "user" gives
    // "user1.print.test", the next call ends in 2 whatever its name.
    static std::string uniqueHost(const std::string& name) {
        static int counter = 0;
        return name + std::to_string(++counter) + ".print.test";
    }

    TestCertificateAuthority ca_;
    // Keeps the contexts alive as long as the fixture, because tests go on reading rows that came
    // out of them after record() has returned.
    std::vector<std::shared_ptr<LMManagedObjectContext>> contexts_;
};

TEST_F(ConnectionSecurityRecordTest, SystemTrustedChainMakesATrustedRowWithTheServersOwnExpiry) {
    const auto host = uniqueHost("system");
    const auto chain = chainFor(host, hours(24 * 3));
    // The scheme is in capitals on purpose: the row must hold it as "https".
    auto connection = checked("HTTPS://" + host + "/gd/version/", chain, true);
    EXPECT_EQ(connection->connectionSecurity(), 2);
    auto row = record(*connection);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->host(), host);
    EXPECT_EQ(row->scheme(), "https");
    EXPECT_EQ(row->securityLevel(), 2);
    EXPECT_EQ(row->isTrusted(), true);
    EXPECT_EQ(row->certificateFingerprint(), chain.serverCertificate()->sha256Fingerprint());
    // The server's certificate ends in 3 days, its CA much later: the row
    // shows the server's own date.
    ASSERT_TRUE(row->expirationDate());
    // Whole seconds are compared, so a fraction of a second in the stored date makes no
    // difference.
    EXPECT_EQ(floor<std::chrono::seconds>(*row->expirationDate()),
              floor<std::chrono::seconds>(*chain.serverCertificate()->notAfter()));
    // Guards the comparison above: if both certificates ended at the same time, a row with the
    // CA's date would pass as well.
    EXPECT_NE(floor<std::chrono::seconds>(*row->expirationDate()),
              floor<std::chrono::seconds>(*chain[chain.size() - 1].notAfter()));
    EXPECT_TRUE(row->updatedDate());
    EXPECT_EQ(HttpConnection::CertificateGetExpiryDate(*chain.serverCertificate()),
              chain.serverCertificate()->notAfter());
    EXPECT_EQ(HttpConnection::CertificateGetCommonName(*chain.serverCertificate()), host);
}

// Follows one host through its history. A probe gets level 1, an exchange is refused with 4, the
// user's trust lifts it to 1, and a second certificate brings it back to 4. The system never
// trusts the chain here, so level 2 is out of reach throughout.
TEST_F(ConnectionSecurityRecordTest, UntrustedCertificateNeedsTheUsersTrustForThatVeryCertificate) {
    const auto host = uniqueHost("user");
    const auto address = "https://" + host + "/gd/version/";
    const auto first = chainFor(host);

    // The probe completes at level 1 and records an untrusted row.
    auto probe = checked(address, first, false);
    EXPECT_EQ(probe->connectionSecurity(), 1);
    auto row = record(*probe);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->securityLevel(), 1);
    EXPECT_EQ(row->isTrusted(), false);

    // An exchange is refused until the user trusts it.
    EXPECT_EQ(checked(address, first, false, ServerTrustPurpose::Exchange)->connectionSecurity(), 4);

    // The row was saved through a private context, so the main context is emptied first and does
    // not go on with objects it loaded earlier.
    DataModelService::sharedDataModelService().managedObjectContext()->reset();
    DataAccessHelper::setTrustForHostSecurity(true, row);
    EXPECT_EQ(checked(address, first, false, ServerTrustPurpose::Exchange)->connectionSecurity(), 1);

    // Another certificate for the same host is refused, and recording it
    // (here by a probe) withdraws the trust.
    const auto second = chainFor(host);
    // The second certificate has the same host name and the same CA, so only the fingerprint can
    // tell it from the trusted one.
    EXPECT_EQ(checked(address, second, false, ServerTrustPurpose::Exchange)->connectionSecurity(), 4);
    auto changed = record(*checked(address, second, false));
    EXPECT_EQ(changed->securityLevel(), 1);
    EXPECT_EQ(changed->isTrusted(), false);
    EXPECT_EQ(changed->certificateFingerprint(), second.serverCertificate()->sha256Fingerprint());
    // Even the first certificate is refused now. The row holds the second fingerprint without
    // trust, and the earlier consent does not come back with the old certificate.
    EXPECT_EQ(checked(address, first, false, ServerTrustPurpose::Exchange)->connectionSecurity(), 4);
}

// The same chain is recorded twice, so the fingerprint stays and only the level falls from 2 to 1.
// Trust that came from the system must not live on as if the user had given it.
TEST_F(ConnectionSecurityRecordTest, ALaterLevelChangeClearsTheTrust) {
    const auto host = uniqueHost("change");
    const auto chain = chainFor(host);
    auto row = record(*checked("https://" + host + "/", chain, true));
    ASSERT_EQ(row->isTrusted(), true);
    auto again = record(*checked("https://" + host + "/", chain, false));
    EXPECT_EQ(again->securityLevel(), 1);
    EXPECT_EQ(again->isTrusted(), false);
}

TEST_F(ConnectionSecurityRecordTest, SecureConnectionWithoutCheckKeepsTheStoredLevel) {
    const auto host = uniqueHost("resumed");
    auto row = record(*checked("https://" + host + "/", chainFor(host), true));
    ASSERT_EQ(row->securityLevel(), 2);

    // This connection is built without checked(), so no chain was examined and it has no verdict
    // of its own. The level can only come from the row saved before.
    HttpConnection resumed;
    resumed.configWithURL("https://" + host + "/gd/job/");
    auto kept = record(resumed);
    // Read after record(), because by then the connection itself has to carry the stored level
    // too, and not just the row.
    EXPECT_EQ(resumed.connectionSecurity(), 2);
    EXPECT_EQ(kept->securityLevel(), 2);
    EXPECT_EQ(kept->isTrusted(), true);
}

// There is no certificate to check, so level 0 follows from the scheme alone and the row has no
// expiry date. The trust is an explicit false and not an absent value.
TEST_F(ConnectionSecurityRecordTest, PlainHttpHasItsOwnRowAtLevelZero) {
    const auto host = uniqueHost("plain");
    HttpConnection plain;
    plain.configWithURL("http://" + host + "/gd/version/");
    auto row = record(plain);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->scheme(), "http");
    EXPECT_EQ(row->securityLevel(), 0);
    EXPECT_EQ(row->isTrusted(), false);
    EXPECT_FALSE(row->expirationDate());
}

// A row is found by host and scheme. The base class offers no address, and an HttpConnection
// before configWithURL() has none yet, so both calls return no row.
TEST_F(ConnectionSecurityRecordTest, OnlyAnHttpConnectionWithAnAddressIsRecorded) {
    auto context = DataModelService::sharedDataModelService().newPrivateContext();
    HttpConnectionBase base;
    EXPECT_FALSE(TaskExecutor::saveConnectionSecurityUsingContext(base, *context));
    HttpConnection noRequest;
    EXPECT_FALSE(TaskExecutor::saveConnectionSecurityUsingContext(noRequest, *context));
}

// The checks run with the default purpose, Probe, which otherwise lets an untrusted certificate
// through at level 1. Expiry and a wrong name must still give 4.
TEST_F(ConnectionSecurityRecordTest, ExpiredOrForeignCertificateIsRejectedWhateverTheTrust) {
    const auto host = uniqueHost("bad");
    const auto address = "https://" + host + "/";
    const struct {
        const char* name;
        platform::CertificateChain chain;
    } cases[] = {
        {"expired",
         platform::CertificateChain::fromDer(
             {ca_.issue(
                     {.commonName = host, .dnsNames = {host}, .validFrom = -hours(48), .validFor = hours(24)})
                  .der,
              ca_.certificate().der})},
        {"other host", chainFor("other.print.test")},
        // The host named only by the CA's certificate in the chain.
        {"CA names host", platform::CertificateChain::fromDer(
                              {ca_.issue({.commonName = "x.print.test", .dnsNames = {"x.print.test"}}).der,
                               TestCertificateAuthority(host).certificate().der})},
    };
    for (const auto& c : cases) {
        // Three chains with both system verdicts make six checks. A positive verdict must not
        // outweigh the connection's own look at dates and names.
        for (bool systemTrusted : {false, true}) {
            auto connection = checked(address, c.chain, systemTrusted);
            EXPECT_EQ(connection->connectionSecurity(), 4) << c.name << " system " << systemTrusted;
        }
    }
}

}  // namespace
}  // namespace lumora
