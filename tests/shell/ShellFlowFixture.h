// The shell over the process's facade and a simulated cloud service on
// loopback: the road of a user through the activation screens.
#pragma once

#include <string>

#include "App/Activation/ActivateAppViewController.h"
#include "App/Activation/RequestActivationViewController.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Store/FetchRequest.h"
#include "Platform/UI/ScreenInput.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Facade/LumoraServiceSettings.h"
#include "Simulator/CloudSimulator.h"
#include "tests/shell/ShellFixture.h"

namespace lumora::test {

using namespace lumora::sim;

class ShellFlowTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        platform::Reachability::resetSimulation();
        ASSERT_TRUE(sim.start());
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.setString(LumoraServiceSettings::kCloudBaseAddressKey, sim.baseUrl());
        for (const char* key :
             {"declinedPPL", "resetActivation", "signUpAddressPPL", "signUpAddressENTERPRISE"})
            defaults.removeObjectForKey(key);
        wipeStore();
        auto main = mainContext();
        KVLumoraService::createBuiltInDirectories(main);
        DataAccessHelper::getDirectoryOfTypeOnContext("PPL", main)->setDirectoryUrl(sim.baseUrl() + "/ppl");
        ASSERT_TRUE(main->save());
        launchFacade = &KVLumoraService::sharedKVLumoraService();
    }
    void TearDown() override {
        // Tasks still running save into the store: their reports are taken
        // by the main loop until the queues are empty.
        settleQueues();
        ShellTest::TearDown();
        sim.stop();
        platform::Reachability::resetSimulation();
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            LumoraServiceSettings::kCloudBaseAddressKey);
    }

    static std::shared_ptr<LMManagedObjectContext> mainContext() {
        return DataModelService::sharedDataModelService().managedObjectContext();
    }
    static void wipeStore() {
        auto context = mainContext();
        for (const char* entity : {"Directories", "UserAccounts", "Capabilities", "Services", "JobHistory"}) {
            for (const auto& row : context->executeFetchRequest(platform::FetchRequest(entity))) {
                context->deleteObject(row);
            }
        }
        ASSERT_TRUE(context->save());
    }
    static bool settleQueues() {
        auto& facade = KVLumoraService::sharedKVLumoraService();
        return platform::RunLoop::main().runUntil(
            [&] {
                return facade.informationSyncQueue().operationCount() == 0 &&
                       facade.directorySearchQueue().operationCount() == 0;
            },
            platform::seconds(120));
    }
    // The queues are empty and the wait box is gone.
    bool settled() {
        return settleQueues() && until([&] { return !app().topAlert(); });
    }
    // Turns the main loop until the predicate holds (or two simulated minutes).
    static bool until(const std::function<bool()>& done) {
        return platform::RunLoop::main().runUntil(done, platform::seconds(120));
    }
    std::shared_ptr<UserAccount> mainAccount(const std::string& type) {
        auto directory = DataAccessHelper::getDirectoryOfType(type);
        return directory ? directory->UserAccount() : nullptr;
    }
    std::vector<SimMail> mails() {
        std::lock_guard lock(sim.state().mutex);
        return sim.state().mails;
    }
    bool authFlowShown() const { return shell->authNavControl()->presentingViewController() != nullptr; }

    // From the terms to the activation code screen with the address.
    // With the local printers as the only service the flow ends at the
    // terms; with none active the service selection follows. The local
    // printers count again once it is on screen.
    void acceptTermsOntoServiceSelection() {
        ASSERT_EQ(topClass(), "KVTermsOfUseViewController");
        setLocalPrintersActive(false);
        ASSERT_EQ(platform::ScreenInput::tap("Accept"), platform::InputResult::Done);
        setLocalPrintersActive(true);
        ASSERT_EQ(topClass(), "ServiceSelectionTableViewController");
    }
    static void setLocalPrintersActive(bool active) {
        auto main = DataModelService::sharedDataModelService().managedObjectContext();
        auto wifi = DataAccessHelper::getDirectoryOfTypeOnContext("WIFI", main);
        ASSERT_TRUE(wifi && wifi->UserAccount());
        wifi->UserAccount()->setIsActivated(active);
        ASSERT_TRUE(main->save());
    }
    void signUpTo(const std::string& email) {
        using platform::ScreenInput;
        acceptTermsOntoServiceSelection();
        ASSERT_EQ(ScreenInput::selectRow(platform::IndexPath{1, 0}), platform::InputResult::Done);
        ASSERT_EQ(topClass(), "RequestActivationViewController");
        // The new user tag arrives behind the wait box.
        ASSERT_TRUE(settled());
        ASSERT_EQ(ScreenInput::tap("Your e-mail address"), platform::InputResult::Done);
        ASSERT_EQ(ScreenInput::typeText(email), platform::InputResult::Done);
        ASSERT_EQ(ScreenInput::tap("Go"), platform::InputResult::Done);
        ASSERT_TRUE(until([&] { return topClass() == "ActivateAppViewController"; })) << topClass();
        ASSERT_TRUE(settleQueues());
    }

    CloudSimulator sim;
};

}  // namespace lumora::test
