// The keyword search results against the simulated public directory: its
// own tag, the grouping by support with the heads, a new search, the
// refusals, the map, the rows of Wi-Fi and premium printers, and the taps.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "App/Kit/Nearby/MapLocationsTaker.h"
#include "Platform/UI/ImageView.h"
#include "tests/searchresults/SearchScreensFixture.h"

namespace lumora::test {
namespace {

using platform::IndexPath;

// Runs each test with partner data added to the simulated server, and gives the tests two views to
// compare: the printer names the screen under test holds in its three support groups, and the
// keywords the server received. A test that expects nothing sent checks the second, since the
// screen's own state can't show that.
class SearchResultsTest : public SearchScreensTest {
protected:
    void SetUp() override {
        SearchScreensTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it is checked
        // here before the simulated server is filled any further.
        if (HasFatalFailure()) return;
        addPartners(sim);
    }
    // Group 0 is the printers that take everything, 1 those that take part, and any other number
    // those that take nothing; the numbers match the table's sections. Names keep the screen's
    // order, so comparing them with a list checks the order too.
    std::vector<std::string> groupNames(int group) const {
        const auto& list = group == 0 ? results_->resultListArray()
                                      : (group == 1 ? results_->resultListArrayPartial()
                                                    : results_->resultListArrayExcluded());
        return names(list);
    }
    // The keywords of the searches the public directory was sent.
    std::vector<std::string> sentWords() const {
        std::vector<std::string> out;
        for (const auto& request : sim.requestsTo("/ppl/service/search")) {
            const auto at = request.query.find("keywords=");
            // A search without keywords still yields an entry, the empty string, so the result has
            // one entry per request. With the query "keywords=City&x=1", at is 0, the value starts
            // at 9, the ampersand is at 13, and 13 - 0 - 9 gives the 4 characters of "City". When
            // no ampersand follows, find returns npos, the count becomes huge and substr stops at
            // the end of the query.
            out.push_back(at == std::string::npos
                              ? ""
                              : request.query.substr(at + 9, request.query.find('&', at) - at - 9));
        }
        return out;
    }
};

TEST_F(SearchResultsTest, TagsTheSearchAsItsOwnAndSendsItWhenItsViewLoads) {
    activateAndSync();
    launchOn("phone568");
    auto request = SearchArguments::keywordSearch("City");
    // A foreign tag is put on the request first, so the check below shows that setKeywordSearch
    // replaces it on the caller's own request object.
    request->setTag(std::string("SearchNearby"));
    results_ = ScreenCatalogue::shared().makeAs<SearchResultsViewController>("SearchResultsViewController");
    ASSERT_TRUE(results_);
    results_->setKeywordSearch({}, request);
    EXPECT_EQ(request->tag(), std::optional<std::string>("SearhResultsController"));
    // Handing over the request sends nothing yet; the search goes out when the view is loaded
    // below.
    EXPECT_TRUE(sentWords().empty());
    // Its view loads before it appears: the answer it hears then is not lost.
    results_->view();
    EXPECT_TRUE(results_->isListening());
    ASSERT_TRUE(answered());
    EXPECT_EQ(sentWords(), std::vector<std::string>{"City"});
    EXPECT_EQ(results_->serviceSearchBar()->text(), "City");
    // Nothing pending: every printer found takes all of it.
    EXPECT_EQ(groupNames(0), (std::vector<std::string>{"City Print Louvre", "City Print Bastille",
                                                       "City Docs Lyon", "City Print Opera"}));
    EXPECT_TRUE(groupNames(1).empty());
    EXPECT_TRUE(groupNames(2).empty());
    // The screen enters the navigation only now, after its search has been answered, which shows
    // that the search does not wait for the screen to appear.
    pushOnDashboard(results_);
    EXPECT_EQ(results_->title(), platform::localizedString("Search results"));
    EXPECT_EQ(results_->tableViewNumberOfRowsInSection(*results_->resultTableView(), 0), 4u);
}

TEST_F(SearchResultsTest, GroupsBySupportWithHeadsForFilledPartialAndUnsupportedGroups) {
    activateAndSync();
    // "e" is in every printer's name: the front desk and the City printers
    // take both files, the copy corner and the documents desk the PDF only,
    // the plain text desk neither.
    openResults({item("photo.jpg"), item("form.pdf")}, " e\t");
    ASSERT_TRUE(answered());
    // The words went in as " e\t": the blank and the tab around them are gone before the request
    // is sent.
    EXPECT_EQ(sentWords(), std::vector<std::string>{"e"});
    EXPECT_EQ(groupNames(0), (std::vector<std::string>{"Front desk printer", "City Print Louvre",
                                                       "City Print Bastille", "City Print Opera"}));
    EXPECT_EQ(groupNames(1), (std::vector<std::string>{"Copy Corner counter", "City Docs Lyon"}));
    EXPECT_EQ(groupNames(2), std::vector<std::string>{"Plain Text desk"});
    auto& table = *results_->resultTableView();
    EXPECT_EQ(results_->numberOfSectionsInTableView(table), 3u);
    // The first group has four rows here and still gets neither height nor view for a head. The
    // two answers have to agree, or the table would show an empty strip.
    EXPECT_EQ(results_->tableViewHeightForHeaderInSection(table, 0), 0.0);
    EXPECT_FALSE(results_->tableViewViewForHeaderInSection(table, 0));
    for (const auto& [section, title, icon] :
         {std::tuple{1u, "Some selected files are not supported", "status_alert_"},
          std::tuple{2u, "Selected files are not supported", "status_error_"}}) {
        SCOPED_TRACE(title);
        EXPECT_EQ(results_->tableViewHeightForHeaderInSection(table, section),
                  SearchResultsViewController::kHeadHeight);
        auto head = results_->tableViewViewForHeaderInSection(table, section);
        ASSERT_TRUE(head);
        // Pictures are collected in subview order, so the comparison below also requires the label
        // background to come before the status icon.
        std::vector<std::string> pictures;
        std::string text;
        for (const auto& view : head->subviews()) {
            if (auto image = std::dynamic_pointer_cast<platform::ImageView>(view))
                pictures.push_back(image->image().name());
            if (auto label = std::dynamic_pointer_cast<platform::Label>(view)) text = label->text();
        }
        EXPECT_EQ(pictures, (std::vector<std::string>{"LIST_label_", icon}));
        EXPECT_EQ(text, platform::localizedString(title));
    }
    EXPECT_FALSE(results_->resultTableView()->isHidden());
    EXPECT_TRUE(results_->emptyView()->isHidden());
    // The kept services are the main context's, not the worker's.
    for (const auto& service : results_->resultListArray())
        EXPECT_EQ(service->managedObjectContext(), mainContext().get());

    // With the photo alone nobody takes part of it: no partial head, no room.
    results_->performSearch("e");
    ASSERT_TRUE(answered());
    // The pending files are still the photo and the PDF, so repeating the words keeps the partial
    // head. It goes away only with the changed content further down.
    EXPECT_EQ(results_->tableViewHeightForHeaderInSection(table, 1),
              SearchResultsViewController::kHeadHeight);
    // The pending content is changed by starting over: the screen is released, the application is
    // told to terminate and is dropped, and then openResults builds both anew. The table reference
    // above belongs to the released screen, so the checks that follow ask the new screen for its
    // table.
    results_.reset();
    shell->applicationWillTerminate(app());
    app().reset();
    openResults({item("photo2.jpg")}, "e");
    ASSERT_TRUE(answered());
    // With one pending file a printer takes either all or nothing, so the middle group has to be
    // empty while the unsupported group keeps its head.
    EXPECT_TRUE(results_->resultListArrayPartial().empty());
    EXPECT_EQ(results_->tableViewHeightForHeaderInSection(*results_->resultTableView(), 1), 0.0);
    EXPECT_FALSE(results_->tableViewViewForHeaderInSection(*results_->resultTableView(), 1));
    EXPECT_EQ(results_->tableViewHeightForHeaderInSection(*results_->resultTableView(), 2),
              SearchResultsViewController::kHeadHeight);
}

// The printer selection's nearby search and the results' first search wait
// in the queue; new words cancel the results' search and no other.
TEST_F(SearchResultsTest, NewWordsCancelTheRunningSearchOfTheScreenOnly) {
    activateAndSync();
    open("phone480", {item("photo.jpg")});
    // Earlier searches have to finish first, or the loading state and the request log below could
    // belong to them.
    ASSERT_TRUE(searchesSettled());
    ASSERT_EQ(platform::ScreenInput::tap("Nearby"), platform::InputResult::Done);
    auto& queue = lumora().directorySearchQueue();
    // With the queue held, both the nearby search and the one for "City" are still unsent when the
    // new words arrive. A cancelled search therefore leaves no trace at the server.
    queue.setSuspended(true);
    screen_->refreshClicked();
    ASSERT_TRUE(screen_->isLoadingNearby());
    screen_->showSearchResults("City");
    step(1);
    results_ = std::dynamic_pointer_cast<SearchResultsViewController>(top());
    ASSERT_TRUE(results_) << topClass();
    ASSERT_TRUE(results_->loadingView()->loading());
    // The log is emptied before the queue runs again, so sentWords lists just what is sent from
    // here on. "City" missing from it is the proof of the cancellation.
    sim.clearLog();

    results_->performSearch("kiosk");
    ASSERT_TRUE(results_->loadingView()->loading());
    queue.setSuspended(false);
    ASSERT_TRUE(answered());
    auto sent = sentWords();
    // The order in which the two searches reach the server is not under test. Sorting puts the
    // nearby search first, as its missing keywords read as an empty string.
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (std::vector<std::string>{"", "kiosk"})) << "the nearby search and the new words";
    EXPECT_EQ(groupNames(0), std::vector<std::string>{"City Print Bastille"});
    EXPECT_FALSE(results_->loadingView()->loading());
    // The printer selection beneath got its nearby printers.
    EXPECT_FALSE(screen_->isLoadingNearby());
    EXPECT_FALSE(screen_->resultListArray().empty());
}

TEST_F(SearchResultsTest, RefusesToSearchOfflineOrWithoutADirectory) {
    activateAndSync();
    openResults({item("photo.jpg")}, "City");
    ASSERT_TRUE(answered());
    const auto before = sentWords().size();
    // This is a copy, so it still holds the earlier results if the screen's list changes during
    // the two refusals.
    const auto kept = results_->resultListArray();
    ASSERT_FALSE(kept.empty());

    platform::Reachability::setSimulatedStatus(platform::Reachability::NetworkStatus::NotReachable);
    results_->performSearch("kiosk");
    step(0.5);
    EXPECT_TRUE(bannerShows(platform::localizedString("notification9")));
    EXPECT_FALSE(app().topAlert());
    // The network has to be back before the next case, or the offline refusal could answer in
    // place of the one for a missing directory.
    platform::Reachability::resetSimulation();

    // Now the network is there and the public directory is switched off. This refusal comes as an
    // alert to dismiss, while being offline gave a banner and no alert.
    activatePublic(false);
    results_->performSearch("kiosk");
    step(0.5);
    auto alert = app().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), platform::localizedString("Information"));
    EXPECT_EQ(alert->message(), platform::localizedString("hint16"));
    EXPECT_EQ(alert->buttonTitleAtIndex(0), platform::localizedString("Dismiss"));
    alert->dismissWithClickedButtonIndex(0, false);

    // One count covers both refusals: neither sent a request.
    EXPECT_EQ(sentWords().size(), before);
    EXPECT_EQ(results_->resultListArray(), kept) << "the earlier results stay";
    EXPECT_FALSE(results_->loadingView()->loading());
}

// A map screen standing in for the real one: it records what it is handed.
class MapStandIn : public platform::ViewController, public MapLocationsTaker {
public:
    // Gives the same name the test registers it under in the catalogue, so code that looks at the
    // class name sees the map screen.
    std::string className() const override { return "MapSearchResultViewController"; }
    void setLocations(std::vector<ServiceInfoLocal>) override {}
    void setServices(std::vector<std::shared_ptr<Service>> services,
                     std::optional<std::vector<std::shared_ptr<PrintableContent>>> content) override {
        services_ = std::move(services);
        content_ = std::move(content);
    }
    void setShowConfirmationForHomeButton(bool) override {}
    void setFlipOnBack(bool) override {}
    void setPreviousView(std::weak_ptr<platform::View>) override {}

    std::vector<std::shared_ptr<Service>> services_;
    // Optional, so that no content handed over stays distinct from an empty list; comparing it
    // with the pending list fails if nothing was passed.
    std::optional<std::vector<std::shared_ptr<PrintableContent>>> content_;
};

TEST_F(SearchResultsTest, TheMapButtonAfterASuccessPinsTheFullySupportingPrinters) {
    auto& catalogue = ScreenCatalogue::shared();
    // The catalogue is shared by the whole process, so the former entry is kept and put back later
    // in the test.
    auto before = catalogue.replace("MapSearchResultViewController", plainScreen<MapStandIn>());
    activateAndSync();
    const auto pending = std::vector{item("photo.jpg")};
    launchSettled();
    // Holding the queue gives a moment in which the screen is shown but has no answer yet, where
    // the missing map button can be checked.
    lumora().directorySearchQueue().setSuspended(true);
    pushResults(pending, "City");
    EXPECT_FALSE(results_->navigationItem().rightBarButtonItem) << "no map before a success";
    lumora().directorySearchQueue().setSuspended(false);
    ASSERT_TRUE(answered());
    auto button = results_->navigationItem().rightBarButtonItem;
    ASSERT_TRUE(button);
    // At least one found printer must be outside the fully supporting group, or the comparison of
    // names below would pass even if the map were handed every printer.
    ASSERT_FALSE(results_->resultListArrayExcluded().empty()) << "the documents desk takes no photo";
    ASSERT_TRUE(button->tap());
    step(1);
    auto map = std::dynamic_pointer_cast<MapStandIn>(top());
    catalogue.replace("MapSearchResultViewController", before);
    ASSERT_TRUE(map) << topClass();
    EXPECT_EQ(names(map->services_), names(results_->resultListArray()));
    EXPECT_EQ(map->content_, pending);
}

// What a row shows of a printer the results hold, by its directory.
TEST_F(SearchResultsTest, RowsOfWifiPremiumAndSecurePrinters) {
    activatePublic(true);
    activateEnterprise();
    // A reply naming the server's secure queue would drop the one stored here.
    noSecureQueueAtTheServer();
    launchSettled();
    auto main = mainContext();
    const auto wifi = DataAccessHelper::getDirectoryOfTypeOnContext("WIFI", main);
    struct Case {
        const char* name;
        std::shared_ptr<LMDirectory> directory;
        std::int64_t top;
        bool secure;
        bool wifiText;
        bool distance;
        const char* background;
    };
    // All three services get the same description and a distance of 500, so differences between
    // rows come from the directory, the top value and the secure mark. The Wi-Fi row replaces the
    // description with a fixed text and hides the distance. A top of 3 gives the premium
    // background even in the enterprise directory, and the secure printer with top 0 gets the pull
    // one.
    const Case cases[] = {
        {"Wi-Fi printer", wifi, 0, false, true, false, "list_bkg_AIRPRINT_"},
        {"premium enterprise printer", enterpriseDirectory(), 3, false, false, true, "list_bkg_PREMIUM_"},
        {"secure enterprise printer", enterpriseDirectory(), 0, true, false, true,
         "list_bkg_ENTERPRISE_PULL_"},
    };
    std::vector<platform::ObjectId> ids;
    for (const auto& c : cases) {
        auto service = main->insertNew<Service>();
        service->setServiceId(c.name);
        service->setName(std::string(c.name));
        service->setDisplay(std::string("On the second floor"));
        service->setGeoDistance(500.0);
        service->setTop(c.top);
        service->setDirectory(c.directory);
        if (c.secure) service->setSecure(main->insertNew<Secure>());
        ids.push_back(service->objectId());
    }
    ASSERT_TRUE(main->save());
    // Words that match no printer leave the list without rows of its own, so the three rows
    // checked below come from updateUI.
    pushResults({}, "no printer is called so");
    ASSERT_TRUE(answered());
    results_->updateUI(ids);
    ASSERT_EQ(results_->resultListArray().size(), 3u);
    for (std::size_t row = 0; row < 3; ++row) {
        const auto name = results_->resultListArray()[row]->Name().value_or("");
        SCOPED_TRACE(name);
        // The row order is not assumed: each row finds its expected values by the printer's name.
        const auto c =
            *std::find_if(std::begin(cases), std::end(cases), [&](const Case& k) { return name == k.name; });
        auto cell = rowAt(*results_->resultTableView(), {0, row});
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->serviceDescription()->text(),
                  c.wifiText ? platform::localizedString("Wi-Fi Printer") : "On the second floor");
        EXPECT_EQ(cell->serviceDistance()->isHidden(), !c.distance);
        EXPECT_EQ(cell->serviceDistanceIcon()->isHidden(), !c.distance);
        EXPECT_EQ(cell->backgroundNormal()->image().name(), c.background);
    }
    // The Wi-Fi printer opens the Wi-Fi details, with the content.
    const auto wifiRow = static_cast<std::size_t>(
        std::find_if(results_->resultListArray().begin(), results_->resultListArray().end(),
                     [](const auto& s) { return s->Name() == std::optional<std::string>("Wi-Fi printer"); }) -
        results_->resultListArray().begin());
    // Nothing is pending, so every printer counts as fully supporting, and a position in
    // resultListArray is also the row number in section 0.
    results_->tableViewDidSelectRowAtIndexPath(*results_->resultTableView(), {0, wifiRow});
    step(1);
    EXPECT_EQ(topClass(), "WiFiPrinterDetailsViewController");
}

TEST_F(SearchResultsTest, TwoQuickTapsOpenOneDetailsScreenAndATapWorksAgainAfterComingBack) {
    activateAndSync();
    openResults({item("photo.jpg"), mailBody("Email Message.html"), mailBody("Email Message.mht")},
                "Bastille");
    ASSERT_TRUE(answered());
    // The shop takes the photo, not the HTML rendition: partly supporting.
    ASSERT_EQ(groupNames(1), std::vector<std::string>{"City Print Bastille"});
    auto& nav = *dashboard()->navigationController();
    // Taken before the taps, so that depth + 1 means exactly one screen was opened.
    const auto depth = nav.viewControllers().size();
    auto& table = *results_->resultTableView();
    results_->tableViewDidSelectRowAtIndexPath(table, {1, 0});
    // The second tap comes before any time has passed, while the first one's details screen is
    // still on its way in.
    results_->tableViewDidSelectRowAtIndexPath(table, {1, 0});
    step(1);
    EXPECT_EQ(nav.viewControllers().size(), depth + 1);
    auto details = std::dynamic_pointer_cast<ServiceDetailsViewController>(top());
    ASSERT_TRUE(details);
    // A partner's printer takes the HTML rendition of the mail body.
    std::vector<std::string> handed;
    for (const auto& content : details->originalPrintContent()) handed.push_back(content->fileName());
    // The MHT rendition is left out and the HTML one goes along, although this printer does not
    // support it: the rendition follows from the directory, not from what the printer takes.
    EXPECT_EQ(handed, (std::vector<std::string>{"photo.jpg", "Email Message.html"}));
    EXPECT_FALSE(results_->isListening()) << "covered, it hears nothing";

    nav.popViewControllerAnimated(false);
    step(1);
    EXPECT_TRUE(results_->isListening());
    EXPECT_EQ(groupNames(1), std::vector<std::string>{"City Print Bastille"}) << "the results stay";
    results_->tableViewDidSelectRowAtIndexPath(table, {1, 0});
    step(1);
    // Coming back brought the stack down to depth again, so this count shows that the tap opened a
    // new screen and that the block on a second tap was lifted.
    EXPECT_EQ(nav.viewControllers().size(), depth + 1);
}

TEST_F(SearchResultsTest, AnswersOfOtherScreensOrWithoutATagChangeNothing) {
    activateAndSync();
    openResults({item("photo.jpg")}, "Bastille");
    ASSERT_TRUE(answered());
    // Time for any earlier banner to leave, as the loop below expects none to be visible.
    step(6);
    const auto kept = results_->resultListArray();
    for (const std::optional<std::string>& tag :
         {std::optional<std::string>(SelectPrinterViewController::kNearbyTag),
          std::optional<std::string>(EnterpriseServicesViewController::kSearchTag),
          std::optional<std::string>()}) {
        SCOPED_TRACE(tag.value_or("no tag"));
        // The event names no services, so a success wrongly taken as the screen's own would show
        // as a changed list, and the failure sent after it as a banner.
        ServiceSearchEvent answer;
        answer.tag = tag;
        answer.status = ServiceSearchStatus::AllResults;
        results_->serviceSearchChanged(answer);
        answer.status = ServiceSearchStatus::Failed;
        results_->serviceSearchChanged(answer);
        EXPECT_EQ(results_->resultListArray(), kept);
        EXPECT_TRUE(NotificationView::visibleBanners().empty());
    }
    // Its own failure says so and keeps the list.
    ServiceSearchEvent failed;
    // The same kind of event with the screen's own tag does raise the banner, which shows that the
    // silence above came from the tag.
    failed.tag = std::string(SearchResultsViewController::kSearchTag);
    failed.status = ServiceSearchStatus::Failed;
    results_->serviceSearchChanged(failed);
    EXPECT_TRUE(bannerShows(platform::localizedString("Connection Error")));
    EXPECT_EQ(results_->resultListArray(), kept);
}

// Leaving while its search runs cancels that search by tag, and coming back
// sends it again.
TEST_F(SearchResultsTest, ASearchCutOffByLeavingIsSentAgainOnReturn) {
    activateAndSync();
    auto& queue = lumora().directorySearchQueue();
    // Suspended before the screen opens, so its search is still waiting in the queue when the
    // screen is covered.
    queue.setSuspended(true);
    openResults({item("photo.jpg")}, "kiosk");
    ASSERT_TRUE(results_->isSearching());
    auto cover = std::make_shared<platform::ViewController>();
    dashboard()->navigationController()->pushViewController(cover, false);
    step(0.5);
    // Leaving clears both the searching state and the overlay at once, while the queue is still
    // held.
    EXPECT_FALSE(results_->isSearching());
    EXPECT_FALSE(results_->loadingView()->loading());
    // The queue must run before the log is checked: a search that had only been left waiting would
    // be sent now and show up in sentWords.
    queue.setSuspended(false);
    ASSERT_TRUE(answered());
    EXPECT_TRUE(sentWords().empty()) << "cancelled before it was sent";
    dashboard()->navigationController()->popViewControllerAnimated(false);
    step(0.5);
    ASSERT_TRUE(answered());
    // One entry: the return sends the search again with the same words, and just once.
    EXPECT_EQ(sentWords(), std::vector<std::string>{"kiosk"});
    EXPECT_EQ(groupNames(0), std::vector<std::string>{"City Print Bastille"});
}

}  // namespace
}  // namespace lumora::test
