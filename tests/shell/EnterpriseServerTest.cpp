// The enterprise server screen against the cloud-service simulator: the
// address the user types, the security probe, and what the user is asked
// before anything of theirs goes to a server the system cannot vouch for.
#include <gtest/gtest.h>

#include <algorithm>

#include "App/Kit/Screens/ServerTrustPrompt.h"
#include "Platform/Security/Certificate.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Window.h"
#include "tests/shell/SettingsFixture.h"

namespace lumora::test {
namespace {

using platform::InputResult;
using platform::ScreenInput;
using Screen = VerifyHostnameEnterpriseViewController;

class EnterpriseServerTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        launchShell();
        screen = showEnterpriseScreen();
    }
    std::shared_ptr<Screen> screen;
};

TEST(EnterpriseServerAddressTest, TypedAddressIsMadeUsable) {
    const struct {
        const char* typed;
        const char* address;
        bool usable;
    } cases[] = {
        {"  Print.Example.COM \n", "https://print.example.com", true},
        {"print .example. com", "https://print.example.com", true},
        {"http://print.example.com:8080", "http://print.example.com:8080", true},
        {"HTTPS://Print.Example.com/", "https://print.example.com/", true},
        {"httpx://print.example.com", "httpx://print.example.com", false},
        {"user:secret@print.example.com", "https://user:secret@print.example.com", false},
        {"https://", "https://", false},
        {"ftp://print.example.com", "https://ftp://print.example.com", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto address = Screen::normalisedAddress(c.typed);
        EXPECT_EQ(address, c.address);
        EXPECT_EQ(Screen::isUsableAddress(address), c.usable);
    }
}

TEST(EnterpriseServerAddressTest, CertificateIsShownAsAPersonReadsIt) {
    ProbedHost host;
    host.securityLevel = 1;
    host.host = "print.example.com";
    host.scheme = "https";
    host.fingerprint = std::string(62, 'a') + "0f";
    host.subject = "CN=print.example.com,O=Example";
    host.issuer = "CN=Example Root";
    host.expiry = std::chrono::system_clock::from_time_t(1798761600);  // 2027-01-01 00:00 UTC
    const auto text = ServerTrustPrompt::certificateMessage(host);
    EXPECT_NE(text.find("Subject: CN=print.example.com,O=Example"), std::string::npos) << text;
    EXPECT_NE(text.find("Issuer: CN=Example Root"), std::string::npos);
    EXPECT_NE(text.find("SHA-256:\nAA:AA:"), std::string::npos);
    // Eight whole pairs a line: the alert breaks the fingerprint only there.
    const auto lines = ServerTrustPrompt::fingerprintLines(host.fingerprint);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3);
    std::size_t start = 0;
    for (int line = 0; line < 4; ++line) {
        const auto end = std::min(lines.find('\n', start), lines.size());
        EXPECT_EQ(end - start, 8u * 3 - 1) << lines;
        start = end + 1;
    }
    EXPECT_NE(text.find(":AA:0F\n"), std::string::npos);
    EXPECT_NE(text.find("Expires: 2027-01-01 00:00 UTC"), std::string::npos);

    // Which levels ask what.
    const struct {
        int level;
        const char* scheme;
        const char* fingerprint;
        bool trusted;
        ServerTrustPrompt::Kind kind;
    } kinds[] = {
        {2, "https", "ab", false, ServerTrustPrompt::Kind::None},
        {1, "https", "ab", false, ServerTrustPrompt::Kind::Certificate},
        {1, "https", "ab", true, ServerTrustPrompt::Kind::None},   // the same certificate, trusted before
        {1, "https", "", true, ServerTrustPrompt::Kind::Refused},  // nothing to bind a trust to
        {0, "http", "", false, ServerTrustPrompt::Kind::Unencrypted},
        {0, "https", "", false, ServerTrustPrompt::Kind::Refused},
        {4, "https", "ab", true, ServerTrustPrompt::Kind::Refused},
    };
    for (const auto& k : kinds) {
        ProbedHost probed;
        probed.securityLevel = k.level;
        probed.scheme = k.scheme;
        probed.fingerprint = k.fingerprint;
        probed.trusted = k.trusted;
        EXPECT_EQ(ServerTrustPrompt::kindFor(probed), k.kind) << k.level << " " << k.scheme;
    }
}

TEST_F(EnterpriseServerTest, EmptyOrUnusableAddressStoresNothing) {
    verify("");
    EXPECT_TRUE(alertTitled("Information"));
    EXPECT_EQ(alert()->message(), platform::localizedString("hint38"));
    ASSERT_EQ(ScreenInput::chooseAlertButton("Dismiss"), InputResult::Done);

    verify("https://");
    EXPECT_FALSE(alert());
    EXPECT_NE(screenText().find(platform::localizedString("notification39")), std::string::npos);
    EXPECT_FALSE(ofType("ENTERPRISE"));
}

TEST_F(EnterpriseServerTest, PlainHttpServerIsUsedOnlyAfterTheUserAgrees) {
    verify(sim.baseUrl());
    ASSERT_TRUE(waitFor([] { return alertTitled(ServerTrustPrompt::unencryptedTitle()); })) << screenText();
    EXPECT_EQ(ofType("ENTERPRISE")->DirectoryUrl(), sim.baseUrl() + "/gd");
    ASSERT_EQ(ScreenInput::chooseAlertButton(ServerTrustPrompt::cancelButton()), InputResult::Done);
    settle();
    EXPECT_EQ(userTagRequests(sim), 0u);
    EXPECT_FALSE(storedSecurity("http")->isTrusted().value_or(false));

    verify("");  // the address is still typed
    ASSERT_TRUE(waitFor([] { return alertTitled(ServerTrustPrompt::unencryptedTitle()); }));
    ASSERT_EQ(ScreenInput::chooseAlertButton(ServerTrustPrompt::continueButton()), InputResult::Done);
    EXPECT_EQ(shell->activityIndicator()->message(), platform::localizedString("notification8"));
    ASSERT_TRUE(waitFor([&] { return userTagRequests(sim) == 1; }));
    EXPECT_TRUE(storedSecurity("http")->isTrusted().value_or(false));
}

TEST_F(EnterpriseServerTest, ServerSpeakingOnlyHttpIsReachedAfterTheWarningAndNothingElseGoesBefore) {
    // Typed without a scheme: https is tried first, the server speaks only http.
    sim.clearLog();
    verify(sim.hostAndPort());
    ASSERT_TRUE(waitFor([] { return alertTitled(ServerTrustPrompt::unencryptedTitle()); })) << screenText();
    EXPECT_NE(alert()->message().find("127.0.0.1"), std::string::npos);
    const std::string secure = "https://" + sim.hostAndPort() + "/gd";
    EXPECT_EQ(ofType("ENTERPRISE")->DirectoryUrl(), secure);
    EXPECT_EQ(storedSecurity("http")->securityLevel(), 0);

    // Refused: still only the probes went there, and the address stays secure.
    ASSERT_EQ(ScreenInput::chooseAlertButton(ServerTrustPrompt::cancelButton()), InputResult::Done);
    settle();
    EXPECT_EQ(ofType("ENTERPRISE")->DirectoryUrl(), secure);
    verify("");
    ASSERT_TRUE(waitFor([] { return alertTitled(ServerTrustPrompt::unencryptedTitle()); }));
    // Until the user says yes, what reached the server in the clear is the
    // probe's request for /version/, carrying nothing of the user's.
    const auto beforeYes = sim.requests();
    ASSERT_EQ(beforeYes.size(), 2u);
    for (const auto& request : beforeYes) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, "/gd/version/");
        EXPECT_FALSE(request.header("X-Lumora-UserTag"));
        EXPECT_FALSE(request.header("Cookie"));
        EXPECT_TRUE(request.body.empty());
    }

    // Yes: the directory moves to http and the server gives a user tag.
    ASSERT_EQ(ScreenInput::chooseAlertButton(ServerTrustPrompt::continueButton()), InputResult::Done);
    ASSERT_TRUE(waitFor([&] { return userTagRequests(sim) == 1; }));
    EXPECT_EQ(ofType("ENTERPRISE")->DirectoryUrl(), sim.baseUrl() + "/gd");
    EXPECT_TRUE(storedSecurity("http")->isTrusted().value_or(false));
    // The sign-up follows, for the account on that server.
    EXPECT_TRUE(waitFor([&] { return topClass() == "RequestActivationViewController"; })) << topClass();
}

TEST_F(EnterpriseServerTest, UntrustedCertificateIsShownAndTrustedOnlyWhenAccepted) {
    CloudSimulator::Options options;
    options.https = true;
    CloudSimulator secure(options);
    ASSERT_TRUE(secure.start());
    const auto certificate = platform::Certificate::fromPem(secure.certificatePem());
    ASSERT_TRUE(certificate);
    const std::string fingerprint = certificate->sha256Fingerprint();

    verify(secure.hostAndPort());  // no scheme: https is put in front
    ASSERT_TRUE(waitFor([] { return alertTitled(ServerTrustPrompt::certificateTitle()); })) << screenText();
    const std::string message = alert()->message();
    EXPECT_NE(message.find("Subject: CN=localhost"), std::string::npos) << message;
    EXPECT_NE(message.find("Issuer: CN=localhost"), std::string::npos);
    EXPECT_NE(message.find("SHA-256:\n" + ServerTrustPrompt::fingerprintLines(fingerprint)),
              std::string::npos);
    EXPECT_NE(message.find("Expires: " + ServerTrustPrompt::formatDate(*certificate->notAfter())),
              std::string::npos);
    EXPECT_FALSE(shell->activityIndicator()->isShowing());

    // Refused: nothing of the user's goes there and nothing is trusted.
    ASSERT_EQ(ScreenInput::chooseAlertButton(ServerTrustPrompt::cancelButton()), InputResult::Done);
    settle();
    EXPECT_EQ(userTagRequests(secure), 0u);
    EXPECT_FALSE(storedSecurity("https")->isTrusted().value_or(false));

    // Accepted: the trust is bound to the certificate shown.
    verify("");
    ASSERT_TRUE(waitFor([] { return alertTitled(ServerTrustPrompt::certificateTitle()); }));
    ASSERT_EQ(ScreenInput::chooseAlertButton(ServerTrustPrompt::trustButton()), InputResult::Done);
    ASSERT_TRUE(waitFor([&] { return userTagRequests(secure) == 1; }));
    const auto row = storedSecurity("https");
    EXPECT_TRUE(row->isTrusted().value_or(false));
    EXPECT_EQ(row->certificateFingerprint(), fingerprint);
    EXPECT_EQ(row->securityLevel(), 1);

    // The same certificate again: trusted already, nothing to ask.
    ASSERT_TRUE(waitFor([] { return !alert(); }));
    shell->activityIndicator()->close();
    shell->authNavControl()->popToViewController(screen, false);
    verify("");
    ASSERT_TRUE(waitFor([&] { return userTagRequests(secure) == 2; })) << screenText();
    EXPECT_NE(alertTitle(), ServerTrustPrompt::certificateTitle());
    settle();
    secure.stop();
}

// Whether a label anywhere in the window (a banner's too) shows the text.
bool windowShows(const std::string& text) {
    std::vector<std::shared_ptr<platform::View>> stack{
        platform::Application::sharedApplication().keyWindow()};
    while (!stack.empty()) {
        auto view = stack.back();
        stack.pop_back();
        if (auto label = std::dynamic_pointer_cast<platform::Label>(view); label && label->text() == text)
            return true;
        for (const auto& sub : view->subviews()) stack.push_back(sub);
    }
    return false;
}

TEST_F(SettingsTest, TrustedServerShowingAnotherCertificateIsRefusedWithTheReason) {
    CloudSimulator::Options options;
    options.https = true;
    CloudSimulator secure(options);
    ASSERT_TRUE(secure.start());
    launchShell();
    // An activated enterprise account on a server the user trusted, when it
    // showed the certificate whose fingerprint the row keeps.
    ASSERT_TRUE(lumora().createEnterpriseDirectory("https://" + secure.hostAndPort()));
    auto account = mainContext()->insertNew<UserAccount>();
    account->setEmail("ann@example.com");
    account->setUserTag("tag-enterprise");
    account->setIsActivated(true);
    account->setPinMigrated(true);
    ofType("ENTERPRISE")->setUserAccount(account);
    auto row = mainContext()->insertNew<HostSecurity>();
    row->setHost("127.0.0.1");
    row->setScheme("https");
    row->setSecurityLevel(1);
    row->setIsTrusted(true);
    row->setCertificateFingerprint(std::string(64, 'a'));
    ASSERT_TRUE(mainContext()->save());

    // The server now shows another certificate: refused, and said why.
    lumora().syncDirectories();
    ASSERT_TRUE(waitFor([] { return windowShows(platform::localizedString("notification90")); }))
        << screenText();
    EXPECT_FALSE(windowShows(platform::localizedString("notification13")));
    EXPECT_TRUE(secure.requestsTo("/gd/").empty());  // nothing of the user's went there
    EXPECT_FALSE(storedSecurity("https")->isTrusted().value_or(true));
    settle();
    secure.stop();
}

TEST_F(EnterpriseServerTest, CertificateTheSystemTrustsGoesOnWithoutAsking) {
    CloudSimulator::Options options;
    options.https = true;
    CloudSimulator secure(options);
    ASSERT_TRUE(secure.start());
    ASSERT_TRUE(platform::TlsTrustHook::addTrustedCertificatesPem(secure.certificatePem()));

    verify("https://" + secure.hostAndPort());
    ASSERT_TRUE(waitFor([&] { return userTagRequests(secure) == 1; })) << screenText();
    EXPECT_NE(alertTitle(), ServerTrustPrompt::certificateTitle());
    EXPECT_EQ(storedSecurity("https")->securityLevel(), 2);
    settle();
    secure.stop();
}

TEST_F(EnterpriseServerTest, UnreachableServerEndsWithTheActivationError) {
    CloudSimulator gone;
    ASSERT_TRUE(gone.start());
    const std::string address = "https://" + gone.hostAndPort();
    gone.stop();

    verify(address);
    ASSERT_TRUE(waitFor([] { return alertTitled(platform::localizedString("Activation Error")); }))
        << screenText();
    EXPECT_EQ(alert()->message(), platform::localizedString("notification71"));
    EXPECT_FALSE(shell->activityIndicator()->isShowing());
    EXPECT_FALSE(storedSecurity("https"));
}

TEST_F(EnterpriseServerTest, ProbeAnswerForAScreenNoLongerOnTopChangesNothing) {
    verify(sim.baseUrl());
    // The user moves on before the answer can reach the main thread.
    shell->authNavControl()->pushViewController(std::make_shared<platform::ViewController>(), false);
    settle();
    step(0.5);
    EXPECT_FALSE(screen->hostSec());
    EXPECT_NE(alertTitle(), ServerTrustPrompt::unencryptedTitle());
}

TEST_F(EnterpriseServerTest, CancelOnlyWithAServiceEnabledAndItSignsTheServerOut) {
    // Local printers are a service from the first start: there is a way out.
    EXPECT_FALSE(screen->cancelButtonView()->isHidden());

    // Without any service the user can only verify a server.
    shell->authNavControl()->popToRootViewControllerAnimated(false);
    mainContext()->deleteObject(ofType("WIFI"));
    ASSERT_TRUE(mainContext()->save());
    auto alone = showEnterpriseScreen();
    EXPECT_TRUE(alone->cancelButtonView()->isHidden());

    shell->authNavControl()->popToRootViewControllerAnimated(false);
    giveAccount("PPL", "ann@example.com", true);
    ASSERT_TRUE(lumora().createEnterpriseDirectory(sim.baseUrl()));
    screen = showEnterpriseScreen();
    EXPECT_FALSE(screen->cancelButtonView()->isHidden());
    ASSERT_EQ(ScreenInput::tap("Cancel"), InputResult::Done);
    step(0.6);
    EXPECT_FALSE(shell->authNavControl()->presentingViewController());
    settle();
    step(0.1);
    EXPECT_FALSE(DataAccessHelper::getDirectoryOfTypeOnContext(
        "ENTERPRISE", DataModelService::sharedDataModelService().newPrivateContext()));
}

}  // namespace
}  // namespace lumora::test
