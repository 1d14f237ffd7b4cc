// Certificate probes through the facade, and the recorded connection
// security the settings and enterprise screens read and trust.
#include <gtest/gtest.h>

#include "tests/facadeaccounts/FacadeAccountsFixture.h"

namespace lumora::test {
namespace {

// Adds a second simulator that speaks HTTPS beside the plain one of the base class. Only the test
// that needs it starts it, while the plain one runs from SetUp on.
class FacadeSecurityTest : public FacadeAccountsTest {
protected:
    // The base TearDown must still be called: it resumes and settles the facade's queues, takes
    // the listener off the shared facade and stops the plain simulator.
    void TearDown() override {
        secureSim.stop();
        FacadeAccountsTest::TearDown();
    }
    int completed() { return static_cast<int>(listener->probesCompleted().size()); }
    int failed() { return listener->probeErrors(); }
    // Reads through a new context, so that the answer shows what was saved and not what the main
    // context holds in memory.
    static std::shared_ptr<HostSecurity> freshRow(const std::string& scheme) {
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        return DataAccessHelper::getSecurityForHostWithSchemeOnContext("127.0.0.1", scheme, context);
    }

    CloudSimulator secureSim{CloudSimulator::Options{.https = true}};
};

TEST_F(FacadeSecurityTest, ProbedServerIsRecordedAndAnsweredForItsAddressAndDirectory) {
    // SetUp has emptied the store, so neither lookup can find a row before the first probe.
    EXPECT_FALSE(facade().getConnectionSecurityForURL(sim.baseUrl()));
    auto enterprise = makeEnterprise();
    EXPECT_FALSE(facade().getConnectionSecurityForDirectory(enterprise));

    facade().checkSSLSwitchingScheme(sim.baseUrl() + "/version/", false);
    settle();
    EXPECT_EQ(completed(), 1);
    // The probe asked for /version/ and the lookup uses another path: the row belongs to the
    // server, so the path plays no part.
    auto row = facade().getConnectionSecurityForURL(sim.baseUrl() + "/any/path");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->host(), "127.0.0.1");
    EXPECT_EQ(row->scheme(), "http");
    auto byDirectory = facade().getConnectionSecurityForDirectory(enterprise);
    ASSERT_TRUE(byDirectory);
    // The enterprise directory was made from the same base address, so both lookups must lead to
    // one and the same row.
    EXPECT_EQ(byDirectory->objectId(), row->objectId());
    // The probe of a directory finds the same server.
    facade().checkSSLForServiceSwitchingScheme(enterprise, nullptr, false);
    settle();
    EXPECT_EQ(completed(), 2);
    EXPECT_FALSE(facade().getConnectionSecurityForURL("https://127.0.0.1/"));  // another scheme
}

TEST_F(FacadeSecurityTest, SelfSignedServerIsRecordedAndTrustedOnRequest) {
    ASSERT_TRUE(secureSim.start());
    facade().checkSSLSwitchingScheme(secureSim.baseUrl() + "/version/", false);
    settle();
    EXPECT_EQ(completed(), 1);
    // Schemes compare without regard to case.
    auto row =
        facade().getConnectionSecurityForURL("HTTPS://127.0.0.1:" + std::to_string(secureSim.port()) + "/");
    ASSERT_TRUE(row);
    // Asks only that the row is not marked as trusted: a probe that completes does not grant trust
    // by itself.
    EXPECT_NE(row->isTrusted(), true);
    facade().setTrustForHostSecurity(true, row);
    // Read back at once, with no save or settle in between, so setting the trust has to store it
    // before it returns.
    EXPECT_EQ(freshRow("https")->isTrusted(), true);
    facade().setTrustForHostSecurity(false, row);
    // Trust can be withdrawn again, and that is stored in the same way.
    EXPECT_EQ(freshRow("https")->isTrusted(), false);
}

TEST_F(FacadeSecurityTest, UnreachableServerOrNoAddressAnswersNothing) {
    // The address is taken while the simulator runs, then the server is stopped, so the probe goes
    // to a place where nothing answers.
    const auto address = sim.baseUrl();
    sim.stop();
    facade().checkSSLSwitchingScheme(address + "/version/", false);
    settle();
    EXPECT_EQ(failed(), 1);
    // A failed probe is reported to the listener but leaves no row behind.
    EXPECT_FALSE(facade().getConnectionSecurityForURL(address));
    // None of these texts names both a scheme and a host, so there is nothing to look up, and the
    // answer is null instead of an exception.
    for (const char* bad : {"", "not a url", "/relative/path"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(facade().getConnectionSecurityForURL(bad));
    }
    EXPECT_FALSE(facade().getConnectionSecurityForDirectory(nullptr));
    facade().setTrustForHostSecurity(true, nullptr);  // nothing to trust, nothing happens
}

}  // namespace
}  // namespace lumora::test
