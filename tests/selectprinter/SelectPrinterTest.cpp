// The printer selection against the simulated cloud service: where it
// starts, when it searches, how it groups what it finds, what it opens and
// how it is left.
#include <gtest/gtest.h>

#include "Destinations/Details/ServiceDetailsViewController.h"
#include "Destinations/Grid/TileButton.h"
#include "Services/Tasks/Search/SearchArguments.h"
#include "tests/selectprinter/SelectPrinterFixture.h"
#include "tests/widgets/BannerText.h"

namespace lumora::test {
namespace {

using platform::InputResult;
using platform::ScreenInput;

// The tab is chosen from the state found at opening, so both switches are set before open(). Each
// case is a complete run of the application: launch, look, terminate.
TEST_F(SelectPrinterScreenTest, StartsOnProvidersWithThePublicDirectoryElseOnNearby) {
    struct Case {
        bool publicActive;
        bool localPrinters;
        int tab;
        const char* title;
    };
    for (const Case& c : {Case{true, false, SelectPrinterViewController::kTabProviders, "Providers"},
                          Case{false, true, SelectPrinterViewController::kTabNearby, "Nearby"}}) {
        SCOPED_TRACE(c.title);
        activatePublic(c.publicActive);
        setLocalPrintersActive(c.localPrinters);
        open("phone480", {item("a.jpg")});
        EXPECT_EQ(screen_->selectedTab(), c.tab);
        EXPECT_EQ(screen_->title(), c.title);
        ASSERT_TRUE(screen_->tabBar()->selectedItem());
        EXPECT_EQ(screen_->tabBar()->selectedItem()->tag(), c.tab);
        EXPECT_EQ(screen_->lastSelectedTabBarItem(), screen_->tabBar()->selectedItem());
        // The Providers face hides the search bar; Nearby shows it.
        EXPECT_EQ(screen_->serviceSearchBar()->isHidden(),
                  c.tab == SelectPrinterViewController::kTabProviders);
        // Opening starts searches on worker threads. They have to answer before the application is
        // terminated, or a late answer could arrive in the next case's run.
        ASSERT_TRUE(searchesSettled());
        // The test's own reference goes first, so that it does not keep the screen alive past the
        // application it belongs to.
        screen_.reset();
        shell->applicationWillTerminate(app());
        app().reset();
    }
}

TEST_F(SelectPrinterScreenTest, ProvidersShowTheAcceleratedDirectoriesOnly) {
    activateAndSync();
    open("phone480", {item("photo.jpg")});
    ASSERT_TRUE(searchesSettled());
    std::vector<std::string> ids;
    for (const auto& directory : screen_->directoriesToPrintArray())
        ids.push_back(directory->DirectoryId().value_or(""));
    // The grid's order is not under test. The expected list has to be in sorted order as well,
    // which holds as long as kSamplePartnerId sorts after "copyCorner".
    std::sort(ids.begin(), ids.end());
    // "plainText" lacks the accelerator bit.
    EXPECT_EQ(ids, (std::vector<std::string>{"copyCorner", kSamplePartnerId}));
    EXPECT_FALSE(screen_->directoryPrintingContainer()->isHidden());
    EXPECT_TRUE(screen_->emptyNearView()->isHidden());
    EXPECT_EQ(screen_->directoryPrintingGrid()->directories().size(), 2u);
}

// What a refresh starts and tells, by location use, connection, searchable
// directories and tab.
TEST_F(SelectPrinterScreenTest, RefreshDecisionTable) {
    // The first four flags are conditions, the next four members are expectations. location means
    // that the user allows its use, while position, last and true by default, means that a place
    // is known; only one row needs to turn it off. A null banner means that no banner at all may
    // be visible.
    struct Case {
        const char* name;
        bool location;
        bool online;
        bool directories;
        bool nearbyTab;
        bool searches;
        bool fetches;
        const char* banner;  // text key, or nothing
        bool alert;
        // Where the user stands is known.
        bool position = true;
    };
    // The two rows without location differ only in the tab: the directory fetch goes out in both,
    // but the banner belongs to Nearby, whose results depend on the place. Offline stops both
    // kinds of request, and so does having no directory, which is told by an alert instead of a
    // banner.
    const Case cases[] = {
        {"all well, Nearby", true, true, true, true, true, true, nullptr, false},
        {"all well, Providers", true, true, true, false, true, true, nullptr, false},
        {"no location, Nearby", false, true, true, true, false, true, "notification18", false},
        {"no location, Providers", false, true, true, false, false, true, nullptr, false},
        // Allowed, but nowhere yet: nothing near can be found, and the
        // user hears so rather than of a search that found nothing.
        {"no position, Nearby", true, true, true, true, false, true, "notification18", false, false},
        {"offline", true, false, true, true, false, false, "notification9", false},
        {"no directory", true, true, false, true, false, false, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        activatePublic(c.directories);
        platform::LocationManager::setAuthorizationStatus(
            c.location ? platform::LocationAuthorizationStatus::AuthorizedWhenInUse
                       : platform::LocationAuthorizationStatus::Denied);
        platform::Reachability::setSimulatedStatus(
            c.online ? platform::Reachability::NetworkStatus::ReachableViaWiFi
                     : platform::Reachability::NetworkStatus::NotReachable);
        platform::LocationServices::setCurrentLocation(
            c.position ? std::optional(platform::Location{48.8566, 2.3522, 10.0}) : std::nullopt);
        open("phone480", {item("a.jpg")});
        ASSERT_TRUE(searchesSettled());
        // The tab at opening depends on the public directory, so the wanted one is tapped only
        // when the screen did not start on it.
        if (c.nearbyTab && screen_->selectedTab() != SelectPrinterViewController::kTabNearby) {
            ASSERT_EQ(ScreenInput::tap("Nearby"), InputResult::Done);
        } else if (!c.nearbyTab && screen_->selectedTab() != SelectPrinterViewController::kTabProviders) {
            ASSERT_EQ(ScreenInput::tap("Providers"), InputResult::Done);
        }
        // The first layout already refreshes, so the row without directories has an alert up by
        // now. It is dismissed so that the one checked later can only come from refreshClicked().
        if (auto alert = app().topAlert()) alert->dismissWithClickedButtonIndex(0, false);
        step(6);  // earlier banners leave
        // Opening the screen and changing tabs may have sent requests already. Only the growth
        // after these counts is put down to the refresh.
        const auto searchesBefore = searchRequests();
        const auto fetchesBefore = sim.requestsTo("/ppl/directory/").size();
        screen_->refreshClicked();
        ASSERT_TRUE(searchesSettled());
        EXPECT_EQ(searchRequests() > searchesBefore, c.searches);
        EXPECT_EQ(sim.requestsTo("/ppl/directory/").size() > fetchesBefore, c.fetches);
        if (c.banner) {
            EXPECT_TRUE(bannerShows(platform::localizedString(c.banner)));
        }
        // Checked in both directions: a row without a text must show no banner of any kind, not
        // merely lack a certain one.
        EXPECT_EQ(NotificationView::visibleBanners().empty(), c.banner == nullptr);
        auto alert = app().topAlert();
        EXPECT_EQ(static_cast<bool>(alert), c.alert);
        if (alert) {
            EXPECT_EQ(alert->title(), platform::localizedString("Information"));
            alert->dismissWithClickedButtonIndex(0, false);
        }
        EXPECT_FALSE(screen_->isLoadingNearby());
        EXPECT_FALSE(screen_->isLoadingDirectoryFetch());
        screen_.reset();
        shell->applicationWillTerminate(app());
        app().reset();
        platform::Reachability::resetSimulation();
        // Gives this case's banners time to leave, since visibleBanners() is a static list that
        // the next case reads too.
        step(6);
    }
}

// The alert serves as the sign of a refresh: with nothing to search each refresh raises one, so
// its absence after a layout shows that the layout did not refresh.
TEST_F(SelectPrinterScreenTest, LayingOutAgainNeitherSearchesNorAlertsAgain) {
    activatePublic(false);  // nothing to search: every refresh alerts
    open("tablet", {item("a.jpg")});
    auto alert = app().topAlert();
    ASSERT_TRUE(alert) << "the first layout refreshes";
    alert->dismissWithClickedButtonIndex(0, false);
    step(0.5);
    // The rotation lays the screen out at a new size; the forced layout below repeats it at an
    // unchanged size. Neither may count as the first layout again.
    app().rotateToDeviceOrientation(platform::DeviceOrientation::LandscapeLeft);
    step(1);
    screen_->view()->setNeedsLayout();
    screen_->view()->layoutIfNeeded();
    step(1);
    EXPECT_FALSE(app().topAlert());
    // The refresh button still refreshes.
    screen_->refreshClicked();
    EXPECT_TRUE(app().topAlert());
}

// Hands made-up events straight to the screen's handler, which tells its own searches from those
// of other screens by the event's tag.
TEST_F(SelectPrinterScreenTest, AFailedOrForeignSearchAnswer) {
    activateAndSync();
    open("phone480", {item("a.jpg")});
    ASSERT_EQ(ScreenInput::tap("Nearby"), InputResult::Done);
    ASSERT_TRUE(searchesSettled());
    // auto takes a copy, so a later change to the screen's list would show in the comparison. The
    // list must not be empty, or being left alone could not be told from being cleared.
    const auto kept = screen_->resultListArray();
    ASSERT_FALSE(kept.empty());

    // Another screen's search leaves the lists alone.
    ServiceSearchEvent foreign;
    // The event carries a successful status and no services, so a screen that took it for its own
    // would have nothing to show in place of its printers.
    foreign.status = ServiceSearchStatus::AllResults;
    foreign.tag = "SearhResultsController";
    screen_->serviceSearchChanged(foreign);
    EXPECT_EQ(screen_->resultListArray(), kept);

    // A failed nearby search ends the loading and says so.
    screen_->refreshClicked();
    // The loading flag is up as soon as refreshClicked() returns, before any answer can be
    // handled. Without it the check after the failure would prove nothing.
    ASSERT_TRUE(screen_->isLoadingNearby());
    // Cancels the real search, so that its answer does not mix with the failure made up below.
    KVLumoraService::sharedKVLumoraService().cancelSearchs();
    ServiceSearchEvent failed;
    failed.status = ServiceSearchStatus::Failed;
    failed.tag = SelectPrinterViewController::kNearbyTag;
    screen_->serviceSearchChanged(failed);
    EXPECT_FALSE(screen_->isLoadingNearby());
    EXPECT_FALSE(screen_->loadingView()->loading());
    EXPECT_TRUE(bannerShows(platform::localizedString("Connection Error")));
    // The failure ends on the empty view, although the search before it had found printers.
    EXPECT_FALSE(screen_->emptyNearView()->isHidden());
    // The refresh also put work on the queues besides the search that was cancelled. It has to run
    // out before the fixture is torn down.
    ASSERT_TRUE(settleQueues());
}

// A refresh while the cloud service is down fails twice over (the nearby
// search and the directory fetch, each also heard by the shell): the user
// reads it once, in the screen's own banner above its tabs.
class SelectPrinterServiceDownTest : public SelectPrinterScreenTest,
                                     public ::testing::WithParamInterface<const char*> {};

TEST_P(SelectPrinterServiceDownTest, ARefreshIsToldOnceInTheScreensOwnBanner) {
    activateAndSync();
    open(GetParam(), {item("a.jpg")});
    ASSERT_EQ(ScreenInput::tap("Nearby"), InputResult::Done);
    ASSERT_TRUE(searchesSettled());
    step(6);  // earlier banners leave
    // Starting from no banner is what lets the count below stand for this refresh alone.
    ASSERT_TRUE(NotificationView::visibleBanners().empty());

    // The service goes down only now, because the directories and the first search needed it to
    // answer.
    sim.stop();
    screen_->refreshClicked();
    // Waits for both the search and the directory fetch to fail. A second banner would be up by
    // the time they are counted.
    ASSERT_TRUE(searchesSettled());
    const auto banners = NotificationView::visibleBanners();
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0]->notificationLabel()->text(), platform::localizedString("Connection Error"));
    // The text alone would not tell who raised the banner. Its superview shows that it hangs in
    // the screen's container and not in one of the shell's.
    EXPECT_EQ(banners[0]->view()->superview(), screen_->errorNotificationContainer().get());
}

// Runs the test once for each device profile. The strings reach open() through GetParam(), so they
// have to be names that useProfile() accepts.
INSTANTIATE_TEST_SUITE_P(Devices, SelectPrinterServiceDownTest, ::testing::Values("phone480", "tablet"));

TEST_F(SelectPrinterScreenTest, RowsAndTilesOpenOneScreenEachWithTheContentTheyTake) {
    activateAndSync();
    open("phone480", {item("photo.jpg"), mailBody("Email Message.html"), mailBody("Email Message.mht")});
    ASSERT_TRUE(searchesSettled());
    // Counted with the printer selection already on the stack, so one more means exactly one
    // screen opened from it.
    const auto stackBefore = shell->navControl()->viewControllers().size();

    // A partner tile: its details, with its nearest desk.
    auto tiles = screen_->directoryPrintingGrid()->tiles();
    ASSERT_FALSE(tiles.empty());
    // Two selections with no step between them stand for a quick double tap: the second arrives
    // before the first screen has had time to settle, and must not push another.
    screen_->directoryGridDidSelectDirectoryOfType(kSamplePartnerId, "PARTNER");
    screen_->directoryGridDidSelectDirectoryOfType(kSamplePartnerId, "PARTNER");
    step(1);
    EXPECT_EQ(shell->navControl()->viewControllers().size(), stackBefore + 1) << "one tap, one screen";
    auto details =
        std::dynamic_pointer_cast<ServiceDetailsViewController>(shell->navControl()->topViewController());
    ASSERT_TRUE(details);
    ASSERT_TRUE(details->currentDirectory());
    EXPECT_EQ(details->currentDirectory()->DirectoryId(), std::optional<std::string>(kSamplePartnerId));
    // A partner is no enterprise destination: it takes the ".html" body.
    std::vector<std::string> handed;
    for (const auto& content : details->originalPrintContent()) handed.push_back(content->fileName());
    // Three items were opened and two are handed on: the ".mht" rendition of the mail body is left
    // out, so the same message is not passed twice.
    EXPECT_EQ(handed, (std::vector<std::string>{"photo.jpg", "Email Message.html"}));

    // Brings the printer selection back to the top, since the tap on "Nearby" below needs its tab
    // bar on screen.
    shell->navControl()->popViewControllerAnimated(false);
    step(1);
    // A nearby row: the service's details.
    ASSERT_EQ(ScreenInput::tap("Nearby"), InputResult::Done);
    ASSERT_TRUE(searchesSettled());
    // The front desk takes the photo, not the mail body: partly supported.
    ASSERT_FALSE(screen_->resultListArrayPartial().empty());
    // The index path is section 1, row 0. Section 1 holds the partly supported services, which is
    // why resultListArrayPartial()[0] is the service expected below.
    screen_->tableViewDidSelectRowAtIndexPath(*screen_->resultTableView(), {1, 0});
    step(1);
    details =
        std::dynamic_pointer_cast<ServiceDetailsViewController>(shell->navControl()->topViewController());
    ASSERT_TRUE(details);
    ASSERT_TRUE(details->currentService());
    // Compares object ids and not pointers, so the check also holds if the two screens keep
    // separate objects for the same stored service.
    EXPECT_EQ(details->currentService()->objectId(), screen_->resultListArrayPartial()[0]->objectId());
    // The desk takes only the photo, yet two items arrive. Content that a service does not support
    // is therefore still passed on to its details.
    EXPECT_EQ(details->originalPrintContent().size(), 2u);
}

// A directory the service lists without a type counts as an enterprise one:
// its tile opens the enterprise printers, as an ENTERPRISE tile does.
TEST_F(SelectPrinterScreenTest, ATileWhoseDirectoryHasNoTypeOpensTheEnterprisePrinters) {
    activateAndSync();
    open("phone480", {item("photo.jpg")});
    ASSERT_TRUE(searchesSettled());
    // The type is deliberately never set. Id and name are enough for the grid to make a tile.
    auto typeless = mainContext()->insertNew<LMDirectory>();
    typeless->setDirectoryId(std::string("untyped"));
    typeless->setName(std::string("Untyped prints"));
    ASSERT_TRUE(mainContext()->save());
    auto grid = screen_->directoryPrintingGrid();
    // Gives the grid its directories directly, in place of a search answer, so the simulated
    // service needs no such entry.
    grid->informNearbyDidFinishLoading({typeless});
    step(0.3);
    std::shared_ptr<TileButton> tile;
    // Looks the tile up by its id, as its place among the grid's tiles is not fixed by this test.
    for (const auto& candidate : grid->tiles())
        if (candidate->directoryId() == "untyped") tile = candidate;
    ASSERT_TRUE(tile);
    // The missing type reaches the tile as an empty string, and that is the value the choice of
    // screen has to cope with.
    EXPECT_EQ(tile->directoryType(), "");
    const auto stackBefore = shell->navControl()->viewControllers().size();
    // A real tap covers the whole way from the tile through the grid to the screen, which calling
    // the selection method directly would skip.
    ASSERT_EQ(ScreenInput::tapOnView(*tile), InputResult::Done);
    step(1);
    EXPECT_EQ(shell->navControl()->viewControllers().size(), stackBefore + 1);
    EXPECT_EQ(topClass(), "EnterpriseServicesViewController");
}

// A PDF from another app with only Wi-Fi printing on and no position known:
// the screen (the tablet's sheet) says that location services are off in a
// banner across it, its words read whole at the banner's font size on
// every device (on a phone they take three lines); no search is made, so
// none can be told as a connection error.
TEST_F(SelectPrinterScreenTest, TheLocationBannerCrossesTheScreenAndIsReadWholeOnEveryDevice) {
    struct Case {
        const char* profile;
        bool landscape;
    };
    for (const Case& c :
         {Case{"phone480", false}, Case{"phone568", false}, Case{"tablet", false}, Case{"tablet", true}}) {
        SCOPED_TRACE(std::string(c.profile) + (c.landscape ? ", landscape" : ""));
        // The fixture has already allowed location use, so the banner here comes from the unknown
        // position and not from a refusal. With the public directory off and local printers on,
        // the screen starts on Nearby. All of this must be set before open(), because the first
        // layout refreshes.
        platform::LocationServices::setCurrentLocation(std::nullopt);
        activatePublic(false);
        setLocalPrintersActive(true);
        open(c.profile, {item("report.pdf", "%PDF-1.4")}, "OPENIN");
        ASSERT_TRUE(searchesSettled());
        if (c.landscape) {
            // Turns the tablet while the banner is already up, so its strip and picture have to
            // follow the new width instead of keeping the one they were shown with.
            app().rotateToDeviceOrientation(platform::DeviceOrientation::LandscapeLeft);
            step(1);
        }
        step(0.5);
        ASSERT_EQ(screen_->selectedTab(), SelectPrinterViewController::kTabNearby);
        const std::string text = platform::localizedString("notification18");
        EXPECT_TRUE(bannerShows(text));
        EXPECT_FALSE(bannerShows(platform::localizedString("Connection Error")));
        ASSERT_FALSE(NotificationView::visibleBanners().empty());
        const auto banner = NotificationView::visibleBanners().back();
        // The strip's frame is in its superview's coordinates, so its edges are compared with that
        // view's bounds. Left edge at 0 and equal lower edges mean that it sits flush at the
        // bottom.
        const auto strip = banner->view()->frame();
        const auto host = banner->view()->superview()->bounds();
        EXPECT_DOUBLE_EQ(strip.width(), screen_->view()->bounds().width());
        // On the tablet, matching the screen's width is not enough: this also rules out a sheet
        // and strip that are both only 320 points wide.
        if (std::string(c.profile) == "tablet") {
            EXPECT_GT(strip.width(), 320);
        }
        EXPECT_DOUBLE_EQ(strip.minX(), 0);
        EXPECT_DOUBLE_EQ(strip.maxY(), host.maxY());
        // Its picture spans it too, not the 320 points it was made with.
        EXPECT_DOUBLE_EQ(banner->backgroundImageView()->frame().width(), strip.width());
        EXPECT_DOUBLE_EQ(banner->backgroundImageView()->frame().height(), strip.height());
        EXPECT_TRUE(readsWhole(*banner));
        screen_.reset();
        shell->applicationWillTerminate(app());
        app().reset();
        step(6);
    }
}

// Goes through two ways of leaving, from the selection itself and from a screen above it. It
// checks that listening stops and also that the objects are really released.
TEST_F(SelectPrinterScreenTest, LeavingByAnyRouteEndsTheListening) {
    activateAndSync();
    // Home, from the phone's stack.
    open("phone480", {item("a.jpg")});
    ASSERT_TRUE(screen_->isListening());
    AppAdditions::forceHome(*screen_, false);
    step(1);
    EXPECT_FALSE(screen_->isListening());
    // Covered by the screen it opened: still listening.
    std::weak_ptr<SelectPrinterViewController> gone = screen_;
    screen_.reset();
    step(1);
    EXPECT_TRUE(gone.expired()) << "nothing keeps a screen that left";

    // Opens the selection again in the same run, straight from the dashboard, as going home did
    // not end the application.
    AppAdditions::printMultipleContentSource(*dashboard(), {item("b.jpg")}, "PICTURESAPP");
    step(0.5);
    screen_ = findScreen();
    ASSERT_TRUE(screen_);
    ASSERT_TRUE(searchesSettled());
    screen_->directoryGridDidSelectDirectoryOfType(kSamplePartnerId, "PARTNER");
    step(1);
    // Being covered by the details is not leaving: the screen stays on the stack and has to keep
    // hearing events for when it is uncovered.
    EXPECT_TRUE(screen_->isListening());
    // The grid's timer ends with the screen.
    auto grid = std::weak_ptr<DirectoryPrintingGrid>(screen_->directoryPrintingGrid());
    // Goes home from the details, so the selection leaves the stack while it is not the visible
    // screen. It must still stop listening and let go of its grid.
    AppAdditions::forceHome(*shell->navControl()->topViewController(), false);
    step(1);
    screen_.reset();
    step(1);
    EXPECT_TRUE(grid.expired());
}

// The answer goes by button index: 0 is "Yes" and leaves, 1 is "No" and stays. back() itself only
// raises the alert for this source.
TEST_F(SelectPrinterScreenTest, BackAsksFirstForThePicturesOfTheCamera) {
    activateAndSync();
    open("phone480", {item("shot.jpg")}, kCameraContentSource);
    ASSERT_TRUE(screen_->showConfirmationBackButton());
    screen_->back();
    auto alert = app().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), SelectPrinterViewController::kLeaveAlertTag);
    // "No" keeps the screen and its listening.
    ASSERT_TRUE(alert->clickButtonAtIndex(1));
    step(1);
    EXPECT_EQ(findScreen(), screen_);
    EXPECT_TRUE(screen_->isListening());
    // "Yes" leaves.
    screen_->back();
    ASSERT_TRUE(app().topAlert());
    ASSERT_TRUE(app().topAlert()->clickButtonAtIndex(0));
    step(1);
    // screen_ still holds the screen that left, which is what allows asking it afterwards whether
    // it is listening.
    EXPECT_NE(findScreen(), screen_);
    EXPECT_FALSE(screen_->isListening());

    // Any other source leaves at once.
    AppAdditions::printMultipleContentSource(*dashboard(), {item("b.jpg")}, "PICTURESAPP");
    step(0.5);
    auto second = findScreen();
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->showConfirmationBackButton());
    second->back();
    step(1);
    EXPECT_FALSE(app().topAlert());
    EXPECT_EQ(topClass(), "DashBoardViewController");
    // This screen was left without waiting for the searches it started, so the queues are emptied
    // before teardown.
    ASSERT_TRUE(settleQueues());
}

// First looks at the tab with nothing stored, then stores entries and enters it again.
TEST_F(SelectPrinterScreenTest, ShortcutsListStoredFavouritesAndLastUsedWithoutRemovedServices) {
    activateAndSync();
    open("phone480", {item("a.jpg")});
    ASSERT_EQ(ScreenInput::tap("Shortcuts"), InputResult::Done);
    step(1);
    EXPECT_EQ(screen_->selectedTab(), SelectPrinterViewController::kTabShortcuts);
    EXPECT_FALSE(screen_->emptyShortcutsView()->isHidden());
    // This tab has no refresh button at all, not just a hidden one.
    EXPECT_FALSE(screen_->refreshButton());
    EXPECT_EQ(screen_->tableViewHeightForHeaderInSection(*screen_->acceleratorTableView(), 0), 0.0);

    auto main = mainContext();
    auto keep = main->insertNew<Service>();
    keep->setName("Kept printer");
    keep->setServiceId("kept");
    auto removed = main->insertNew<Service>();
    removed->setName("Removed printer");
    removed->setServiceId("removed");
    ASSERT_TRUE(main->save());
    // Both services become favourites before one is deleted, so the list has to cope with a
    // service that disappeared after it was marked.
    DataAccessHelper::updateFavorite(keep);
    DataAccessHelper::updateFavorite(removed);
    DataAccessHelper::updateLastUsed(keep);
    main->deleteObject(removed);
    ASSERT_TRUE(main->save());

    // Leaves the tab and comes back, because the entries were stored while it was already showing.
    // They are expected once it has been chosen anew.
    ASSERT_EQ(ScreenInput::tap("Nearby"), InputResult::Done);
    ASSERT_EQ(ScreenInput::tap("Shortcuts"), InputResult::Done);
    step(1);
    ASSERT_EQ(screen_->favoritesArray().size(), 1u);
    // Pointers can be compared here: keep was inserted in the main context, and the screen is
    // expected to show that same object.
    EXPECT_EQ(screen_->favoritesArray()[0]->Service(), keep);
    ASSERT_EQ(screen_->lastUsedArray().size(), 1u);
    EXPECT_EQ(screen_->lastUsedArray()[0]->Service(), keep);
    EXPECT_TRUE(screen_->emptyShortcutsView()->isHidden());
    // The same head had height 0 while there were no favourites, so its height follows the content
    // of its section.
    EXPECT_EQ(screen_->tableViewHeightForHeaderInSection(*screen_->acceleratorTableView(), 0),
              SelectPrinterViewController::kHeadHeight);
    EXPECT_EQ(screen_->tableViewTitleForHeaderInSection(*screen_->acceleratorTableView(), 1),
              platform::localizedString("Last Used"));
    ASSERT_TRUE(settleQueues());
}

// "Map" works as a button more than as a tab: it opens a screen of its own. The bar, the selected
// tab and the remembered item must all still say Nearby, so that they agree when the user comes
// back.
TEST_F(SelectPrinterScreenTest, TheMapTabKeepsThePreviousTabChosen) {
    activateAndSync();
    open("phone480", {item("a.jpg")});
    ASSERT_EQ(ScreenInput::tap("Nearby"), InputResult::Done);
    ASSERT_TRUE(searchesSettled());
    ASSERT_EQ(ScreenInput::tap("Map"), InputResult::Done);
    step(1);
    EXPECT_EQ(topClass(), "MapSearchResultViewController");
    EXPECT_EQ(screen_->tabBar()->selectedItem()->tag(), SelectPrinterViewController::kTabNearby);
    EXPECT_EQ(screen_->selectedTab(), SelectPrinterViewController::kTabNearby);
    EXPECT_EQ(screen_->lastSelectedTabBarItem()->tag(), SelectPrinterViewController::kTabNearby);
}

TEST_F(SelectPrinterScreenTest, KeywordSearchTrimsSpacesAndTabsOnly) {
    activateAndSync();
    open("phone480", {item("a.jpg")});
    // The leading space and tab go. At the end the last character is a newline, which is not
    // trimmed, so trimming stops there at once and the tab and space before it stay too.
    auto request = screen_->keywordSearchArguments(" \tfront desk\t \n");
    EXPECT_EQ(request->keywords(), "front desk\t \n");
    EXPECT_EQ(request->segments(), std::optional<std::string>("0"));
    EXPECT_EQ(request->maxResults(), 50);
    EXPECT_FALSE(request->nearBy());
    EXPECT_TRUE(request->directories().empty()) << "\"All\" is on: the default directories";
    // The request above is only built and looked at. What is waited for here are the searches that
    // opening the screen started.
    ASSERT_TRUE(searchesSettled());
}

}  // namespace
}  // namespace lumora::test
