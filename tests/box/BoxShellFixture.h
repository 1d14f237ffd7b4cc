#pragma once

#include <functional>

#include "App/Kit/Cloud/BoxManager.h"
#include "App/Kit/Cloud/CloudStorageHolders.h"
#include "App/SecureStore/KeychainAppService.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/TlsTrustHook.h"
#include "Simulator/BoxSimulator.h"
#include "tests/box/BoxTestSupport.h"
#include "tests/shell/ShellFixture.h"

namespace lumora::test {

using namespace lumora::sim;

// The shell against the Box simulator with its sample tree: the settings
// point Box there, its certificate is trusted for the test's length and the
// secure store starts without a Box token. The client's threads end before
// the shell and the service go.
class BoxShellTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        sim_.seedSample();
        ASSERT_TRUE(sim_.start());
        ASSERT_TRUE(platform::TlsTrustHook::addTrustedCertificatesPem(sim_.certificatePem()));
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.setString(CloudStorageSettings::kBoxClientId, sim_.options().clientId);
        defaults.setString(CloudStorageSettings::kBoxClientSecret, sim_.options().clientSecret);
        defaults.setString(CloudStorageSettings::kBoxBaseAddress, sim_.baseUrl());
        KeychainAppService::setBoxToken(std::nullopt);
    }
    void TearDown() override {
        sim_.releaseStalls();
        runUntil([] { return platform::BoxClient::runningCount() == 0; });
        ShellTest::TearDown();
        sim_.stop();
        platform::TlsTrustHook::removeAllTrustedCertificates();
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        for (const char* key : {CloudStorageSettings::kBoxClientId, CloudStorageSettings::kBoxClientSecret,
                                CloudStorageSettings::kBoxBaseAddress})
            defaults.removeObjectForKey(key);
    }
    // Turns the main loop until `done` holds.
    static bool runUntil(const std::function<bool()>& done) {
        return platform::RunLoop::main().runUntil(done, platform::seconds(120));
    }
    BoxManager& holder() const { return BoxManager::sharedManager(); }
    // The user allows the service's page; its redirect reaches the
    // application as an opened address, as the sheet hands it over.
    void signIn() {
        const auto before = notices_.count();
        const auto answer = sim_.answerSignIn(holder().session().authorizeURL(), true);
        ASSERT_TRUE(answer);
        holder().completeSignIn(*answer);
        ASSERT_TRUE(runUntil([&] { return notices_.count() > before; }));
        step(0.1);
        ASSERT_TRUE(holder().isActive());
    }

    BoxSimulator sim_;
    BoxNoticeRecorder notices_;
};

}  // namespace lumora::test
