#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "App/Dashboard/PluginFactory.h"
#include "App/Kit/AppAdditions.h"
#include "App/Kit/Cloud/CloudStorageHolders.h"
#include "App/Kit/Cloud/DropboxManager.h"
#include "App/Kit/Widgets/FileCell.h"
#include "App/SecureStore/KeychainAppService.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/TlsTrustHook.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ScreenInput.h"
#include "Simulator/DropboxSimulator.h"
#include "Sources/CloudStorage/Dropbox/DropboxAuthenticationView.h"
#include "Sources/CloudStorage/Dropbox/DropboxPluginViewController.h"
#include "Sources/Model/PrintableContent.h"
#include "tests/shell/ShellFixture.h"

namespace lumora::test {

using namespace lumora::sim;

struct DropboxHandOff {
    std::vector<std::shared_ptr<PrintableContent>> items;
    std::string source;
};

// The simulator with its sample tree started, its certificate trusted for
// the test's length, the settings pointing Dropbox there and no Dropbox
// token in the secure store: the shell launched next signs in to it.
inline void startDropboxForTheShell(DropboxSimulator& sim) {
    sim.seedSample();
    ASSERT_TRUE(sim.start());
    ASSERT_TRUE(platform::TlsTrustHook::addTrustedCertificatesPem(sim.certificatePem()));
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setString(CloudStorageSettings::kDropboxAppKey, sim.options().appKey);
    defaults.setString(CloudStorageSettings::kDropboxAppSecret, "lumorasimsecret");
    defaults.setString(CloudStorageSettings::kDropboxBaseAddress, sim.baseUrl());
    KeychainAppService::setDropboxToken(std::nullopt);
}

// After the shell went: the simulator stops, its trust and settings go.
inline void stopDropboxForTheShell(DropboxSimulator& sim) {
    sim.stop();
    platform::TlsTrustHook::removeAllTrustedCertificates();
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    for (const char* key : {CloudStorageSettings::kDropboxAppKey, CloudStorageSettings::kDropboxAppSecret,
                            CloudStorageSettings::kDropboxBaseAddress}) {
        defaults.removeObjectForKey(key);
    }
}

// The Dropbox source opened from the dashboard over the shell, against the
// Dropbox simulator with its sample tree. The system browser is played by
// the test: the page the application opened is answered on the simulator and
// its redirect handed back to the application.
class DropboxScreenTest : public ShellTest {
protected:
    static constexpr int kDropboxIndex = 5;

    void SetUp() override {
        ShellTest::SetUp();
        startDropboxForTheShell(sim_);
        if (HasFatalFailure()) return;
        AppAdditions::setPrintEntryWatcher(
            [this](const std::vector<std::shared_ptr<PrintableContent>>& items, const std::string& source) {
                handOffs_.push_back({items, source});
            });
    }
    void TearDown() override {
        AppAdditions::setPrintEntryWatcher({});
        ShellTest::TearDown();
        stopDropboxForTheShell(sim_);
    }

    void launchPastTerms(const std::string& profile = "phone480") {
        platform::UserDefaults::standardUserDefaults().setBool("privacyTermsAccept", true);
        useProfile(profile);
        launch();
    }
    void openSource() {
        ASSERT_EQ(platform::ScreenInput::tap(PluginFactory::text(kDropboxIndex)),
                  platform::InputResult::Done);
        step(1);
        ASSERT_TRUE(screen());
    }
    std::shared_ptr<DropboxPluginViewController> screen() const {
        for (const auto& s : shell->navControl()->viewControllers())
            if (auto found = std::dynamic_pointer_cast<DropboxPluginViewController>(s)) return found;
        return nullptr;
    }
    DropboxManager& holder() const { return *shell->dropboxManager(); }
    // The user answers the sign-in page in the browser and comes back.
    void answerSignIn(bool allow) {
        ASSERT_FALSE(opened().empty());
        const auto answer = sim_.answerSignIn(opened().back(), allow);
        ASSERT_TRUE(answer);
        app().handleOpenURL(*answer);
        app().setApplicationState(platform::ApplicationState::Background);
        app().setApplicationState(platform::ApplicationState::Active);
        step(0.5);
    }
    // Turns the main loop until `done` holds.
    static bool waitFor(const std::function<bool()>& done) {
        return platform::RunLoop::main().runUntil(done, platform::seconds(120));
    }
    bool waitForListing() {
        return waitFor([&] {
            auto s = screen();
            return s && !s->loadingView()->loading();
        });
    }
    std::vector<std::string> rowNames() const {
        std::vector<std::string> names;
        for (const auto& f : screen()->filesArray()) names.push_back(f.fileName);
        return names;
    }
    std::size_t rowOf(const std::string& name) const {
        const auto& rows = screen()->filesArray();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].fileName == name) return i;
        ADD_FAILURE() << "no row " << name;
        return 0;
    }
    void tapRow(const std::string& name) {
        auto s = screen();
        s->tableViewDidSelectRowAtIndexPath(*s->iTunesSharedTableView(), platform::IndexPath{0, rowOf(name)});
    }

    // The addresses the application opened elsewhere (the browser).
    static const std::vector<std::string>& opened() {
        return platform::Application::sharedApplication().openedUrls();
    }

    DropboxSimulator sim_;
    std::vector<DropboxHandOff> handOffs_;
};

}  // namespace lumora::test
