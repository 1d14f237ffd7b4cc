// The enterprise server screen against nginx on loopback, one server block
// per certificate case: what the user sees of each certificate, and that
// the trust the user gives belongs to the certificate shown.
#include <gtest/gtest.h>

#include "App/Kit/Screens/ServerTrustPrompt.h"
#include "tests/shell/SettingsFixture.h"
#include "tests/trust/CertificateSites.h"

namespace lumora::test {
namespace {

using namespace std::chrono;
using platform::InputResult;
using platform::ScreenInput;

class EnterpriseCertificatePeerTest : public SettingsTest {
protected:
    static void SetUpTestSuite() {
        sites_ = new CertificateSites("enterprise-nginx", {
                                                              {"selfsigned",
                                                               {.commonName = "127.0.0.1",
                                                                .dnsNames = {"localhost"},
                                                                .ipAddresses = {"127.0.0.1"},
                                                                .selfSigned = true}},
                                                              {"expired", expiredCertificateRequest()},
                                                              {"wronghost", otherHostCertificateRequest()},
                                                          });
    }
    static void TearDownTestSuite() {
        delete sites_;
        sites_ = nullptr;
    }
    void SetUp() override {
        SettingsTest::SetUp();
        ASSERT_TRUE(sites_->nginx) << sites_->startError;
        // The certificates' dates are the real ones: the test's clock shows
        // the real date, or nothing would look expired.
        clock().advance(std::chrono::duration_cast<platform::Duration>(std::chrono::system_clock::now() -
                                                                       clock().wallNow()));
        launchShell();
        screen = showEnterpriseScreen();
    }
    static std::string siteAddress(const std::string& site) {
        return "https://127.0.0.1:" + std::to_string(sites_->nginx->port(site));
    }
    void TearDown() override {
        SmartPopup::instance().reset();
        SettingsTest::TearDown();
    }
    static std::shared_ptr<SmartPopupDefinition> popupOnDisplay() {
        const auto& popups = SmartPopup::instance().activePopups();
        return popups.empty() ? nullptr : popups.front();
    }

    static inline CertificateSites* sites_ = nullptr;
    std::shared_ptr<VerifyHostnameEnterpriseViewController> screen;
};

TEST_F(EnterpriseCertificatePeerTest, RejectedCertificatesStopTheFlowWithoutAQuestion) {
    for (const char* site : {"expired", "wronghost"}) {
        SCOPED_TRACE(site);
        verify(siteAddress(site));
        ASSERT_TRUE(waitFor([&] { return popupOnDisplay() != nullptr; })) << screenText();
        EXPECT_EQ(popupOnDisplay()->title, platform::localizedString("notification80"));
        EXPECT_EQ(popupOnDisplay()->message, platform::localizedString("notification84"));
        EXPECT_NE(alertTitle(), ServerTrustPrompt::certificateTitle());
        EXPECT_FALSE(shell->activityIndicator()->isShowing());
        const auto row = storedSecurity("https");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->securityLevel(), 4);
        EXPECT_FALSE(row->isTrusted().value_or(false));
        // The directory keeps the address typed, to be corrected.
        EXPECT_EQ(ofType("ENTERPRISE")->DirectoryUrl(), siteAddress(site) + "/gd");
        SmartPopup::instance().dismiss(popupOnDisplay()->objectId);
        step(1.0);
        ASSERT_EQ(ScreenInput::tap(platform::localizedString("hint54")), InputResult::Done);
        while (!screen->hostnameTextView()->text().empty()) ScreenInput::deleteBackward();
    }
}

TEST_F(EnterpriseCertificatePeerTest, SelfSignedCertificateIsShownAndTheTrustBoundToIt) {
    verify(siteAddress("selfsigned"));
    ASSERT_TRUE(waitFor([] { return alertTitled(ServerTrustPrompt::certificateTitle()); })) << screenText();
    const std::string fingerprint = sites_->fingerprintOf("selfsigned");
    const std::string message = alert()->message();
    EXPECT_NE(message.find("Subject: CN=127.0.0.1"), std::string::npos) << message;
    EXPECT_NE(message.find("SHA-256:\n" + ServerTrustPrompt::fingerprintLines(fingerprint)),
              std::string::npos);

    ASSERT_EQ(ScreenInput::chooseAlertButton(ServerTrustPrompt::trustButton()), InputResult::Done);
    settle();
    const auto row = storedSecurity("https");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->securityLevel(), 1);
    EXPECT_TRUE(row->isTrusted().value_or(false));
    EXPECT_EQ(row->certificateFingerprint(), fingerprint);
    EXPECT_EQ(row->certificateSubject(), "CN=127.0.0.1,O=Lumora Test Servers");
}

}  // namespace
}  // namespace lumora::test
