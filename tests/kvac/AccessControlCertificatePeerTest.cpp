// The access-control sign-in against nginx on loopback for the certificates
// the probe rejects (expired, another host's): the flow stops with the
// refusal, nothing is asked or stored, and no request reaches the server.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "App/Kit/Screens/ServerTrustPrompt.h"
#include "Destinations/AccessControl/KVACAuthorizationViewController.h"
#include "tests/kvac/AccessControlFixture.h"
#include "tests/trust/CertificateSites.h"

namespace lumora::test {
namespace {

using namespace std::chrono;
using platform::InputResult;
using platform::ScreenInput;

class AccessControlCertificatePeerTest : public AccessControlTest {
protected:
    static void SetUpTestSuite() {
        sites_ = new CertificateSites("kvac-nginx", {{"expired", expiredCertificateRequest()},
                                                     {"wronghost", otherHostCertificateRequest()}});
    }
    static void TearDownTestSuite() {
        delete sites_;
        sites_ = nullptr;
    }
    void SetUp() override {
        AccessControlTest::SetUp();
        ASSERT_TRUE(sites_->nginx) << sites_->startError;
        // The certificates' dates are the real ones: the test's clock shows
        // the real date, or nothing would look expired.
        clock().advance(duration_cast<platform::Duration>(system_clock::now() - clock().wallNow()));
        launchShell();
    }
    static std::string siteAddress(const std::string& site) {
        return "https://127.0.0.1:" + std::to_string(sites_->nginx->port(site));
    }
    static std::string accessLog() {
        std::ifstream in(sites_->folder.path() / "nginx" / "access.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static inline CertificateSites* sites_ = nullptr;
};

TEST_F(AccessControlCertificatePeerTest, RejectedCertificatesStopTheSignInBeforeThePassword) {
    ASSERT_TRUE(shell->activateDirectoryType(kAccessControlType, true));
    step(0.5);
    auto screen = std::dynamic_pointer_cast<KVACAuthorizationViewController>(
        platform::Application::sharedApplication().topViewController());
    ASSERT_TRUE(screen) << screenText();
    for (const char* site : {"expired", "wronghost"}) {
        SCOPED_TRACE(site);
        screen->server()->setText(siteAddress(site));
        screen->username()->setText(kAccessUser);
        screen->password()->setText(kAccessPassword);
        ASSERT_EQ(ScreenInput::tap("Done"), InputResult::Done) << screenText();
        ASSERT_TRUE(waitFor([] { return popupOnDisplay() != nullptr; })) << screenText();
        EXPECT_EQ(popupOnDisplay()->title, platform::localizedString("notification80"));
        EXPECT_EQ(popupOnDisplay()->message, platform::localizedString("notification84"));
        EXPECT_NE(alertTitle(), ServerTrustPrompt::certificateTitle());
        const auto row = storedSecurity("https");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->securityLevel(), 4);
        EXPECT_FALSE(row->isTrusted().value_or(false));
        EXPECT_FALSE(KeychainAppService::isKVACEnabled());
        // The screen stays, to correct the address.
        EXPECT_EQ(topClassName(), "KVACAuthorizationViewController");
        SmartPopup::instance().dismiss(popupOnDisplay()->objectId);
        step(1.0);
    }
    ASSERT_TRUE(waitFor([] { return idle(); }));
    EXPECT_EQ(accessLog().find("/dpr/"), std::string::npos) << accessLog();
}

}  // namespace
}  // namespace lumora::test
