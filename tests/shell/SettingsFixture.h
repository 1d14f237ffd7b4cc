// The shell on the process's facade with a cloud-service simulator behind
// the public directory, an empty store and the terms accepted, for the
// enterprise server and settings screens.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "App/Activation/VerifyHostnameEnterpriseViewController.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "App/Kit/Widgets/SmartPopup.h"
#include "App/SecureStore/KeychainAppService.h"
#include "App/Settings/MoreViewController.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Net/TlsTrustHook.h"
#include "Platform/Store/FetchRequest.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/ScreenInput.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/HostSecurity.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/ServiceDataModel.h"
#include "Services/DataModel/UserAccount.h"
#include "Simulator/CloudSimulator.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/RealTimeTicker.h"

namespace lumora::test {

using namespace lumora::sim;

class SettingsTest : public ShellTest {
protected:
    using ContextPtr = std::shared_ptr<LMManagedObjectContext>;

    void SetUp() override {
        ShellTest::SetUp();
        platform::Reachability::resetSimulation();
        platform::TlsTrustHook::removeAllTrustedCertificates();
        platform::UserDefaults::standardUserDefaults().setBool("privacyTermsAccept", true);
        platform::UserDefaults::standardUserDefaults().removeObjectForKey("jobConfirmation");
        ASSERT_TRUE(sim.start());
        wipeStore();
        KVLumoraService::createBuiltInDirectories(mainContext());
        ofType("PPL")->setDirectoryUrl(sim.baseUrl() + "/ppl");
        ASSERT_TRUE(mainContext()->save());
    }
    void TearDown() override {
        settle();
        ShellTest::TearDown();
        sim.stop();
        platform::TlsTrustHook::removeAllTrustedCertificates();
        platform::Reachability::resetSimulation();
    }

    // Tasks post to the process's facade: the shell uses it too.
    void launchShell(const std::string& profile = "phone480") {
        useProfile(profile);
        shell = std::make_shared<TestShell>();
        shell->setService(&KVLumoraService::sharedKVLumoraService());
        app().setDelegate(shell);
        app().launch({});
        step(0.1);
        // The terms are accepted, but the first start still asks for the
        // service selection's placeholder: close whatever came up.
        if (shell->navControl()->presentedViewController()) shell->navControl()->dismissViewController(false);
        settle();
    }

    static KVLumoraService& lumora() { return KVLumoraService::sharedKVLumoraService(); }
    static ContextPtr mainContext() {
        return DataModelService::sharedDataModelService().managedObjectContext();
    }
    // The main loop turns meanwhile: a probe's answer waits for it.
    static void settle() {
        pumpUntil(
            [] {
                return lumora().informationSyncQueue().operationCount() == 0 &&
                       lumora().directorySearchQueue().operationCount() == 0;
            },
            std::chrono::seconds(30));
    }
    // Every test starts with an empty store: rows outlive a test in the
    // binary's store, and the main context deletes them so it holds nothing stale.
    static void wipeStore() {
        auto context = mainContext();
        for (const auto& entity : ServiceDataModel::shared()->entities()) {
            for (const auto& row : context->executeFetchRequest(platform::FetchRequest(entity->name()))) {
                context->deleteObject(row);
            }
        }
        ASSERT_TRUE(context->save());
    }
    static std::shared_ptr<LMDirectory> ofType(const std::string& type) {
        return DataAccessHelper::getDirectoryOfTypeOnContext(type, mainContext());
    }
    // The host's security row as the store holds it now.
    static std::shared_ptr<HostSecurity> storedSecurity(const std::string& scheme) {
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        auto rows = context->fetch<HostSecurity>(
            DataModelService::fetchSecurityWithHostAndScheme("127.0.0.1", scheme));
        return rows.empty() ? nullptr : rows.front();
    }
    // A security row for the host, as a completed probe leaves it.
    static void storeSecurity(const std::string& scheme, int level, bool trusted) {
        auto context = mainContext();
        auto row = context->insertNew<HostSecurity>();
        row->setHost("127.0.0.1");
        row->setScheme(scheme);
        row->setSecurityLevel(level);
        row->setIsTrusted(trusted);
        ASSERT_TRUE(context->save());
    }
    // An account on the directory of the type (the enterprise one is made
    // for the simulator's address first).
    void giveAccount(const std::string& type, const std::string& email, bool activated) {
        if (type == "ENTERPRISE") {
            ASSERT_TRUE(lumora().createEnterpriseDirectory(sim.baseUrl()));
        }
        auto directory = ofType(type);
        ASSERT_TRUE(directory);
        auto account = mainContext()->insertNew<UserAccount>();
        account->setEmail(email);
        account->setUserTag("tag-" + type);
        account->setIsActivated(activated);
        account->setPinMigrated(true);
        directory->setUserAccount(account);
        ASSERT_TRUE(mainContext()->save());
    }

    // Turns the main loop (where the probe's answers land) until pred holds.
    static bool waitFor(const std::function<bool()>& pred) {
        return pumpUntil(pred, std::chrono::seconds(30));
    }
    static std::shared_ptr<platform::AlertView> alert() {
        return platform::Application::sharedApplication().topAlert();
    }
    static std::string alertTitle() { return alert() ? alert()->title() : ""; }
    // The alert that is not the wait box.
    static bool alertTitled(const std::string& title) { return alertTitle() == title; }
    std::string screenText() { return app().describeScreen(); }

    // The enterprise server screen on the authentication navigation, as the
    // shell's enterprise flow shows it.
    std::shared_ptr<VerifyHostnameEnterpriseViewController> showEnterpriseScreen() {
        auto screen = std::make_shared<VerifyHostnameEnterpriseViewController>();
        auto auth = shell->authNavControl();
        auth->pushViewController(screen, false);
        if (!auth->presentingViewController()) shell->navControl()->presentViewController(auth, false);
        step(0.1);
        return screen;
    }
    // Types the address and taps the verify button.
    static void verify(const std::string& address) {
        ASSERT_EQ(platform::ScreenInput::tap(platform::localizedString("hint54")),
                  platform::InputResult::Done)
            << platform::Application::sharedApplication().describeScreen();
        if (!address.empty()) {
            ASSERT_EQ(platform::ScreenInput::typeText(address), platform::InputResult::Done);
        }
        ASSERT_EQ(platform::ScreenInput::tap("Verify enterprise server"), platform::InputResult::Done);
    }
    std::size_t userTagRequests(CloudSimulator& server) { return server.requestsTo("/gd/auth/").size(); }

    // The settings as the dashboard's button opens them.
    std::shared_ptr<MoreViewController> openSettings() {
        EXPECT_EQ(platform::ScreenInput::tap("Settings"), platform::InputResult::Done);
        return std::dynamic_pointer_cast<MoreViewController>(shell->moreViewController());
    }

    CloudSimulator sim;
};

}  // namespace lumora::test
