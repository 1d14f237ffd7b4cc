// The enterprise printers and the keyword search results over the shell,
// the process's facade and a simulated cloud service on loopback that
// answers the public directory (the front desk and the search partners'
// printers) and, under "/gd", the enterprise directory (the office printer
// and the secure queue).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "App/Kit/Screens/ScreenCatalogue.h"
#include "Destinations/Details/ServiceDetailsViewController.h"
#include "Destinations/Results/SearchResultCell.h"
#include "Destinations/Search/EnterpriseServicesViewController.h"
#include "Destinations/Search/SearchResultsViewController.h"
#include "Services/DataModel/Secure.h"
#include "Services/Tasks/Search/SearchArguments.h"
#include "Simulator/SampleEnterprise.h"
#include "Simulator/SampleSearchPartner.h"
#include "tests/selectprinter/SelectPrinterFixture.h"

namespace lumora::test {

using namespace lumora::sim;

class SearchScreensTest : public SelectPrinterTest {
protected:
    void SetUp() override {
        SelectPrinterTest::SetUp();
        if (HasFatalFailure()) return;
        addSampleSearchPartners(sim);
        addSampleEnterprisePrinters(sim);
    }
    void TearDown() override {
        KVLumoraService::sharedKVLumoraService().directorySearchQueue().setSuspended(false);
        results_.reset();
        enterprise_.reset();
        SelectPrinterTest::TearDown();
    }

    static KVLumoraService& lumora() { return KVLumoraService::sharedKVLumoraService(); }

    // The enterprise directory at the simulator, its account active; it
    // takes pictures and the MHT rendition of a mail body.
    void activateEnterprise() {
        ASSERT_TRUE(lumora().createEnterpriseDirectory(sim.baseUrl()));
        auto main = mainContext();
        auto directory = DataAccessHelper::getDirectoryOfTypeOnContext("ENTERPRISE", main);
        ASSERT_TRUE(directory);
        if (!directory->UserAccount()) directory->setUserAccount(main->insertNew<UserAccount>());
        directory->UserAccount()->setUserTag(std::string(kUserTag));
        directory->UserAccount()->setIsActivated(true);
        auto capabilities = main->insertNew<Capability>();
        capabilities->setFileTypesSupported(std::string("jpg,pdf,mht"));
        directory->setCapabilities(capabilities);
        ASSERT_TRUE(main->save());
    }
    static std::shared_ptr<LMDirectory> enterpriseDirectory() {
        return DataAccessHelper::getDirectoryOfTypeOnContext("ENTERPRISE", mainContext());
    }

    // A search of the enterprise directory by the facade alone: its reply
    // names the secure queue, which the store then keeps.
    void storeSecureQueue() {
        auto request = std::make_shared<SearchArguments>();
        request->setTag(std::string("warm-up"));
        request->setDirectories({enterpriseDirectory()});
        lumora().directorySearch(request);
        ASSERT_TRUE(settleQueues());
        step(0.5);
    }
    // The sample enterprise directory without a secure queue.
    void noSecureQueueAtTheServer() {
        std::lock_guard lock(sim.state().mutex);
        for (auto& service : sim.state().directories[kSampleEnterpriseDirectoryId].services)
            service.secure = false;
    }

    // Launches on the profile with the dashboard on top.
    void launchOn(const std::string& profile) {
        useProfile(profile);
        launch();
        dismissTerms();
        step(0.5);
    }
    void pushOnDashboard(const std::shared_ptr<platform::ViewController>& screen) {
        dashboard()->navigationController()->pushViewController(screen, false);
        step(0.5);
    }

    // Launched, and the synchronisation of the directories that becoming
    // active starts is over (an enterprise one stores the secure queues its
    // server names, and only those).
    void launchSettled(const std::string& profile = "phone568") {
        launchOn(profile);
        ASSERT_TRUE(settleQueues());
        step(0.5);
    }
    // The enterprise printers pushed on the dashboard with the content, as
    // the printer selection hands it on.
    void pushEnterprise(std::vector<std::shared_ptr<PrintableContent>> items) {
        enterprise_ = ScreenCatalogue::shared().makeAs<EnterpriseServicesViewController>(
            "EnterpriseServicesViewController");
        ASSERT_TRUE(enterprise_);
        enterprise_->setPendingPrint(std::move(items), nullptr, false);
        pushOnDashboard(enterprise_);
    }
    void openEnterprise(std::vector<std::shared_ptr<PrintableContent>> items,
                        const std::string& profile = "phone568") {
        launchSettled(profile);
        pushEnterprise(std::move(items));
    }
    // The search results for the words pushed on the dashboard.
    void pushResults(std::vector<std::shared_ptr<PrintableContent>> items, const std::string& words) {
        results_ = makeResults(std::move(items), words);
        ASSERT_TRUE(results_);
        pushOnDashboard(results_);
    }
    void openResults(std::vector<std::shared_ptr<PrintableContent>> items, const std::string& words,
                     const std::string& profile = "phone568") {
        launchSettled(profile);
        pushResults(std::move(items), words);
    }
    static std::shared_ptr<SearchResultsViewController> makeResults(
        std::vector<std::shared_ptr<PrintableContent>> items, const std::string& words) {
        auto screen =
            ScreenCatalogue::shared().makeAs<SearchResultsViewController>("SearchResultsViewController");
        if (screen) screen->setKeywordSearch(std::move(items), SearchArguments::keywordSearch(words));
        return screen;
    }

    // Until the searches have answered and the main loop took the answers.
    bool answered() { return settleQueues() && (step(0.5), true); }

    std::vector<std::string> rowNames() const {
        std::vector<std::string> out;
        for (const auto& entry : enterprise_->enterpriseArray())
            out.push_back(entry.shown() ? entry.shown()->Name().value_or("?") : "-");
        return out;
    }
    // The row the table shows at the index path.
    static std::shared_ptr<SearchResultCell> rowAt(platform::TableView& table,
                                                   const platform::IndexPath& ip) {
        auto source = table.dataSource();
        return source ? std::dynamic_pointer_cast<SearchResultCell>(
                            source->tableViewCellForRowAtIndexPath(table, ip))
                      : nullptr;
    }
    std::size_t enterpriseSearches() const { return sim.requestsTo("/gd/service/search").size(); }
    std::shared_ptr<platform::ViewController> top() const {
        return platform::Application::sharedApplication().topViewController();
    }

    std::shared_ptr<EnterpriseServicesViewController> enterprise_;
    std::shared_ptr<SearchResultsViewController> results_;
};

}  // namespace lumora::test
