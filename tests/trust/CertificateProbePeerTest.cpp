// Certificate decisions over libcurl and the certificate probe, against
// nginx on loopback (one server block per certificate case) and the cloud
// simulator in HTTPS mode.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>

#include "Platform/Net/CookieStore.h"
#include "Platform/Net/TlsTrustHook.h"
#include "Platform/Net/UrlConnection.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/Security/Certificate.h"
#include "Services/Connectivity/HttpConnection.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/HostSecurity.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Tasks/Security/CheckSSLTask.h"
#include "tests/net/NetTestSupport.h"
#include "tests/support/RecordingListener.h"
#include "tests/trust/CertificateSites.h"

namespace lumora {
namespace {

using namespace std::chrono;
using sim::CloudSimulator;
using test::RecordingEnvironment;

// These tests send requests to local HTTPS servers and compare the connection's level and error,
// the stored HostSecurity row, and what the listener and the environment heard. An exchange is one
// request through HttpConnection, which a bad certificate ends with an error; a probe runs a
// CheckSSLTask, which reports a row even for a certificate it rejects. Trust lives in shared
// state, the platform's anchors and the stored rows, so it is cleared before each test. The
// simulator tests build on the same fixture and add a server that can redirect and logs its
// requests.
constexpr int kRejected = HttpConnectionBase::kSecurityRejected;

// Hears the probe's answers (posted on the probe's thread).
class CertificatePeerTest : public ::testing::Test {
protected:
    // Runs once per suite. The simulator fixture inherits it, so that suite gets sites of its own.
    static void SetUpTestSuite() {
        // The expired certificate starts 48 hours back and lasts 24, so it ended a day ago. The
        // wronghost certificate names only other.example, while the tests ask for 127.0.0.1. The
        // two self-signed sites carry the same names, so only the certificates themselves tell
        // them apart.
        peer_ = new test::CertificateSites(
            "probe-nginx", {
                               {"valid",
                                {.commonName = "localhost",
                                 .dnsNames = {"localhost"},
                                 .ipAddresses = {"127.0.0.1"},
                                 .validFor = hours(24 * 5)}},
                               {"expired",
                                {.commonName = "127.0.0.1",
                                 .dnsNames = {"localhost"},
                                 .ipAddresses = {"127.0.0.1"},
                                 .validFrom = -hours(48),
                                 .validFor = hours(24)}},
                               {"wronghost", {.commonName = "other.example", .dnsNames = {"other.example"}}},
                               {"selfsigned",
                                {.commonName = "127.0.0.1",
                                 .dnsNames = {"localhost"},
                                 .ipAddresses = {"127.0.0.1"},
                                 .selfSigned = true}},
                               {"selfsigned2",
                                {.commonName = "127.0.0.1",
                                 .dnsNames = {"localhost"},
                                 .ipAddresses = {"127.0.0.1"},
                                 .selfSigned = true}},
                           });
    }
    static void TearDownTestSuite() {
        // The static pointer owns the sites, so they are deleted by hand, and it is set to null so
        // that no stale pointer is left for the next suite.
        delete peer_;
        peer_ = nullptr;
    }

    void SetUp() override {
        // Stops the test with the reason nginx did not start, before peer_->nginx is used for a
        // port.
        ASSERT_TRUE(peer_->nginx) << peer_->startError;
        platform::Runtime::setClock(std::make_shared<platform::SystemClock>());
        // Anchors, cookies and stored rows outlive a test. Left in place, the trust given in one
        // test would change the decisions in the next.
        platform::TlsTrustHook::removeAllTrustedCertificates();
        platform::CookieStore::shared().deleteAllCookies();
        forgetHosts();
        KVLumoraService::sharedKVLumoraService().addDelegate(listener_);
    }
    void TearDown() override {
        // The service is shared between tests, so this test's listener has to be taken off it
        // again.
        KVLumoraService::sharedKVLumoraService().deleteDelegate(listener_);
        platform::TlsTrustHook::removeAllTrustedCertificates();
    }

    // Every site is 127.0.0.1 over HTTPS to the store: one row for all.
    static void forgetHosts() {
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        for (auto& row : context->fetch<HostSecurity>(DataModelService::fetchHostSecurities())) {
            context->deleteObject(row);
        }
        ASSERT_TRUE(context->save());
    }
    // Reads through a new context on each call, so a test sees what was saved and not an object it
    // already holds. Null means no row for that scheme, which some tests use to show that nothing
    // was stored.
    static std::shared_ptr<HostSecurity> storedRow(const std::string& scheme = "https") {
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        auto rows = context->fetch<HostSecurity>(
            DataModelService::fetchSecurityWithHostAndScheme("127.0.0.1", scheme));
        return rows.empty() ? nullptr : rows.front();
    }
    // The trust is stored under the address, not under the site. Trusting one site therefore also
    // affects how the others are judged: they show a certificate other than the trusted one.
    static void trustCertificateOf(const std::string& site) {
        test::storeTrustedCertificate("127.0.0.1", peer_->fingerprintOf(site));
    }
    static std::string fingerprintOf(const std::string& site) { return peer_->fingerprintOf(site); }
    // The sites share one address, so the port alone selects the certificate the client meets.
    static std::string siteUrl(const std::string& site, const std::string& scheme = "https") {
        return scheme + "://127.0.0.1:" + std::to_string(peer_->nginx->port(site)) + "/version/";
    }
    // Makes the certificates issued by the test CA chain to a trusted root. The self-signed ones
    // gain nothing from it.
    static void anchorTestCa() {
        ASSERT_TRUE(
            platform::TlsTrustHook::addTrustedCertificatesPem(peer_->ca.certificate().certificatePem));
    }

    struct Outcome {
        std::optional<platform::Error> error;
        int level = -1;
        int status = 0;
    };
    // Each call uses a new connection, so no level or status carries over. Both are read after the
    // request returns, whether or not it failed, so a refused exchange still shows its level. The
    // default type is one whose certificates the application judges itself.
    Outcome exchange(const std::string& url, std::optional<std::string> type = "ENTERPRISE") {
        HttpConnection connection(env_);
        connection.setDirectoryType(std::move(type));
        connection.configWithURL(url);
        Outcome outcome;
        connection.executeRequestIsFirstTry(outcome.error, true);
        outcome.level = connection.connectionSecurity();
        outcome.status = connection.getStatusCode();
        return outcome;
    }

    // Runs a probe on this thread, as a queue's worker would.
    std::shared_ptr<TaskExecutor> probe(std::function<void(CheckSSLTask&)> configure) {
        // The task is configured between its creation and the start. The tests read the listener
        // as soon as this returns, so the probe has to be finished by then.
        auto executor = Task::taskExecutorForThisTask<CheckSSLTask>();
        configure(*executor->taskAs<CheckSSLTask>());
        executor->start();
        return executor;
    }

    static std::shared_ptr<LMDirectory> enterpriseDirectory(const std::string& address) {
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        auto directory = context->insertNew<LMDirectory>();
        directory->setDirectoryId("enterprise-probe");
        directory->setType("ENTERPRISE");
        directory->setDirectoryUrl(address);
        EXPECT_TRUE(context->save());
        return directory;
    }
    // A probe may change the address through another context, so the directory is looked up again
    // in a new one. The result is empty both when the directory is gone and when it has no
    // address.
    static std::optional<std::string> storedAddress(const std::shared_ptr<LMDirectory>& directory) {
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        auto mine = context->sameObject(directory);
        return mine ? mine->DirectoryUrl() : std::nullopt;
    }

    static inline test::CertificateSites* peer_ = nullptr;
    // The test framework makes a new fixture object for each test, so the environment and the
    // listener start without recordings, unlike the shared peer_.
    std::shared_ptr<RecordingEnvironment> env_ = std::make_shared<RecordingEnvironment>();
    std::shared_ptr<test::RecordingListener> listener_ = std::make_shared<test::RecordingListener>();
};

// The "Certificate changed." error used below has the same domain and code; only the description
// tells the two refusals apart.
const platform::Error kCertificateRejected{"Certificate Exception", -1205, "Certificate rejected."};

// libcurl must neither overrule the application's "yes" (a chain it would
// refuse itself) nor let a name through that the application refuses; a
// host the platform judges keeps libcurl's own checks.
TEST_F(CertificatePeerTest, LibcurlLeavesTheDecisionToTheApplicationOnlyWhereItShould) {
    // With the anchor the valid site has nothing against it, and the expired and wronghost sites
    // have only their one fault, so each refusal has a single cause.
    anchorTestCa();
    // Directories of type ENTERPRISE or of no type are judged by the application, and a refusal
    // ends at kRejected. For PPL the platform judges and the level stays 0 either way, so only the
    // error shows the outcome.
    const struct {
        const char* site;
        std::optional<std::string> type;
        bool accepted;
        int level;
        int platformCode;  // the platform's error code when it judged
    } cases[] = {
        {"valid", "ENTERPRISE", true, 2, 0},
        {"expired", "ENTERPRISE", false, kRejected, 0},
        {"wronghost", "ENTERPRISE", false, kRejected, 0},
        {"selfsigned", "ENTERPRISE", false, kRejected, 0},
        {"selfsigned", std::nullopt, false, kRejected, 0},
        {"valid", "PPL", true, 0, 0},
        {"wronghost", "PPL", false, 0, platform::UrlConnection::kErrorServerCertificateUntrusted},
        {"selfsigned", "PPL", false, 0, platform::UrlConnection::kErrorServerCertificateUntrusted},
        {"expired", "PPL", false, 0, platform::UrlConnection::kErrorServerCertificateUntrusted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.site) + " as " + c.type.value_or("no type"));
        const auto outcome = exchange(siteUrl(c.site), c.type);
        EXPECT_EQ(outcome.level, c.level);
        // A refusal with a platformCode is the platform's, and only its code is compared. With a
        // platformCode of 0 it is the application's, and the whole error has to match.
        if (c.accepted) {
            EXPECT_FALSE(outcome.error) << describeError(*outcome.error);
            EXPECT_EQ(outcome.status, 200);
        } else if (c.platformCode != 0) {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->code, c.platformCode);
        } else {
            EXPECT_EQ(outcome.error, kCertificateRejected);
        }
    }
    // Only the application's checks reach the per-host table.
    std::lock_guard lock(env_->mutex);
    // Four ENTERPRISE cases and the one without a type make five entries; the four PPL cases add
    // none. The entries follow the order of the table, so the first is the valid site and the
    // second the expired one.
    ASSERT_EQ(env_->security.size(), 5u);
    EXPECT_EQ(env_->security[0], std::make_pair(std::string("127.0.0.1"), 2));
    EXPECT_EQ(env_->security[1].second, kRejected);
}

TEST_F(CertificatePeerTest, TrustIsBoundToTheCertificateTheUserTrusted) {
    // Untrusted: refused for an exchange.
    EXPECT_EQ(exchange(siteUrl("selfsigned")).error, kCertificateRejected);

    trustCertificateOf("selfsigned");
    const auto trusted = exchange(siteUrl("selfsigned"));
    EXPECT_FALSE(trusted.error);
    // No anchor is set in this test, so the user's trust alone lets the exchange through, at level
    // 1 and not at the 2 of a certificate with a trusted chain.
    EXPECT_EQ(trusted.level, 1);
    EXPECT_EQ(trusted.status, 200);

    // The host shows another certificate: refused as changed, and the trust
    // is gone for the first one too until the user gives it again.
    EXPECT_EQ(exchange(siteUrl("selfsigned2")).error,
              (platform::Error{"Certificate Exception", -1205, "Certificate changed."}));
    // The refusal keeps the row and switches its trust off, so the row has to exist before its
    // flag is read.
    ASSERT_TRUE(storedRow());
    EXPECT_EQ(storedRow()->isTrusted(), false);
    EXPECT_EQ(exchange(siteUrl("selfsigned")).error, kCertificateRejected);

    // An expired certificate is refused even when trusted.
    forgetHosts();
    trustCertificateOf("expired");
    const auto expired = exchange(siteUrl("expired"));
    // The trusted fingerprint is this certificate's own, so the error is the plain rejection and
    // not "Certificate changed."
    EXPECT_EQ(expired.error, kCertificateRejected);
    EXPECT_EQ(expired.level, kRejected);
}

TEST_F(CertificatePeerTest, ProbeOfAnUntrustedServerCompletesAtLevelOneWithItsCertificate) {
    probe([](CheckSSLTask& task) { task.setServerUrl(siteUrl("selfsigned")); });
    ASSERT_EQ(listener_->probesCompleted().size(), 1u);
    // An exchange with this certificate is refused, but for a probe it is a result: the listener
    // gets a row and no error.
    EXPECT_EQ(listener_->probeErrors(), 0);
    const auto row = listener_->probesCompleted()[0];
    EXPECT_EQ(row->host(), "127.0.0.1");
    EXPECT_EQ(row->scheme(), "https");
    EXPECT_EQ(row->securityLevel(), 1);
    // Level 1 alone does not mean trust. The same level appears for a certificate the user
    // trusted, so this flag has to be read with it.
    EXPECT_EQ(row->isTrusted(), false);
    EXPECT_EQ(row->certificateFingerprint(), fingerprintOf("selfsigned"));
    // Saved: the store holds what was posted.
    ASSERT_TRUE(storedRow());
    EXPECT_EQ(storedRow()->securityLevel(), 1);
}

TEST_F(CertificatePeerTest, ProbeRecordsTheServersOwnExpiryAndRejections) {
    anchorTestCa();
    probe([](CheckSSLTask& task) { task.setServerUrl(siteUrl("valid")); });
    ASSERT_EQ(listener_->probesCompleted().size(), 1u);
    auto row = listener_->probesCompleted()[0];
    // Nobody stored a trust here: the chain to the anchored CA is enough for level 2 and for the
    // trusted flag.
    EXPECT_EQ(row->securityLevel(), 2);
    EXPECT_EQ(row->isTrusted(), true);
    // The expected end is parsed from the certificate as issued, so it does not depend on what the
    // probe recorded.
    const auto serverEnd = platform::Certificate::fromDer(peer_->issued.at("valid").der)->notAfter();
    ASSERT_TRUE(row->expirationDate());
    // Both times are cut to whole seconds, so a difference in the fraction does not count.
    EXPECT_EQ(floor<std::chrono::seconds>(*row->expirationDate()), floor<std::chrono::seconds>(*serverEnd));

    // A rejected certificate is a completed check at level 4, and the
    // change of level clears the trust.
    probe([](CheckSSLTask& task) { task.setServerUrl(siteUrl("expired")); });
    // The listener keeps the earlier answer, so the new row is the second one. Both sites share a
    // stored row, which the first probe left trusted at level 2.
    ASSERT_EQ(listener_->probesCompleted().size(), 2u);
    row = listener_->probesCompleted()[1];
    EXPECT_EQ(row->securityLevel(), kRejected);
    EXPECT_EQ(row->isTrusted(), false);
    EXPECT_EQ(listener_->probeErrors(), 0);
}

TEST_F(CertificatePeerTest, FailedSecureProbeTriesHttpOnceButLeavesTheAddressSecure) {
    // An HTTPS address on a port that speaks plain HTTP: the second probe
    // answers over HTTP and says so (the row's scheme), but the directory
    // keeps its secure address: the user has to agree to an unencrypted
    // connection before anything else goes there.
    const std::string secure = "https://127.0.0.1:" + std::to_string(peer_->nginx->port("plain"));
    auto directory = enterpriseDirectory(secure);
    probe([&](CheckSSLTask& task) {
        task.setDirectory(directory);
        task.setShouldSwitchScheme(true);
    });
    // The failed HTTPS attempt is not reported on its own; the listener hears only how the probe
    // ended.
    EXPECT_EQ(listener_->probeErrors(), 0);
    ASSERT_EQ(listener_->probesCompleted().size(), 1u);
    EXPECT_EQ(listener_->probesCompleted()[0]->scheme(), "http");
    EXPECT_EQ(listener_->probesCompleted()[0]->securityLevel(), 0);
    EXPECT_EQ(storedAddress(directory), secure);
    EXPECT_TRUE(storedRow("http"));
    // Rows are kept per scheme. The check that succeeded went over HTTP, so nothing may be stored
    // for HTTPS.
    EXPECT_FALSE(storedRow("https"));

    // Without switching, the failed secure probe is the end.
    forgetHosts();
    // The http row of the first part had to be removed, or the last check would find it. The
    // directory can be used again because its address is still the secure one.
    probe([&](CheckSSLTask& task) { task.setDirectory(directory); });
    EXPECT_EQ(listener_->probeErrors(), 1);
    EXPECT_FALSE(storedRow("http"));
}

TEST_F(CertificatePeerTest, UnreachableServerEndsInAnErrorAndLeavesTheStoreAlone) {
    for (bool switching : {false, true}) {
        probe([&](CheckSSLTask& task) {
            task.setServerUrl("http://127.0.0.1:1/version/");
            task.setShouldSwitchScheme(switching);
        });
    }
    // Two probes give two errors: with switching on, a probe that fails still reports only once.
    EXPECT_EQ(listener_->probeErrors(), 2);
    EXPECT_TRUE(listener_->probesCompleted().empty());
    EXPECT_FALSE(storedRow("http"));
    EXPECT_FALSE(storedRow("https"));
    // A probe is a first try: nothing reaches connectionError listeners.
    std::lock_guard lock(env_->mutex);
    EXPECT_TRUE(env_->errors.empty());
}

// The simulator shows a certificate of its own that is not trusted until a test anchors it or
// stores a trust for it. The base fixture is set up first and torn down last, so the simulator
// runs only while the cleared state and the listener are in place.
class CertificateProbeSimulatorTest : public CertificatePeerTest {
protected:
    void SetUp() override {
        CertificatePeerTest::SetUp();
        CloudSimulator::Options options;
        options.https = true;
        sim_ = std::make_unique<CloudSimulator>(options);
        ASSERT_TRUE(sim_->start());
    }
    void TearDown() override {
        sim_->stop();
        CertificatePeerTest::TearDown();
    }
    std::unique_ptr<CloudSimulator> sim_;
};

TEST_F(CertificateProbeSimulatorTest, PlainAddressMovesToHttpsAndTheProbeCarriesNothingOfTheUser) {
    // A cookie for the host, set over a connection that trusted the
    // simulator; the probe must not hand it to a host nobody trusts yet.
    ASSERT_TRUE(platform::TlsTrustHook::addTrustedCertificatesPem(sim_->certificatePem()));
    // As PPL this request is judged by the platform, which accepts the simulator only because its
    // certificate was just anchored.
    const auto cookie = exchange(sim_->baseUrl() + "/test/cookie/?name=session&value=secret&path=/", "PPL");
    ASSERT_FALSE(cookie.error) << cookie.error->domain << " " << cookie.error->code << " "
                               << cookie.error->description;
    // Taking the anchor away turns the simulator back into an untrusted host while the cookie
    // stays in the store. The probe thus has a cookie it could send.
    platform::TlsTrustHook::removeAllTrustedCertificates();
    sim_->clearLog();

    // The scheme is http but the port is the simulator's HTTPS port, so only the switched scheme
    // can get an answer there.
    const std::string plain = "http://127.0.0.1:" + std::to_string(sim_->port()) + "/gd";
    auto directory = enterpriseDirectory(plain);
    probe([&](CheckSSLTask& task) {
        task.setDirectory(directory);
        task.setShouldSwitchScheme(true);
    });

    ASSERT_EQ(listener_->probesCompleted().size(), 1u) << "errors " << listener_->probeErrors();
    EXPECT_EQ(listener_->probesCompleted()[0]->securityLevel(), 1);
    EXPECT_EQ(listener_->probesCompleted()[0]->scheme(), "https");
    // Only the scheme changes; port and path stay. A move to HTTPS is saved in the directory,
    // whereas the fallback to HTTP tested above leaves the address alone.
    EXPECT_EQ(storedAddress(directory), "https://127.0.0.1:" + std::to_string(sim_->port()) + "/gd");
    const auto log = sim_->requestsTo("/gd/version/");
    // The probe asks for /version/ below the directory's own path, and exactly one request
    // arrives. The header checks below therefore cover all that the simulator received there.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_FALSE(log[0].header("X-Lumora-UserTag"));
    EXPECT_FALSE(log[0].header("Cookie"));
}

TEST_F(CertificateProbeSimulatorTest, FacadeQueuesTheProbeOnTheInformationSyncQueue) {
    auto& facade = KVLumoraService::sharedKVLumoraService();
    facade.checkSSLSwitchingScheme(sim_->baseUrl() + "/version/", false);
    // The facade only queues the probe, so the test waits for the queue to empty before it reads
    // the answer.
    facade.informationSyncQueue().waitUntilAllOperationsAreFinished();
    ASSERT_EQ(listener_->probesCompleted().size(), 1u);
    EXPECT_EQ(listener_->probesCompleted()[0]->securityLevel(), 1);
    // The level is also available from the facade by host name, not just from the posted row.
    EXPECT_EQ(facade.connectionSecurityForHost("127.0.0.1"), 1);

    auto directory = enterpriseDirectory(sim_->baseUrl());
    facade.checkSSLForServiceSwitchingScheme(directory, nullptr, false);
    facade.informationSyncQueue().waitUntilAllOperationsAreFinished();
    ASSERT_EQ(listener_->probesCompleted().size(), 2u);
    // The first probe used the URL it was given, so this single request belongs to the directory's
    // probe.
    EXPECT_EQ(sim_->requestsTo("/gd/version/").size(), 1u);
}

TEST_F(CertificateProbeSimulatorTest, SecureExchangeNeverFollowsARedirectIntoTheClear) {
    CloudSimulator plain;
    ASSERT_TRUE(plain.start());
    const std::string target = plain.baseUrl() + "/version/";
    // The handler copies the target because the simulator keeps the route until TearDown, after
    // the test's own variables are gone.
    sim_->addRoute("*", "/moved/", [target](const sim::SimRequest&, sim::CloudState&) {
        sim::SimReply reply = sim::SimReply::raw(307, "");
        reply.headers.emplace_back("Location", target);
        return reply;
    });
    // With the simulator's certificate anchored, the first hop is accepted, so the failure
    // expected below comes from the redirect and not from the certificate.
    ASSERT_TRUE(platform::TlsTrustHook::addTrustedCertificatesPem(sim_->certificatePem()));
    // PPL leaves the certificate to the platform and no type leaves it to the application; the
    // redirect has to fail under both.
    for (const std::optional<std::string>& type :
         {std::optional<std::string>("PPL"), std::optional<std::string>()}) {
        HttpConnection connection(env_);
        connection.setDirectoryType(type);
        connection.configWithURL(sim_->baseUrl() + "/moved/");
        connection.addHttpHeadersFromDictionary({{"X-Lumora-UserTag", "TAG-SECRET"}});
        std::optional<platform::Error> error;
        connection.executeRequestIsFirstTry(error, true);
        EXPECT_TRUE(error) << type.value_or("no type");
    }
    // An error alone would not show that nothing leaked. The plain server must not have seen a
    // single request, and so no user tag either.
    EXPECT_TRUE(plain.requests().empty());
    plain.stop();
}

// After a redirect the certificate is judged for the host reached, with
// that host's trust, not the trust of the host first asked.
TEST_F(CertificateProbeSimulatorTest, RedirectedConnectionIsJudgedForTheHostItReaches) {
    // The target is the same simulator on the same port, under another name. The certificate is
    // the same at both hops, so only the trust stored for each host can make a difference.
    const std::string target = "https://localhost:" + std::to_string(sim_->port()) + "/version/";
    sim_->addRoute("*", "/moved/", [target](const sim::SimRequest&, sim::CloudState&) {
        sim::SimReply reply = sim::SimReply::raw(307, "");
        reply.headers.emplace_back("Location", target);
        return reply;
    });
    const std::string fingerprint =
        platform::Certificate::fromPem(sim_->certificatePem())->sha256Fingerprint();
    auto trust = [&](const std::string& host) { test::storeTrustedCertificate(host, fingerprint); };
    auto fetchMoved = [&] {
        HttpConnection connection(env_);
        connection.setDirectoryType("ENTERPRISE");
        connection.configWithURL(sim_->baseUrl() + "/moved/");
        std::optional<platform::Error> error;
        connection.executeRequestIsFirstTry(error, true);
        return error;
    };

    trust("127.0.0.1");
    EXPECT_EQ(fetchMoved(), kCertificateRejected);
    // The refusal comes before the request is sent, so the target never sees it.
    EXPECT_TRUE(sim_->requestsTo("/version/").empty());
    {
        // The lock is confined to this block, because the next fetch records into the same
        // environment and needs the mutex.
        std::lock_guard lock(env_->mutex);
        // One fetch leaves two entries, one for each host it connected to, in the order of the
        // hops.
        ASSERT_EQ(env_->security.size(), 2u);
        EXPECT_EQ(env_->security[0], std::make_pair(std::string("127.0.0.1"), 1));
        EXPECT_EQ(env_->security[1], std::make_pair(std::string("localhost"), kRejected));
    }

    trust("localhost");
    const auto moved = fetchMoved();
    EXPECT_FALSE(moved) << moved->description;
    // Only the second fetch got as far as the target, so the log holds one request after two
    // fetches.
    EXPECT_EQ(sim_->requestsTo("/version/").size(), 1u);
}

}  // namespace
}  // namespace lumora
