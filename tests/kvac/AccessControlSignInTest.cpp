// The access-control sign-in through the screen layer against the
// simulator's access-control server over HTTPS: the address made an https
// one, the certificate's levels, and what is stored after each answer.
#include <gtest/gtest.h>

#include "App/Kit/Screens/ServerTrustPrompt.h"
#include "Destinations/AccessControl/KVACAuthorizationViewController.h"
#include "Platform/UI/Window.h"
#include "tests/kvac/AccessControlFixture.h"

namespace lumora::test {
namespace {

using platform::InputResult;
using platform::ScreenInput;

// Checks the pure address function without a server. Blanks go, inside as well as around; letters
// become small; a leading http scheme is replaced and a missing one added; a port and a path stay.
TEST(AccessControlAddressTest, TypedAddressesBecomeHttpsAddresses) {
    const struct {
        const char* typed;
        const char* expected;
    } cases[] = {
        {"  print.example.com \n", "https://print.example.com"},
        {"print server.local", "https://printserver.local"},
        {"PRINT.Example.COM", "https://print.example.com"},
        {"http://print.example.com", "https://print.example.com"},
        {"HTTP://Print.example.com:8443/dpr", "https://print.example.com:8443/dpr"},
        {"https://print.example.com", "https://print.example.com"},
        // A host whose name begins with the letters of the scheme keeps them.
        {"httpserver.local", "https://httpserver.local"},
        {"https-gateway.local", "https://https-gateway.local"},
        {"http://httpserver.local", "https://httpserver.local"},
    };
    for (const auto& c : cases) {
        // The typed text is added to the message, so a failing row can be found in the table.
        EXPECT_EQ(KVACAuthorizationViewController::normalisedAddress(c.typed), c.expected) << c.typed;
    }
}

// Starts with the shell running but neither a trusted certificate nor stored credentials, so each
// test decides how much trust the server has before it presses Done.
class AccessControlSignInTest : public AccessControlTest {
protected:
    void SetUp() override {
        AccessControlTest::SetUp();
        launchShell();
    }
    // The sign-in as the settings' switch and the service selection open it.
    std::shared_ptr<KVACAuthorizationViewController> openSignIn(bool showBack = true) {
        // Opens the flow through the shell, which presents it, so the screen is looked up at the
        // application's top. A failure is recorded here and null returned; the callers assert on
        // it.
        EXPECT_TRUE(shell->activateDirectoryType(kAccessControlType, showBack));
        step(0.5);
        auto screen = std::dynamic_pointer_cast<KVACAuthorizationViewController>(
            platform::Application::sharedApplication().topViewController());
        EXPECT_TRUE(screen) << screenText();
        return screen;
    }
    // Fills the three fields and presses Done, but does not wait for the answer. The ASSERT ends
    // this helper only, not the test that called it, so a test goes on to its own checks.
    void signIn(const std::string& address, const std::string& password = kAccessPassword) {
        typeInto("Server", address);
        typeInto("User", kAccessUser);
        typeInto("Password", password);
        ASSERT_EQ(ScreenInput::tap("Done"), InputResult::Done) << screenText();
    }
    // Turns the main loop until the probe and the sign-in are over.
    void finish() {
        settle();
        ASSERT_TRUE(waitFor([] { return idle(); }));
        step(0.5);
    }
    // The sign-in counts as stored when the keychain says the service is on; this is what a
    // refused attempt must leave unchanged.
    static bool stored() { return KeychainAppService::isKVACEnabled(); }
    static std::optional<std::string> storedPassword() {
        std::optional<std::string> server, user, password;
        KeychainAppService::getKVACserverWithUsernameAndPassword(server, user, password);
        return password;
    }
};

TEST_F(AccessControlSignInTest, TrustedServerSignsInAndStoresWhatWasTyped) {
    trustServerCertificate();
    auto screen = openSignIn();
    ASSERT_TRUE(screen);
    // Upper case, an inner space and blanks around the address.
    std::string typed = "  HTTP://127.0.0.1:" + std::to_string(access->port()) + " ";
    typed.insert(typed.find("127"), " ");
    signIn(typed);
    finish();
    // One request and no more: the check of the certificate beforehand does not count as a
    // sign-in.
    EXPECT_EQ(signInRequests(), 1u);
    ASSERT_TRUE(stored());
    std::optional<std::string> server, user, password;
    KeychainAppService::getKVACserverWithUsernameAndPassword(server, user, password);
    // The cleaned https address is stored, not the typed text, and the field is rewritten to
    // match, so the user sees what will be used from now on.
    EXPECT_EQ(server, accessAddress());
    EXPECT_EQ(user, kAccessUser);
    EXPECT_EQ(password, kAccessPassword);
    EXPECT_EQ(screen->server()->text(), accessAddress());
    // The reply (the held files' list) is kept; the flow closed.
    EXPECT_FALSE(screen->responseData().empty());
    EXPECT_FALSE(shell->navControl()->presentedViewController());
    const auto row = storedSecurity("https");
    ASSERT_TRUE(row);
    // Level 2 stands for a certificate the system trusts, which is why no question came up on the
    // way.
    EXPECT_EQ(row->securityLevel(), 2);
}

TEST_F(AccessControlSignInTest, UntrustedCertificateIsShownAndSignsInOnlyWhenTrusted) {
    auto screen = openSignIn();
    ASSERT_TRUE(screen);
    signIn(accessAddress());
    // Waits for the alert instead of calling finish(), because the flow cannot end until the
    // question is answered.
    ASSERT_TRUE(waitFor([] { return alertTitled(ServerTrustPrompt::certificateTitle()); })) << screenText();
    const auto row = storedSecurity("https");
    ASSERT_TRUE(row);
    // The row with the fingerprint exists before the user has decided. The alert must show that
    // same fingerprint, or the user would be agreeing to something other than what is stored.
    const std::string fingerprint = row->certificateFingerprint().value_or("");
    ASSERT_FALSE(fingerprint.empty());
    EXPECT_NE(alert()->message().find(ServerTrustPrompt::fingerprintLines(fingerprint)), std::string::npos);

    // Refused: no password left for the server.
    ASSERT_EQ(ScreenInput::chooseAlertButton(ServerTrustPrompt::cancelButton()), InputResult::Done);
    finish();
    // No request reached the sign-in, so the credentials stayed on the device while the
    // certificate was in doubt.
    EXPECT_EQ(signInRequests(), 0u);
    EXPECT_FALSE(stored());
    EXPECT_FALSE(storedSecurity("https")->isTrusted().value_or(false));

    // The fields are still filled, so Done alone tries again. The refusal is not held against the
    // server: the question comes up a second time and can be answered differently.
    ASSERT_EQ(ScreenInput::tap("Done"), InputResult::Done);
    ASSERT_TRUE(waitFor([] { return alertTitled(ServerTrustPrompt::certificateTitle()); })) << screenText();
    ASSERT_EQ(ScreenInput::chooseAlertButton(ServerTrustPrompt::trustButton()), InputResult::Done);
    finish();
    EXPECT_EQ(signInRequests(), 1u);
    EXPECT_TRUE(stored());
    const auto trusted = storedSecurity("https");
    EXPECT_TRUE(trusted->isTrusted().value_or(false));
    // Trusting marks the row but keeps its fingerprint, so the trust applies to the certificate
    // that was shown.
    EXPECT_EQ(trusted->certificateFingerprint(), fingerprint);
}

TEST_F(AccessControlSignInTest, RefusedSignInsStoreNothing) {
    trustServerCertificate();
    auto screen = openSignIn();
    ASSERT_TRUE(screen);
    // The first case lets the server itself turn down a wrong password. The others send the right
    // password and script the status, so the refusal comes from the status alone.
    const struct {
        const char* name;
        std::optional<int> status;  // a scripted status without a body, else a wrong password
    } cases[] = {{"wrong password", std::nullopt}, {"401", 401}, {"404", 404}, {"500", 500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.status) {
            auto fault = SimFault::status(*c.status);
            // An empty body makes sure the screen does not depend on an error page to recognise
            // the failure.
            fault.body = "";
            access->scriptFault("/dpr/dpr.asmx/GetFiles", fault);
        }
        // All three fields are filled again for each case, so a round does not depend on what the
        // refusal before it left in them.
        screen->server()->setText(accessAddress());
        screen->username()->setText(kAccessUser);
        screen->password()->setText(c.status ? kAccessPassword : "wrong");
        ASSERT_EQ(ScreenInput::tap("Done"), InputResult::Done);
        finish();
        EXPECT_TRUE(alertTitled(platform::localizedString("Activation Error"))) << screenText();
        // The user reads the same message whatever the cause, a wrong password as much as a 404 or
        // a 500.
        EXPECT_EQ(alert()->message(), platform::localizedString("hint134"));
        EXPECT_FALSE(stored());
        // The alert must be closed before the next round, or its tap on Done would not reach the
        // screen.
        ASSERT_EQ(ScreenInput::chooseAlertButton(0), InputResult::Done);
        step(0.3);
    }
}

// The status decides, not the list in the reply: a bare 200 stores the credentials and merely
// leaves the kept reply empty.
TEST_F(AccessControlSignInTest, SuccessWithoutABodyStillSignsIn) {
    trustServerCertificate();
    auto fault = SimFault::status(200);
    fault.body = "";
    access->scriptFault("/dpr/dpr.asmx/GetFiles", fault);
    auto screen = openSignIn();
    ASSERT_TRUE(screen);
    signIn(accessAddress());
    finish();
    EXPECT_TRUE(stored());
    EXPECT_TRUE(screen->responseData().empty());
}

TEST_F(AccessControlSignInTest, EmptyOrUnusableAddressesStopBeforeTheProbe) {
    auto screen = openSignIn();
    ASSERT_TRUE(screen);
    // Nothing has been typed yet, so Done is stopped at once by the notice about missing entries,
    // without a probe or a sign-in.
    ASSERT_EQ(ScreenInput::tap("Done"), InputResult::Done);
    EXPECT_TRUE(alertTitled(platform::localizedString("Information")));
    EXPECT_EQ(alert()->message(), platform::localizedString("hint38"));
    ASSERT_EQ(ScreenInput::chooseAlertButton(0), InputResult::Done);
    // A scheme without a host is not empty, so it passes the first check and has to be stopped as
    // an unusable address.
    typeInto("Server", "https://");
    ASSERT_EQ(ScreenInput::tap("Done"), InputResult::Done);
    finish();
    EXPECT_NE(screenText().find(platform::localizedString("notification39")), std::string::npos)
        << screenText();
    // No security row for the host means that neither attempt got as far as looking at a
    // certificate.
    EXPECT_EQ(storedSecurity("https"), nullptr);
}

TEST_F(AccessControlSignInTest, PasswordIsSecureAndNeverDescribed) {
    auto screen = openSignIn();
    ASSERT_TRUE(screen);
    typeInto("Password", "top-secret-1");
    EXPECT_TRUE(screen->password()->isSecureTextEntry());
    // The description of the screen is what failing tests print, so the password must not be in
    // it. The "(secure)" mark shows that the field was described at all and not just left out.
    EXPECT_EQ(screenText().find("top-secret-1"), std::string::npos);
    EXPECT_NE(screenText().find("(secure)"), std::string::npos);
}

// On the first setup there is no service to go back to: Cancel shows only
// once a service is on, and then closes the flow.
TEST_F(AccessControlSignInTest, CancelShowsOnlyWhenAServiceIsAlreadyOn) {
    // The built-in Wi-Fi directory is searchable from the start: a first
    // setup here is one with it switched off too.
    auto wifi = ofType("WIFI");
    ASSERT_TRUE(wifi && wifi->UserAccount());
    wifi->UserAccount()->setIsActivated(false);
    ASSERT_TRUE(mainContext()->save());
    // Confirms the starting point: with the Wi-Fi directory off, no service is searchable, which
    // is what the first round takes as a first setup.
    ASSERT_TRUE(lumora().GetDirectoriesForSearch().empty());
    // The order matters: the credentials stored in the second round stay, so the round without a
    // service has to come first.
    for (const bool serviceOn : {false, true}) {
        SCOPED_TRACE(serviceOn ? "a service on" : "first setup");
        if (serviceOn) storeCredentials();
        auto screen = openSignIn(false);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(screen->cancelButton());
        EXPECT_EQ(screen->cancelButton()->isHidden(), !serviceOn);
        // A hidden button cannot be tapped, so the result of the tap must agree with isHidden():
        // Done with a service on, something else without one.
        EXPECT_EQ(ScreenInput::tap(platform::localizedString("Cancel")) == InputResult::Done, serviceOn)
            << screenText();
        step(0.5);
        EXPECT_EQ(topClassName() == "KVACAuthorizationViewController", !serviceOn) << screenText();
        // In the first round Cancel could not close the flow, so the shell does, and the second
        // round opens a fresh sign-in.
        if (!serviceOn) shell->hideAuthenticationFlow();
        step(0.5);
    }
}

// Each parameter pairs a phone profile with the distance the fields are expected to move while the
// keyboard shows.
class AccessControlKeyboardTest : public AccessControlSignInTest,
                                  public ::testing::WithParamInterface<std::pair<const char*, double>> {
protected:
    void SetUp() override {
        // Calls the base fixture directly and skips the parent's SetUp, which would launch the
        // shell with its default profile before this one could be chosen.
        AccessControlTest::SetUp();
        launchShell(GetParam().first);
    }
};

// The fields stand 110 points higher while the keyboard shows on the short
// phone, through every layout pass the screen goes through meanwhile (the
// navigation sets the screen's view where it belongs at each one), and
// come back when it goes.
TEST_P(AccessControlKeyboardTest, ReturnMovesThroughTheFieldsAndShortPhonesShift) {
    auto screen = openSignIn();
    ASSERT_TRUE(screen);
    // Positions are taken before the keyboard appears; every later check is relative to them.
    const auto frame0 = screen->view()->frame();
    const std::vector<std::shared_ptr<platform::TextField>> fields{screen->server(), screen->username(),
                                                                   screen->password()};
    std::vector<double> tops0;
    for (const auto& field : fields) tops0.push_back(field->frame().minY());
    // Forces a complete layout from the navigation downwards before measuring, so a shift that the
    // next layout pass would undo does not count.
    const auto fieldsAt = [&](double shift) {
        // What a person sees: after the screens are laid out again.
        if (auto nav = screen->navigationController()) nav->view()->setNeedsLayout();
        screen->view()->setNeedsLayout();
        app().keyWindow()->layoutIfNeeded();
        screen->layoutViewIfNeeded();
        // The screen's own frame must not move; the shift has to show in the fields. Moving the
        // whole view would be undone when the navigation sets its frame again.
        EXPECT_EQ(screen->view()->frame(), frame0);
        for (std::size_t i = 0; i < fields.size(); ++i)
            EXPECT_DOUBLE_EQ(fields[i]->frame().minY(), tops0[i] + shift) << i;
    };
    typeInto("Server", "a");
    step(0.5);
    // On the short phone a field whose top was at 200 must now be at 90; on the taller one it
    // stays at 200.
    fieldsAt(GetParam().second);
    ASSERT_EQ(ScreenInput::pressReturn(), InputResult::Done);
    EXPECT_TRUE(screen->username()->isFirstResponder());
    ASSERT_EQ(ScreenInput::pressReturn(), InputResult::Done);
    EXPECT_TRUE(screen->password()->isFirstResponder());
    step(0.5);
    // Checked again after the focus has moved to the last field: the shift must be kept from field
    // to field and not added up to 220.
    fieldsAt(GetParam().second);
    // Return in the last field gives up the focus instead of moving on. The keyboard goes with it,
    // and the fields return to where they started.
    ASSERT_EQ(ScreenInput::pressReturn(), InputResult::Done);
    EXPECT_FALSE(screen->password()->isFirstResponder());
    step(0.5);
    fieldsAt(0);
}

// Two profiles on either side of the rule: the 480 point phone needs the room, the 568 point phone
// does not, so its fields must stay still throughout.
INSTANTIATE_TEST_SUITE_P(Profiles, AccessControlKeyboardTest,
                         ::testing::Values(std::make_pair("phone480", -110.0),
                                           std::make_pair("phone568", 0.0)));

}  // namespace
}  // namespace lumora::test
