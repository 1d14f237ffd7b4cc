// The connection security of an enterprise printer's server, probed by its
// details screen against nginx on loopback (one server block per
// certificate case): the wait box, the badge per level, the details of the
// level, the rejected server that cannot be printed to, and a badge that
// tells the certificate presented now rather than the one trusted before.
#include <gtest/gtest.h>

#include "App/Kit/Widgets/CustomActivityView.h"
#include "App/Kit/Widgets/SmartPopup.h"
#include "App/Kit/Widgets/SmartPopupDefinition.h"
#include "Destinations/Security/SecurityDetailsViewController.h"
#include "Platform/Net/TlsTrustHook.h"
#include "Services/Connectivity/HostTrustRecords.h"
#include "tests/servicedetails/ServiceDetailsFixture.h"
#include "tests/trust/CertificateSites.h"

namespace lumora::test {
namespace {

using namespace std::chrono;
using platform::localizedString;

class ServiceDetailsSecurityPeerTest : public ServiceDetailsTest {
protected:
    static void SetUpTestSuite() {
        sites_ = new CertificateSites(
            "details-nginx",
            {
                {"valid",
                 {.commonName = "127.0.0.1", .dnsNames = {"localhost"}, .ipAddresses = {"127.0.0.1"}}},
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
                {"expired", expiredCertificateRequest()},
            });
    }
    static void TearDownTestSuite() {
        delete sites_;
        sites_ = nullptr;
    }
    void SetUp() override {
        ServiceDetailsTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(sites_->nginx) << sites_->startError;
        // The certificates' dates are the real ones.
        clock().advance(duration_cast<platform::Duration>(system_clock::now() - clock().wallNow()));
        platform::TlsTrustHook::removeAllTrustedCertificates();
    }
    void TearDown() override {
        SmartPopup::instance().reset();
        platform::TlsTrustHook::removeAllTrustedCertificates();
        ServiceDetailsTest::TearDown();
    }
    static std::string siteAddress(const std::string& site) {
        return "https://127.0.0.1:" + std::to_string(sites_->nginx->port(site));
    }
    // An enterprise server at that site with one printer.
    std::shared_ptr<Service> enterprisePrinterAt(const std::string& site) {
        auto directory = storeDirectory({.id = "office-" + site, .type = "ENTERPRISE"});
        directory->setDirectoryUrl(siteAddress(site) + "/gd");
        auto service = storeService(directory, {.name = "Office printer"});
        EXPECT_TRUE(mainContext()->save());
        return service;
    }
    // Pushed, and no turn of the main loop yet: the probe's answer has not
    // been heard.
    void showAtOnce(std::shared_ptr<ServiceDetailsViewController> screen) {
        details_ = std::move(screen);
        dashboard()->navigationController()->pushViewController(details_, false);
    }
    bool probed() {
        return until([&] { return details_ && !details_->isProbing(); }) && (step(0.5), true);
    }
    static std::shared_ptr<SmartPopupDefinition> popupOnDisplay() {
        const auto& popups = SmartPopup::instance().activePopups();
        return popups.empty() ? nullptr : popups.front();
    }

    static inline CertificateSites* sites_ = nullptr;
};

TEST_F(ServiceDetailsSecurityPeerTest, BadgeTellsTheLevelAndItsDetails) {
    ASSERT_TRUE(platform::TlsTrustHook::addTrustedCertificatesPem(sites_->ca.certificate().certificatePem));
    struct Case {
        const char* site;
        std::int64_t level;
        const char* image;
        const char* textKey;
    };
    const Case cases[] = {
        {"valid", 2, "icon_trust_small", "notification79"},
        {"selfsigned", 1, "icon_warning_small", "notification72"},
    };
    launchOn("phone568");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        auto service = enterprisePrinterAt(c.site);
        auto screen = std::make_shared<ServiceDetailsViewController>();
        screen->setPendingPrint({item("a.pdf")}, service, false);
        showAtOnce(screen);
        // The wait box is up while the probe runs, and no badge yet.
        EXPECT_TRUE(details_->isProbing());
        ASSERT_TRUE(details_->probeActivityView());
        EXPECT_FALSE(details_->securityBadgeImageView());
        ASSERT_TRUE(probed());
        EXPECT_FALSE(details_->probeActivityView()->isShowing());
        ASSERT_EQ(details_->securityLevel(), c.level);
        ASSERT_TRUE(details_->securityBadgeImageView());
        EXPECT_EQ(details_->securityBadgeImageView()->image().name(), c.image);
        EXPECT_EQ(details_->securityLabel()->text(), localizedString(c.textKey));
        EXPECT_FALSE(popupOnDisplay());
        // The info button explains the level; coming back neither probes
        // again nor loses the badge.
        ASSERT_EQ(platform::ScreenInput::tap(localizedString("Security details")),
                  platform::InputResult::Done);
        step(0.5);
        auto explained = std::dynamic_pointer_cast<SecurityDetailsViewController>(top());
        ASSERT_TRUE(explained) << topClass();
        EXPECT_EQ(explained->secLevel(), c.level);
        explained->back();
        step(0.5);
        EXPECT_EQ(top(), details_);
        EXPECT_FALSE(details_->isProbing());
        EXPECT_TRUE(details_->securityBadgeImageView());
        dashboard()->navigationController()->popViewControllerAnimated(false);
        step(0.5);
    }
}

TEST_F(ServiceDetailsSecurityPeerTest, RejectedServerShowsThePopupWhoseCancelLeaves) {
    auto service = enterprisePrinterAt("expired");
    openService(service, {item("a.pdf")});
    ASSERT_TRUE(probed());
    EXPECT_EQ(details_->securityLevel(), 4);
    EXPECT_EQ(details_->securityBadgeImageView()->image().name(), "icon_warning_small");
    ASSERT_TRUE(popupOnDisplay());
    EXPECT_EQ(popupOnDisplay()->title, localizedString("notification80"));
    ASSERT_EQ(platform::ScreenInput::tap(localizedString("Cancel")), platform::InputResult::Done);
    step(1.0);
    EXPECT_EQ(topClass(), "DashBoardViewController");
}

TEST_F(ServiceDetailsSecurityPeerTest, FailedProbeLeavesThroughTheConnectionErrorAndProbesAgainNextTime) {
    // Nobody listens there any more.
    auto service = enterprisePrinterAt("selfsigned");
    service->Directory()->setDirectoryUrl(std::string("https://127.0.0.1:1/gd"));
    ASSERT_TRUE(mainContext()->save());
    openService(service, {item("a.pdf")});
    ASSERT_TRUE(probed());
    EXPECT_FALSE(details_->securityLevel());
    ASSERT_TRUE(app().topAlert());
    EXPECT_EQ(app().topAlert()->title(), localizedString("Connection Error"));
    app().topAlert()->clickButtonAtIndex(0);
    step(0.5);
    EXPECT_EQ(topClass(), "DashBoardViewController");
    auto again = std::make_shared<ServiceDetailsViewController>();
    again->setPendingPrint({item("b.pdf")}, service, false);
    showAtOnce(again);
    EXPECT_TRUE(details_->isProbing());
    ASSERT_TRUE(probed());
}

TEST_F(ServiceDetailsSecurityPeerTest, AProbeLeftUnheardUnderACoveringScreenRunsAgainOnReturn) {
    ASSERT_TRUE(platform::TlsTrustHook::addTrustedCertificatesPem(sites_->ca.certificate().certificatePem));
    launchOn("phone480");
    auto service = enterprisePrinterAt("valid");
    auto screen = std::make_shared<ServiceDetailsViewController>();
    screen->setPendingPrint({item("a.pdf")}, service, false);
    showAtOnce(screen);
    ASSERT_TRUE(details_->isProbing());
    // A screen pushed over the details before the probe's answer is heard
    // (as a job notification's details are): nothing is left up over it.
    dashboard()->navigationController()->pushViewController(std::make_shared<platform::ViewController>(),
                                                            false);
    step(0.5);
    EXPECT_FALSE(details_->probeActivityView()->isShowing());
    EXPECT_FALSE(details_->securityLevel());
    // Back on the details, the probe runs again and its answer is heard.
    dashboard()->navigationController()->popViewControllerAnimated(false);
    step(0.5);
    EXPECT_EQ(top(), details_);
    ASSERT_TRUE(probed());
    EXPECT_EQ(details_->securityLevel(), 2);
    EXPECT_FALSE(details_->probeActivityView()->isShowing());
}

TEST_F(ServiceDetailsSecurityPeerTest, BadgeTellsTheCertificatePresentedNowNotTheOneTrustedBefore) {
    // The user trusted the first certificate of this host in the settings.
    storeTrustedCertificate("127.0.0.1", sites_->fingerprintOf("selfsigned"));
    auto service = enterprisePrinterAt("selfsigned");
    openService(service, {item("a.pdf")});
    ASSERT_TRUE(probed());
    EXPECT_EQ(details_->securityLevel(), 1);
    dashboard()->navigationController()->popViewControllerAnimated(false);
    step(0.5);

    // The server now shows another certificate: the next visit probes
    // again, warns, and the trust given to the first one is gone.
    service->Directory()->setDirectoryUrl(siteAddress("selfsigned2") + "/gd");
    ASSERT_TRUE(mainContext()->save());
    auto again = std::make_shared<ServiceDetailsViewController>();
    again->setPendingPrint({item("b.pdf")}, service, false);
    showAtOnce(again);
    EXPECT_TRUE(details_->isProbing());
    ASSERT_TRUE(probed());
    EXPECT_EQ(details_->securityBadgeImageView()->image().name(), "icon_warning_small");
    EXPECT_EQ(details_->securityLabel()->text(), localizedString("notification72"));
    const auto stored = HostTrustRecords::storedTrust("127.0.0.1", "https");
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->isTrusted);
}

}  // namespace
}  // namespace lumora::test
