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

// The simulator with its sample tree started, its certificate trusted for
// the test's length, the settings pointing Box there and no Box token in the
// secure store: the shell launched next signs in to it.
inline void startBoxForTheShell(BoxSimulator& sim) {
    sim.seedSample();
    ASSERT_TRUE(sim.start());
    ASSERT_TRUE(platform::TlsTrustHook::addTrustedCertificatesPem(sim.certificatePem()));
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setString(CloudStorageSettings::kBoxClientId, sim.options().clientId);
    defaults.setString(CloudStorageSettings::kBoxClientSecret, sim.options().clientSecret);
    defaults.setString(CloudStorageSettings::kBoxBaseAddress, sim.baseUrl());
    KeychainAppService::setBoxToken(std::nullopt);
}

// Before the shell goes: the client's threads end.
inline void endBoxClients(BoxSimulator& sim) {
    sim.releaseStalls();
    platform::RunLoop::main().runUntil([] { return platform::BoxClient::runningCount() == 0; },
                                       platform::seconds(120));
}

// After the shell went: the simulator stops, its trust and settings go.
inline void stopBoxForTheShell(BoxSimulator& sim) {
    sim.stop();
    platform::TlsTrustHook::removeAllTrustedCertificates();
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    for (const char* key : {CloudStorageSettings::kBoxClientId, CloudStorageSettings::kBoxClientSecret,
                            CloudStorageSettings::kBoxBaseAddress})
        defaults.removeObjectForKey(key);
}

// The shell against the Box simulator (startBoxForTheShell). The client's
// threads end before the shell and the service go.
class BoxShellTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        startBoxForTheShell(sim_);
    }
    void TearDown() override {
        endBoxClients(sim_);
        ShellTest::TearDown();
        stopBoxForTheShell(sim_);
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
