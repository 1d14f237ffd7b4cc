// The enterprise printers screen against the simulated enterprise
// directory: what it shows at first, when it searches, what an answer of
// its own or another screen's does, and what a chosen printer is handed.
#include <gtest/gtest.h>

#include "tests/searchresults/SearchScreensFixture.h"

namespace lumora::test {
namespace {

class EnterpriseServicesTest : public SearchScreensTest {
protected:
    void SetUp() override {
        SearchScreensTest::SetUp();
        if (HasFatalFailure()) return;
        activateEnterprise();
    }
    // Three stored secure printers in that order, nearest last: a list
    // sorted nearest first would turn them round.
    void storeSecurePrinters() {
        auto main = mainContext();
        const std::pair<const char*, double> printers[] = {
            {"Queue far", 900}, {"Queue mid", 500}, {"Queue near", 100}};
        for (const auto& [name, distance] : printers) {
            auto service = main->insertNew<Service>();
            service->setServiceId(name);
            service->setName(std::string(name));
            service->setGeoDistance(distance);
            service->setDirectory(enterpriseDirectory());
            service->setSecure(main->insertNew<Secure>());
        }
        ASSERT_TRUE(main->save());
    }
    // A printer of a partner directory that takes everything.
    std::shared_ptr<Service> partnerPrinter() {
        auto main = mainContext();
        auto partner = main->insertNew<LMDirectory>();
        partner->setDirectoryId(std::string("partner"));
        partner->setType(std::string("PARTNER"));
        auto capabilities = main->insertNew<Capability>();
        capabilities->setFileTypesSupported(std::string("*"));
        partner->setCapabilities(capabilities);
        auto service = main->insertNew<Service>();
        service->setServiceId(std::string("partner-1"));
        service->setDirectory(partner);
        EXPECT_TRUE(main->save());
        return service;
    }
};

TEST_F(EnterpriseServicesTest, ShowsTheStoredSecurePrintersInFetchOrderWithoutSearching) {
    noSecureQueueAtTheServer();
    launchSettled();
    storeSecurePrinters();
    pushEnterprise({item("photo.jpg")});
    ASSERT_TRUE(answered());
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Queue far", "Queue mid", "Queue near"}));
    EXPECT_EQ(enterpriseSearches(), 0u);
    EXPECT_EQ(enterprise_->title(), platform::localizedString("Enterprise"));
    EXPECT_TRUE(enterprise_->isListening());
    // A secure printer's row is a pull printer's.
    auto row = rowAt(*enterprise_->resultTableView(), {0, 0});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->backgroundNormal()->image().name(), "list_bkg_ENTERPRISE_PULL_");
    EXPECT_EQ(row->backgroundSelected()->image().name(), "list_bkg_ENTERPRISE_PULL_H_");
}

TEST_F(EnterpriseServicesTest, WithoutSecurePrintersSearchesEveryPrinterAtLoad) {
    // The server names no secure queue until the screen's own search does.
    noSecureQueueAtTheServer();
    launchSettled();
    {
        std::lock_guard lock(sim.state().mutex);
        sim.state().directories[kSampleEnterpriseDirectoryId].services[1].secure = true;
    }
    pushEnterprise({item("photo.jpg")});
    ASSERT_TRUE(answered());
    const auto searches = sim.requestsTo("/gd/service/search");
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].query.find("keywords="), std::string::npos) << searches[0].query;
    EXPECT_NE(searches[0].query.find("segments=0"), std::string::npos) << searches[0].query;
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Office printer", "Secure queue"}));
    EXPECT_TRUE(enterprise_->emptyEnterprise()->isHidden());
    EXPECT_FALSE(enterprise_->loadingView()->loading());
    // The reply named the secure queue: its row is a pull printer's, the
    // office printer's an ordinary enterprise one.
    EXPECT_EQ(rowAt(*enterprise_->resultTableView(), {0, 0})->backgroundNormal()->image().name(),
              "list_bkg_ENTERPRISE_");
    EXPECT_EQ(rowAt(*enterprise_->resultTableView(), {0, 1})->backgroundNormal()->image().name(),
              "list_bkg_ENTERPRISE_PULL_");
}

TEST_F(EnterpriseServicesTest, ASearchThatFindsNothingShowsTheSecurePrintersAgainElseTheEmptyView) {
    struct Case {
        const char* name;
        bool secureAtServer;
        std::vector<std::string> rows;
        bool emptyView;
    };
    // The store keeps the secure queues of the last reply that named any.
    const Case cases[] = {
        {"none stored", false, {}, true},
        {"a secure queue stored", true, {"Secure queue"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(sim.state().mutex);
            sim.state().directories[kSampleEnterpriseDirectoryId].services[1].secure = c.secureAtServer;
        }
        openEnterprise({item("photo.jpg")});
        ASSERT_TRUE(answered());
        const auto before = enterpriseSearches();
        enterprise_->showSearchResults("no printer is called so");
        ASSERT_TRUE(answered());
        EXPECT_EQ(enterpriseSearches(), before + 1);
        EXPECT_EQ(rowNames(), c.rows);
        EXPECT_EQ(enterprise_->emptyEnterprise()->isHidden(), !c.emptyView);
        EXPECT_FALSE(enterprise_->loadingView()->loading());
        enterprise_.reset();
        shell->applicationWillTerminate(app());
        app().reset();
    }
}

TEST_F(EnterpriseServicesTest, OfflineTellsSoAndSendsNothing) {
    storeSecureQueue();
    openEnterprise({item("photo.jpg")});
    ASSERT_TRUE(answered());
    const auto before = enterpriseSearches();
    platform::Reachability::setSimulatedStatus(platform::Reachability::NetworkStatus::NotReachable);
    enterprise_->showSearchResults("office");
    ASSERT_TRUE(answered());
    EXPECT_TRUE(bannerShows(platform::localizedString("notification9")));
    EXPECT_EQ(enterpriseSearches(), before);
    EXPECT_EQ(rowNames(), std::vector<std::string>{"Secure queue"}) << "the list keeps its rows";
}

TEST_F(EnterpriseServicesTest, AFailureOrATimeOutStopsTheOverlayWithAConnectionErrorBanner) {
    storeSecureQueue();
    openEnterprise({item("photo.jpg")});
    ASSERT_TRUE(answered());
    for (const bool timeOut : {false, true}) {
        SCOPED_TRACE(timeOut ? "time-out" : "failure");
        step(6);  // the earlier banner leaves
        ASSERT_TRUE(NotificationView::visibleBanners().empty());
        if (timeOut) {
            // The search waits in the queue; a time-out of any exchange
            // comes first.
            lumora().directorySearchQueue().setSuspended(true);
            enterprise_->showSearchResults("office");
            ASSERT_TRUE(enterprise_->loadingView()->loading());
            lumora().executeDelegate(&KVLumoraServiceProtocol::connectionTimeout,
                                     platform::Error{"Domain", -1001, "Connection timeout."});
            step(0.5);
            EXPECT_FALSE(enterprise_->loadingView()->loading());
            EXPECT_TRUE(bannerShows(platform::localizedString("Connection Error")));
            lumora().directorySearchQueue().setSuspended(false);
        } else {
            sim.scriptFault("/gd/service/search/", SimFault::status(500));
            enterprise_->showSearchResults("office");
            ASSERT_TRUE(answered());
            EXPECT_FALSE(enterprise_->loadingView()->loading());
            EXPECT_TRUE(bannerShows(platform::localizedString("Connection Error")));
            EXPECT_TRUE(enterprise_->enterpriseArray().empty()) << "the list stays empty";
        }
        ASSERT_TRUE(answered());
    }
}

// The shell hears the failed exchange too: the user reads it once, in the
// screen's own banner, not again over the navigation.
TEST_F(EnterpriseServicesTest, ASearchWithTheServiceDownIsToldOnceInTheScreensOwnBanner) {
    storeSecureQueue();
    openEnterprise({item("photo.jpg")});
    ASSERT_TRUE(answered());
    step(6);  // the earlier banner leaves
    ASSERT_TRUE(NotificationView::visibleBanners().empty());
    sim.stop();
    enterprise_->showSearchResults("office");
    ASSERT_TRUE(answered());
    const auto banners = NotificationView::visibleBanners();
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0]->notificationLabel()->text(), platform::localizedString("Connection Error"));
    EXPECT_TRUE(banners[0]->view()->isDescendantOfView(enterprise_->view().get()));
}

TEST_F(EnterpriseServicesTest, AnswersOfOtherTagsChangeNothing) {
    storeSecureQueue();
    openEnterprise({item("photo.jpg")});
    ASSERT_TRUE(answered());
    step(6);
    const auto officePrinter = DataAccessHelper::getServiceWithIdAndDirectoryIdAndDirectoryType(
        kSampleOfficePrinterId, kSampleEnterpriseDirectoryId, "ENTERPRISE");
    ASSERT_TRUE(officePrinter);
    for (const std::optional<std::string>& tag :
         {std::optional<std::string>(SelectPrinterViewController::kNearbyTag),
          std::optional<std::string>(SearchResultsViewController::kSearchTag),
          std::optional<std::string>()}) {
        SCOPED_TRACE(tag.value_or("no tag"));
        ServiceSearchEvent answer;
        answer.status = ServiceSearchStatus::AllResults;
        answer.tag = tag;
        answer.services = {officePrinter->objectId()};
        enterprise_->serviceSearchChanged(answer);
        answer.status = ServiceSearchStatus::Failed;
        enterprise_->serviceSearchChanged(answer);
        EXPECT_EQ(rowNames(), std::vector<std::string>{"Secure queue"});
        EXPECT_TRUE(NotificationView::visibleBanners().empty());
    }
}

TEST_F(EnterpriseServicesTest, TwoQuickTapsOpenOneDetailsScreen) {
    noSecureQueueAtTheServer();
    openEnterprise({item("photo.jpg")});
    ASSERT_TRUE(answered());
    const auto depth = dashboard()->navigationController()->viewControllers().size();
    auto& table = *enterprise_->resultTableView();
    enterprise_->tableViewDidSelectRowAtIndexPath(table, {0, 0});
    enterprise_->tableViewDidSelectRowAtIndexPath(table, {0, 1});
    step(1);
    EXPECT_EQ(dashboard()->navigationController()->viewControllers().size(), depth + 1);
    auto details = std::dynamic_pointer_cast<ServiceDetailsViewController>(top());
    ASSERT_TRUE(details);
    ASSERT_TRUE(details->currentService());
    EXPECT_EQ(details->currentService()->Name(), "Office printer");
    // Covered by the details, it still listens; back there, a tap works again.
    EXPECT_TRUE(enterprise_->isListening());
    dashboard()->navigationController()->popViewControllerAnimated(false);
    step(1);
    enterprise_->tableViewDidSelectRowAtIndexPath(table, {0, 1});
    step(1);
    details = std::dynamic_pointer_cast<ServiceDetailsViewController>(top());
    ASSERT_TRUE(details);
    EXPECT_EQ(details->currentService()->Name(), "Secure queue");
}

// Of a mail body's two renditions, an enterprise printer gets the MHT one and
// any other printer the HTML one; other items always go.
TEST_F(EnterpriseServicesTest, APrinterGetsTheMailRenditionItsDirectoryTakes) {
    noSecureQueueAtTheServer();
    openEnterprise({item("photo.jpg"), mailBody("Email Message.html"), mailBody("Email Message.MHT"),
                    item("page.html")});
    ASSERT_TRUE(answered());
    struct Case {
        const char* name;
        std::shared_ptr<Service> service;
        std::vector<std::string> handed;
    };
    const Case cases[] = {
        {"enterprise printer",
         enterprise_->enterpriseArray().at(0).shown(),
         {"photo.jpg", "Email Message.MHT", "page.html"}},
        {"partner printer", partnerPrinter(), {"photo.jpg", "Email Message.html", "page.html"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.service);
        std::vector<std::string> handed;
        for (const auto& content : enterprise_->filterPrintContentAccordingToDirectory(c.service))
            handed.push_back(content->fileName());
        EXPECT_EQ(handed, c.handed);
    }
    EXPECT_EQ(enterprise_->printContent().size(), 4u) << "the screen's own list stays whole";
    // What the details screen of a tapped enterprise printer receives.
    enterprise_->tableViewDidSelectRowAtIndexPath(*enterprise_->resultTableView(), {0, 0});
    step(1);
    auto details = std::dynamic_pointer_cast<ServiceDetailsViewController>(top());
    ASSERT_TRUE(details);
    std::vector<std::string> handed;
    for (const auto& content : details->originalPrintContent()) handed.push_back(content->fileName());
    EXPECT_EQ(handed, (std::vector<std::string>{"photo.jpg", "Email Message.MHT", "page.html"}));
}

// Opened from the printer selection's enterprise tile while that screen's
// nearby search waits in the queue: back cancels the enterprise search only,
// and the printer selection still gets its nearby printers.
TEST_F(EnterpriseServicesTest, BackCancelsItsOwnSearchOnlyAndTheNearbySearchBeneathAnswers) {
    // No secure queue for the nearby search to store: the enterprise
    // printers search at load.
    noSecureQueueAtTheServer();
    activateAndSync();
    open("phone480", {item("photo.jpg")});
    ASSERT_TRUE(searchesSettled());
    const auto before = sim.requestsTo("/gd/service/search").size();
    auto& queue = lumora().directorySearchQueue();
    queue.setSuspended(true);
    ASSERT_EQ(platform::ScreenInput::tap("Nearby"), platform::InputResult::Done);
    screen_->refreshClicked();
    ASSERT_TRUE(screen_->isLoadingNearby());
    screen_->directoryGridDidSelectDirectoryOfType(kSampleEnterpriseDirectoryId, "ENTERPRISE");
    step(1);
    enterprise_ = std::dynamic_pointer_cast<EnterpriseServicesViewController>(top());
    ASSERT_TRUE(enterprise_) << topClass();
    // No secure printer stored yet: its own search is queued behind.
    ASSERT_TRUE(enterprise_->loadingView()->loading());
    enterprise_->back();
    step(1);
    EXPECT_EQ(top(), screen_);
    EXPECT_FALSE(enterprise_->isListening());
    queue.setSuspended(false);
    ASSERT_TRUE(searchesSettled());
    // The nearby search asked the enterprise server too; the enterprise
    // printers' own search (segment "0") was cancelled before it was sent.
    const auto searches = sim.requestsTo("/gd/service/search");
    ASSERT_EQ(searches.size(), before + 1);
    EXPECT_EQ(searches.back().query.find("segments=0"), std::string::npos) << searches.back().query;
    EXPECT_FALSE(screen_->isLoadingNearby());
    EXPECT_FALSE(screen_->resultListArray().empty());
}

}  // namespace
}  // namespace lumora::test
