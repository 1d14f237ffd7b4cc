// The printer selection opened by the print entry over the shell, the
// process's facade and a simulated cloud service on loopback whose public
// directory has a partner with a printer 850 m away.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "App/Kit/Widgets/SearchLoadingView.h"
#include "Destinations/Grid/DirectoryPrintingGrid.h"
#include "Destinations/SelectPrinter/SelectPrinterViewController.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Location/LocationManager.h"
#include "Platform/Location/LocationServices.h"
#include "Platform/Net/Reachability.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ScreenInput.h"
#include "Services/DataModel/Capability.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/Favorite.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/LastUsed.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/UserAccount.h"
#include "Simulator/SamplePartner.h"
#include "Sources/Model/PrintableContent.h"
#include "tests/shell/ShellFlowFixture.h"
#include "tests/support/TempDir.h"

namespace lumora::test {

using namespace lumora::sim;

// Two more partners: one takes only PDF files, one only text.
inline void addPartners(CloudSimulator& sim) {
    std::lock_guard lock(sim.state().mutex);
    SimDirectory pdfOnly;
    pdfOnly.directoryId = "copyCorner";
    pdfOnly.type = "PARTNER";
    pdfOnly.name = "Copy Corner";
    pdfOnly.premium = 2;
    pdfOnly.capabilities = {{"FileTypesSupported", "pdf"}};
    pdfOnly.services = {SimService{"cc-1", "Copy Corner counter", sim.hostAndPort() + "/cc", "300"}};
    sim.state().directories[pdfOnly.directoryId] = pdfOnly;
    SimDirectory textOnly;
    textOnly.directoryId = "plainText";
    textOnly.type = "PARTNER";
    textOnly.name = "Plain Text";
    textOnly.capabilities = {{"FileTypesSupported", "txt"}};
    textOnly.services = {SimService{"pt-1", "Plain Text desk", sim.hostAndPort() + "/pt", "40"}};
    sim.state().directories[textOnly.directoryId] = textOnly;
}

class SelectPrinterTest : public ShellFlowTest {
protected:
    static constexpr const char* kUserTag = "tag-select-printer";

    void SetUp() override {
        ShellFlowTest::SetUp();
        if (HasFatalFailure()) return;
        addSamplePartner(sim);
        {
            std::lock_guard lock(sim.state().mutex);
            SimAccount account;
            account.email = "pat@example.org";
            account.userTag = kUserTag;
            account.activated = true;
            sim.state().accountsByTag[kUserTag] = account;
        }
        // A person standing somewhere who lets the application use it.
        platform::LocationManager::setAuthorizationStatus(
            platform::LocationAuthorizationStatus::AuthorizedWhenInUse);
        platform::LocationServices::setCurrentLocation(platform::Location{48.8566, 2.3522, 10.0});
        platform::UserDefaults::standardUserDefaults().setBool("privacyTermsAccept", true);
        setLocalPrintersActive(false);
    }
    void TearDown() override {
        screen_.reset();
        ShellFlowTest::TearDown();
        platform::LocationManager::reset();
        platform::LocationServices::setCurrentLocation(std::nullopt);
    }

    // The public directory's account, activated or not.
    void activatePublic(bool activated) {
        auto main = mainContext();
        auto directory = DataAccessHelper::getDirectoryOfTypeOnContext("PPL", main);
        ASSERT_TRUE(directory);
        if (!directory->UserAccount()) directory->setUserAccount(main->insertNew<UserAccount>());
        directory->UserAccount()->setUserTag(std::string(kUserTag));
        directory->UserAccount()->setIsActivated(activated);
        ASSERT_TRUE(main->save());
    }

    // The public account activated and its directory list stored, as after
    // the account's first synchronisation.
    void activateAndSync() {
        activatePublic(true);
        KVLumoraService::sharedKVLumoraService().fetchDirectories();
        ASSERT_TRUE(settleQueues());
        step(0.1);
    }
    // A file in a job folder of its own, as a source writes it.
    std::shared_ptr<PrintableContent> item(const std::string& name, const std::string& bytes = "data") {
        const auto path = files_.path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return PrintableContent::contentWithDataFileNameUrlShouldRender(std::nullopt, name, path.string(),
                                                                        false);
    }

    // An e-mail body rendition, as the mail source hands it over.
    std::shared_ptr<PrintableContent> mailBody(const std::string& name) {
        const auto path = files_.path() / name;
        std::ofstream(path, std::ios::binary) << "<html></html>";
        return PrintableContent::contentWithDataAndTypeOfTypeFileNameUrlShouldRender(
            std::nullopt, PrintableContentType::EmailBody, name, path, true);
    }

    // Launches on the profile and hands the items to the print entry from
    // the dashboard; the printer selection is then on top.
    void open(const std::string& profile, std::vector<std::shared_ptr<PrintableContent>> items,
              const std::string& source = "PICTURESAPP") {
        useProfile(profile);
        launch();
        dismissTerms();
        step(0.5);
        AppAdditions::printMultipleContentSource(*dashboard(), std::move(items), source);
        step(0.5);
        screen_ = findScreen();
        ASSERT_TRUE(screen_) << topClass();
    }
    std::shared_ptr<SelectPrinterViewController> findScreen() const {
        return std::dynamic_pointer_cast<SelectPrinterViewController>(
            platform::Application::sharedApplication().topViewController());
    }
    // Until the searches the screen started have answered.
    bool searchesSettled() {
        return until([&] { return !screen_->isLoadingNearby() && !screen_->isLoadingDirectoryFetch(); }) &&
               settleQueues() && (step(0.5), true);
    }
    static bool bannerShows(const std::string& text) {
        for (const auto& banner : NotificationView::visibleBanners())
            if (banner->notificationLabel() && banner->notificationLabel()->text() == text) return true;
        return false;
    }
    std::vector<std::string> names(const std::vector<std::shared_ptr<Service>>& services) const {
        std::vector<std::string> out;
        for (const auto& service : services) out.push_back(service->Name().value_or("?"));
        return out;
    }
    // The searches the simulated service has answered so far.
    std::size_t searchRequests() const { return sim.requestsTo("/ppl/service/search").size(); }

    std::shared_ptr<SelectPrinterViewController> screen_;
    TempDir files_{"select-printer-files"};
};

class SelectPrinterScreenTest : public SelectPrinterTest {
protected:
    void SetUp() override {
        SelectPrinterTest::SetUp();
        if (HasFatalFailure()) return;
        addPartners(sim);
    }
};

}  // namespace lumora::test
