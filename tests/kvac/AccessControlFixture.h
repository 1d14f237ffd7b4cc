// The shell on the process's facade with the access-control server of the
// simulator behind HTTPS, for the access-control screens.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "App/Kit/Screens/DirectoryTypes.h"
#include "App/Kit/Screens/ShellServices.h"
#include "App/SecureStore/KeychainAppService.h"
#include "Destinations/AccessControl/AccessControlWorker.h"
#include "Platform/Net/TlsTrustHook.h"
#include "Platform/UI/NavigationController.h"
#include "Simulator/CloudSimulator.h"
#include "tests/shell/SettingsFixture.h"

namespace lumora::test {

using namespace lumora::sim;

// Starts a simulated access-control server over HTTPS for each test, with one account it accepts,
// and takes it down again afterwards. Some helpers read or change the server's state, always under
// its mutex, because the running server uses the same state. Others look at the application side:
// the stored credentials, the popup on display and the top screen. A derived fixture runs this
// SetUp first, then adds trust, credentials and files as its flow needs, and launches the shell
// last.
inline constexpr const char* kAccessUser = "kvac-user";
inline constexpr const char* kAccessPassword = "kvac-password";

class AccessControlTest : public SettingsTest {
protected:
    static CloudSimulator::Options httpsOptions(int validDays = 30) {
        CloudSimulator::Options options;
        options.https = true;
        options.certificateValidDays = validDays;
        return options;
    }
    void SetUp() override {
        SettingsTest::SetUp();
        // Cleared here as well as in TearDown, so that a test starts signed out whatever was
        // stored before it.
        KeychainAppService::clearKVACCredentials();
        ASSERT_TRUE(access->start()) << access->startError();
        std::lock_guard lock(access->state().mutex);
        auto& server = access->state().accessControl;
        server.username = kAccessUser;
        server.password = kAccessPassword;
    }
    void TearDown() override {
        // Work still under way needs the server and the shell, so it gets up to 30 seconds to end
        // before either is taken down.
        pumpUntil([] { return accesscontrol::isIdle(); }, std::chrono::seconds(30));
        SmartPopup::instance().reset();
        SettingsTest::TearDown();
        access->stop();
        KeychainAppService::clearKVACCredentials();
    }
    // The system trusts the access-control server's certificate (level 2).
    void trustServerCertificate() {
        ASSERT_TRUE(platform::TlsTrustHook::addTrustedCertificatesPem(access->certificatePem()));
    }
    std::string accessAddress() const { return access->baseUrl(); }
    // Passing another password than the default, such as "wrong", makes the next fetch fail at the
    // server while the address and user name stay right.
    void storeCredentials(const std::string& password = kAccessPassword) {
        ASSERT_TRUE(KeychainAppService::saveKVACserverWithUsernameAndPassword(accessAddress(), kAccessUser,
                                                                              password));
    }
    // The count covers the whole test, so to see whether one step fetched, compare it with the
    // number taken before that step.
    std::size_t signInRequests() { return access->requestsTo("/dpr/dpr.asmx/GetFiles").size(); }
    // The copy is made while the lock is held, so the caller can read it freely while the server
    // goes on.
    std::vector<SimRelease> releases() {
        std::lock_guard lock(access->state().mutex);
        return access->state().accessControl.releases;
    }
    // Replaces the whole list rather than adding to it; a screen sees the change only with its
    // next fetch.
    void holdFiles(std::vector<SimHeldFile> files) {
        std::lock_guard lock(access->state().mutex);
        access->state().accessControl.heldFiles = std::move(files);
    }
    static bool idle() { return accesscontrol::isIdle(); }
    static std::shared_ptr<SmartPopupDefinition> popupOnDisplay() {
        const auto& popups = SmartPopup::instance().activePopups();
        return popups.empty() ? nullptr : popups.front();
    }
    static std::string topClassName() {
        auto top = platform::Application::sharedApplication().topViewController();
        return top ? top->className() : "";
    }
    // Taps the field with this placeholder and types the text.
    static void typeInto(const std::string& placeholderKey, const std::string& text) {
        ASSERT_EQ(platform::ScreenInput::tap(platform::localizedString(placeholderKey)),
                  platform::InputResult::Done)
            << platform::Application::sharedApplication().describeScreen();
        // An empty text only taps the field and types nothing.
        if (!text.empty()) {
            ASSERT_EQ(platform::ScreenInput::typeText(text), platform::InputResult::Done);
        }
    }

    // Built together with the fixture, but not started until SetUp.
    std::unique_ptr<CloudSimulator> access = std::make_unique<CloudSimulator>(httpsOptions());
};

}  // namespace lumora::test
