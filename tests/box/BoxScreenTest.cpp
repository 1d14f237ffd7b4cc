/*
 * Drives the Box source through the running shell against a simulated service, and checks what the
 * user would see together with what the service was asked for. Most cases launch the shell, open
 * the source, sign in and wait for the root listing, then tap rows or press buttons and turn the
 * main loop until the work has ended. Results are read from the screen's own state, from the print
 * hand-offs the fixture records and from the simulator's request log. Faults are scripted, and the
 * log cleared, before the action that sends the requests concerned. The last fixture needs no
 * shell: it renders the sign-in panels by themselves and counts pixel colours.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "App/Kit/Cloud/BoxAuthorization.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Render/Renderer.h"
#include "Sources/CloudStorage/Common/CloudFolderPath.h"
#include "Sources/CloudStorage/Dropbox/DropboxAuthenticationView.h"
#include "tests/box/BoxScreenFixture.h"
#include "tests/content/JobFolderListing.h"
#include "tests/content/LateReplyWalk.h"
#include "tests/render/RenderFixture.h"
#include "tests/support/ReusedRows.h"

namespace lumora::test {
namespace {

using platform::localizedString;

// Where a view's bottom edge lies in the window.
double windowBottom(const platform::View& view) {
    // Starts from the view's height, and the loop then adds the view's own origin followed by each
    // ancestor's. A view 44 high at y 300 in a parent at y 20 gives 44 + 300 + 20 = 364. Only
    // frame origins are summed, so a scrolled ancestor would not be accounted for.
    double y = view.frame().size.height;
    for (const auto* v = &view; v != nullptr; v = v->superview()) y += v->frame().origin.y;
    return y;
}

TEST_F(BoxScreenTest, ConnectPanelThenSignInListsTheRootAsAllFiles) {
    launchOn();
    openSource();
    auto s = screen();
    auto panel = s->boxAuthView();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->view()->isHidden());
    EXPECT_EQ(panel->title()->text(), localizedString("connect_boxnet"));
    EXPECT_EQ(panel->description()->text(), localizedString("kv_not_remove_boxnet_files"));
    // The image is the failure mark, so it must stay hidden until something has gone wrong.
    EXPECT_TRUE(panel->loginImage()->isHidden());
    EXPECT_EQ(s->title(), "Box");
    // Connect presents the sign-in sheet over the screen.
    s->loginPressed();
    step(0.5);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<BoxAuthorizationNavigationController>(s->presentedViewController()));
    signIn();
    ASSERT_TRUE(waitForListing());
    EXPECT_TRUE(panel->view()->isHidden());
    // At the first listing there is no folder object for the root, and the title is the localized
    // text rather than a name reported by the service.
    EXPECT_FALSE(s->rootFolder());
    EXPECT_EQ(s->title(), localizedString("All Files"));
    EXPECT_EQ(rowNames(),
              (std::vector<std::string>{"Welcome.pdf", "Notes.txt", "Photos", "Documents", "Empty"}));
    // Every page of the listing asked for the fields the rows need.
    const auto listings = sim_.requestsTo("/2.0/folders/0/items");
    // Stops the test here when nothing was asked, since calling back() on an empty vector is
    // undefined.
    ASSERT_FALSE(listings.empty());
    EXPECT_NE(listings.back().query.find("path_collection"), std::string::npos);
    // The sheet has gone and the token is in the secure store.
    EXPECT_FALSE(s->presentedViewController());
    EXPECT_TRUE(KeychainAppService::boxToken());
}

// Two notices are posted by the same foreign sender. The refresh error must leave the panel as it
// was, while the authentication error must bring up the failure mark, because the screen does not
// filter that one by sender.
TEST_F(BoxScreenTest, SignInErrorsOfAnySenderShowTheFailurePanelRefreshErrorsOnlyTheSessions) {
    launchOn();
    openSource();
    auto& center = platform::NotificationCenter::defaultCenter();
    // Only the address of this local is used: it is a sender that cannot be the session, and its
    // value plays no part.
    const int stranger = 0;
    // A refresh error of someone else is not the session's.
    center.postNotificationName(platform::kBoxSessionDidReceiveRefreshError,
                                platform::BoxSessionNotice{&stranger, std::nullopt});
    step(0.2);
    EXPECT_TRUE(screen()->boxAuthView()->loginImage()->isHidden());
    // The sheet's Cancel comes from its container: the screen hears it.
    center.postNotificationName(platform::kBoxSessionDidReceiveAuthenticationError,
                                platform::BoxSessionNotice{&stranger, std::nullopt});
    step(0.2);
    auto panel = screen()->boxAuthView();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->view()->isHidden());
    // This is the same image that was checked as hidden after the refresh error, so the change
    // comes from the second notice alone.
    EXPECT_FALSE(panel->loginImage()->isHidden());
    // The title given stays; the mark alone shows the failure.
    EXPECT_EQ(panel->title()->text(), localizedString("boxnet_auth_network_failure"));
    EXPECT_EQ(panel->description()->text(), localizedString("kv_not_remove_boxnet_files"));
}

// Measures the button in window coordinates on three screen profiles, so an anchor to the top or
// to a fixed height would fail on at least one of differing height. On a screen 480 points high
// the bottom edge belongs at 480 - 93 = 387, which puts the top of the 44-point button at 343.
TEST_F(BoxScreenTest, TheFailurePanelsButtonEndsNinetyThreePointsAboveTheBottom) {
    for (const char* profile : {"phone480", "phone568", "tablet"}) {
        SCOPED_TRACE(profile);
        launchOn(profile);
        openSource();
        screen()->showAuthenticationFailView();
        auto button = screen()->boxAuthView()->loginButton();
        const double height = app().screenBounds().size.height;
        EXPECT_DOUBLE_EQ(windowBottom(*button), height - 93);
        EXPECT_EQ(button->frame().size.height, 44);
        // Each round launches a new shell, so the old one has to be ended first, after its client
        // threads have finished.
        endShell();
    }
}

// The fault is scripted only after the root has been listed, so it hits the listing of Photos and
// not the sign-in. The user stays signed in, which lets Connect list again without another sign-in
// page.
TEST_F(BoxScreenTest, AFailedListingShowsTheFailurePanelAndConnectListsAgain) {
    openSignedIn();
    sim_.scriptFault("/2.0/folders/", {.status = 500});
    tapRow("Photos");
    ASSERT_TRUE(waitForListing());
    auto panel = screen()->boxAuthView();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->view()->isHidden());
    EXPECT_FALSE(panel->loginImage()->isHidden());
    EXPECT_EQ(panel->title()->text(), localizedString("boxnet_auth_network_failure"));
    // The rows of the folder that was left are dropped on failure. This also makes the later wait
    // for five rows meaningful, as old rows cannot satisfy it.
    EXPECT_TRUE(screen()->itemsCollection().empty());
    // Still signed in: Connect lists the root again. The listing may not
    // have begun when the tap returns, so the wait is for its rows.
    screen()->loginPressed();
    // The screen is tested before the rows are read, because rowNames() dereferences it.
    ASSERT_TRUE(waitFor([&] { return screen() && !screen()->isListing() && rowNames().size() == 5u; }));
    EXPECT_TRUE(panel->view()->isHidden());
    EXPECT_EQ(screen()->title(), localizedString("All Files"));
    EXPECT_EQ(rowNames().size(), 5u);
}

// Walks root, Photos, Trip and back up again, checking title and rows at each stop, then enters a
// folder without content.
TEST_F(BoxScreenTest, FoldersGoDownByTheirNamesAndUpByTheReportedParent) {
    openSignedIn();
    openFolder("Photos");
    EXPECT_EQ(screen()->title(), "Photos");
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Beach.png", "Harbour.jpg", "Trip"}));
    openFolder("Trip");
    EXPECT_EQ(screen()->title(), "Trip");
    EXPECT_EQ(rowNames(), std::vector<std::string>{"Map.pdf"});
    // Up twice: each parent as the service reported it, then the root under
    // the service's own name.
    screen()->back();
    ASSERT_TRUE(waitForListing());
    EXPECT_EQ(screen()->title(), "Photos");
    EXPECT_EQ(rowNames().size(), 3u);
    screen()->back();
    ASSERT_TRUE(waitForListing());
    EXPECT_EQ(screen()->title(), "All Files");
    EXPECT_EQ(rowNames().size(), 5u);
    // An empty folder shows the empty view and no table.
    openFolder("Empty");
    EXPECT_FALSE(screen()->emptyView()->isHidden());
    EXPECT_EQ(screen()->noFilesLabel()->text(), localizedString("No files"));
    // The table's hidden state is read only after half a second of main loop time, unlike the
    // empty view and its label, which are checked as soon as the listing ends.
    step(0.5);
    EXPECT_TRUE(screen()->iTunesSharedTableView()->isHidden());
}

using BoxLateReplyTest = LateReplyTest<BoxScreenTest, BoxSimulator::Fault>;

// The first callback tells when no client request is running any more, so the checks come after
// the late replies have ended. The second tells whether the sign-in panel is in view; it tests the
// panel pointer first, as there may be no panel.
TEST_F(BoxLateReplyTest, ALateReplyForAFolderAlreadyLeftChangesNothing) {
    lateRepliesChangeNothing(
        "/2.0/folders/", "Photos", localizedString("All Files"),
        [] { return platform::BoxClient::runningCount() == 0; },
        [&] { return screen()->boxAuthView() && !screen()->boxAuthView()->view()->isHidden(); });
}

// Leaving the root with chosen files would lose the choice, so back asks first. Button 1 keeps the
// screen and button 0 removes it, after which screen() finds nothing on the navigation.
TEST_F(BoxScreenTest, BackAtTheRootAsksOnlyWhileFilesAreChosen) {
    openSignedIn();
    tapRow("Welcome.pdf");
    screen()->back();
    step(0.5);
    auto alert = app().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), BoxPluginViewController::kHomeAlertTag);
    ASSERT_EQ(platform::ScreenInput::chooseAlertButton(1), platform::InputResult::Done) << "No";
    step(0.5);
    EXPECT_TRUE(screen());
    // "Yes" leaves.
    screen()->back();
    step(0.5);
    ASSERT_EQ(platform::ScreenInput::chooseAlertButton(0), platform::InputResult::Done) << "Yes";
    step(0.5);
    EXPECT_FALSE(screen());
    // Unchosen, back leaves at once.
    openSource();
    // No sign-in is needed here: the session of the first opening still holds, so the source lists
    // by itself. The newly opened screen starts without chosen files.
    ASSERT_TRUE(waitForListing());
    screen()->back();
    step(0.5);
    EXPECT_FALSE(app().topAlert());
    EXPECT_FALSE(screen());
}

// Builds a choice over several folders and checks that it survives moving between them, that the
// counters on folder rows follow it, and that it keeps the order in which the files were tapped.
TEST_F(BoxScreenTest, RowsByKindAndTheChoiceAcrossFolders) {
    openSignedIn();
    tapRow("Welcome.pdf");
    tapRow("Notes.txt");
    tapRow("Notes.txt");  // chosen twice: unchosen
    openFolder("Documents");
    // A web link is listed but cannot be chosen or previewed.
    auto link = cellOf("Team site");
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->disableSelection());
    EXPECT_TRUE(link->infoButton()->isHidden());
    EXPECT_EQ(link->thumbnail()->image().name(), "icon_Email_other_64_");
    tapRow("Team site");
    // Only Welcome.pdf is left: Notes.txt was tapped twice and the web link refused the tap.
    EXPECT_EQ(screen()->selectedFiles().size(), 1u);
    auto report = cellOf("Report.doc");
    EXPECT_EQ(report->thumbnail()->image().name(), "files_ico_doc_64_");
    EXPECT_FALSE(report->infoButton()->isHidden());
    tapRow("Report.doc");
    screen()->back();
    ASSERT_TRUE(waitForListing());
    openFolder("Photos");
    openFolder("Trip");
    tapRow("Map.pdf");
    screen()->back();
    ASSERT_TRUE(waitForListing());
    tapRow("Beach.png");
    // The pointer is tested before its hidden state because a cell may have no selection image.
    EXPECT_TRUE(cellOf("Beach.png")->selectedImage() && !cellOf("Beach.png")->selectedImage()->isHidden());
    screen()->back();
    ASSERT_TRUE(waitForListing());
    // Folder rows count the chosen files below them at any depth.
    EXPECT_EQ(cellOf("Photos")->counterLabel()->text(), "2");
    // Photos shows 2 for Beach.png directly in it and Map.pdf one level deeper in Trip, while
    // Documents shows 1 for Report.doc.
    EXPECT_EQ(cellOf("Documents")->counterLabel()->text(), "1");
    // A count of zero may appear as a missing label or as a hidden one, and both are accepted.
    EXPECT_TRUE(!cellOf("Empty")->counterLabel() || cellOf("Empty")->counterLabel()->isHidden());
    std::vector<std::string> chosen;
    for (const auto& f : screen()->selectedFiles()) chosen.push_back(f.boxItem->name);
    // This is the order of tapping. Map.pdf comes before Beach.png although its folder lies
    // deeper.
    EXPECT_EQ(chosen, (std::vector<std::string>{"Welcome.pdf", "Report.doc", "Map.pdf", "Beach.png"}));
}

// Down into folders of other kinds of rows (a web link, pictures) and back:
// each row shown draws as a fresh row of its kind, chosen rows and counters
// included.
TEST_F(BoxScreenTest, ARowShownAgainDrawsAsAFreshRowOfItsKind) {
    openSignedIn();
    tapRow("Notes.txt");
    for (const char* folder : {"Documents", "Photos"}) {
        openFolder(folder);
        // A thumbnail that arrives late changes its row, so the comparison waits until none is
        // being fetched.
        waitForThumbnails();
        EXPECT_EQ(rowsUnlikeFresh(*screen()->iTunesSharedTableView()), std::vector<std::string>{}) << folder;
        // Chooses a row before going up, so the parent's list has something to count. In Photos
        // the first row is Beach.png, which puts a counter on the Photos row when the root is
        // drawn again.
        tapRow(rowNames().front());
        screen()->back();
        ASSERT_TRUE(waitForListing());
        waitForThumbnails();
        EXPECT_EQ(rowsUnlikeFresh(*screen()->iTunesSharedTableView()), std::vector<std::string>{})
            << "back from " << folder;
    }
}

TEST(BoxFolderCounterTest, CountsByWholeIdSegmentsAtAnyDepth) {
    // Each path entry uses the same text for id and name, as only the ids matter to the path.
    const auto item = [](std::string id, std::vector<std::string> path) {
        auto made = std::make_shared<platform::BoxItem>();
        made->id = std::move(id);
        for (auto& p : path) made->pathCollection.emplace_back(p, p);
        return made;
    };
    // The path joins the ancestors' ids from the root down and ends with the item's own id.
    EXPECT_EQ(BoxPluginViewController::pathForBoxModel(*item("789", {"0", "123", "456"})), "0/123/456/789");
    struct Case {
        std::string file;
        std::string folder;
        bool inside;
    };
    // A file lies in a folder when the folder's path is followed by a further whole segment.
    // "0/123/9" begins with the text "0/12" but its second segment is 123, so it is outside. A
    // path is not inside itself, and in "0/1/12/9" the segment 12 sits below another parent, so
    // that is outside "0/12" too.
    for (const Case& c :
         {Case{"0/12/9", "0/12", true}, Case{"0/12/40/9", "0/12", true}, Case{"0/123/9", "0/12", false},
          Case{"0/12", "0/12", false}, Case{"0/1/12/9", "0/12", false}, Case{"0/5", "0", true}}) {
        SCOPED_TRACE(c.file + " in " + c.folder);
        EXPECT_EQ(liesInFolder(c.file, c.folder), c.inside);
    }
}

// Checks the same whole-segment rule through the screen's own counting, with folders 12, 123 and 1
// directly under the root.
TEST_F(BoxScreenTest, AFolderCounterIgnoresAFolderWhoseIdOnlyStartsTheSame) {
    openSignedIn();
    auto s = screen();
    const auto folder = [](std::string id) {
        auto made = std::make_shared<platform::BoxItem>();
        made->id = std::move(id);
        made->kind = platform::BoxItemKind::Folder;
        made->pathCollection = {{"0", "All Files"}};
        return made;
    };
    // Puts one file into folder 12 and two into folder 123. They go straight into the chosen list,
    // since the simulator's tree has no such rows to tap.
    for (const auto& [parent, id] : {std::pair{"12", "9"}, std::pair{"123", "8"}, std::pair{"123", "7"}}) {
        auto file = std::make_shared<platform::BoxItem>();
        file->id = id;
        file->pathCollection = {{"0", "All Files"}, {parent, parent}};
        FileSelectedForPrint chosen;
        chosen.boxItem = file;
        s->selectedFiles().push_back(chosen);
    }
    EXPECT_EQ(s->getSelectedCountForFolder(*folder("12")), 1);
    EXPECT_EQ(s->getSelectedCountForFolder(*folder("123")), 2);
    // The path "0/1" is a textual start of the chosen paths "0/12/9", "0/123/8" and "0/123/7", yet
    // none of them lies in that folder.
    EXPECT_EQ(s->getSelectedCountForFolder(*folder("1")), 0);
}

// Opens Photos at three screen scales and reads the requested size from the log. Only scale 2 asks
// for 64; scale 3 asks for 32, the same as scale 1, so the size does not simply grow with the
// scale.
TEST_F(BoxScreenTest, ThumbnailsOnlyForShownImageRowsAtTheScreensSize) {
    struct Case {
        double scale;
        const char* size;
    };
    for (const Case& c :
         {Case{2.0, "min_height=64"}, Case{3.0, "min_height=32"}, Case{1.0, "min_height=32"}}) {
        SCOPED_TRACE(c.scale);
        launchOn();
        auto profile = platform::DeviceState::current().profile;
        profile.scale = c.scale;
        // The scale is changed after the launch but before the source opens, so the listing and
        // its thumbnail requests run under the new profile.
        app().setDeviceProfile(profile);
        openSource();
        // Needed in each round, because launchOn() logs out of Box.
        signIn();
        ASSERT_TRUE(waitForListing());
        // Drops the requests of sign-in and root listing, so that what follows counts Photos
        // alone.
        sim_.clearLog();
        openFolder("Photos");
        waitForThumbnails();
        const auto asked = sim_.requestsTo("/2.0/files/");
        // Photos has three rows, but Trip is a folder and asks for no thumbnail.
        ASSERT_EQ(asked.size(), 2u);
        for (const auto& r : asked) {
            EXPECT_NE(r.path.find("/thumbnail.png"), std::string::npos) << r.path;
            EXPECT_NE(r.query.find(c.size), std::string::npos) << r.query;
        }
        EXPECT_EQ(screen()->cacheReusableThumbnails().size(), 2u);
        for (const char* name : {"Beach.png", "Harbour.jpg"}) {
            auto cell = cellOf(name);
            EXPECT_FALSE(cell->loadingIndicator()->isAnimating());
            EXPECT_TRUE(cell->thumbnail()->image().image()) << name;
        }
        // Shown again, the rows take their pictures from the cache.
        sim_.clearLog();
        // Reloading rebuilds the rows, and the explicit call afterwards gives the screen the
        // chance to fetch again. With both pictures cached, no request may result.
        screen()->iTunesSharedTableView()->reloadData();
        screen()->downloadThumbnails();
        step(0.5);
        EXPECT_TRUE(sim_.requestsTo("/2.0/files/").empty());
        EXPECT_TRUE(cellOf("Beach.png")->thumbnail()->image().image());
        endShell();
    }
}

TEST_F(BoxScreenTest, AFailedThumbnailShowsTheImageIconAndStopsItsSpinner) {
    openSignedIn();
    // Two failures, one for each image row of Photos. The listing itself uses a folders address
    // and is not affected.
    sim_.scriptFault("/2.0/files/", {.status = 500, .times = 2});
    openFolder("Photos");
    waitForThumbnails();
    for (const char* name : {"Beach.png", "Harbour.jpg"}) {
        SCOPED_TRACE(name);
        auto cell = cellOf(name);
        EXPECT_FALSE(cell->loadingIndicator()->isAnimating());
        EXPECT_EQ(cell->thumbnail()->image().name(), "files_ico_image_64_");
    }
    // A failed thumbnail must not enter the cache, where it would pass for a finished picture.
    EXPECT_TRUE(screen()->cacheReusableThumbnails().empty());
}

// Gets Beach.png into the cache through a preview, then chooses it together with the uncached
// Notes.txt. The run must hand over both in order while asking the service for Notes.txt only.
TEST_F(BoxScreenTest, NextTakesCachedFilesFirstInSelectionOrderAndDownloadsTheRest) {
    openSignedIn();
    openFolder("Photos");
    waitForThumbnails();
    // The preview downloads Beach.png once; a second preview takes it from
    // the cache.
    screen()->openPreviewAtRow(rowOf("Beach.png"));
    // The download has to finish before the list returns, as the second preview depends on the
    // cached file.
    waitForDownloads();
    backToList();
    screen()->openPreviewAtRow(rowOf("Beach.png"));
    step(0.5);
    backToList();
    // Two previews, one content request: the second was served from the cache.
    EXPECT_EQ(sim_.requestsTo(contentPath("/Photos/Beach.png")).size(), 1u);
    tapRow("Beach.png");
    screen()->back();
    ASSERT_TRUE(waitForListing());
    tapRow("Notes.txt");
    // From here the log holds only the run's own requests, so the earlier preview download of
    // Beach.png does not count.
    sim_.clearLog();
    screen()->printerButton();
    waitForDownloads();
    ASSERT_EQ(handOffs_.size(), 1u);
    EXPECT_EQ(handOffs_[0].source, "BOX");
    ASSERT_EQ(handOffs_[0].items.size(), 2u);
    EXPECT_EQ(handOffs_[0].items[0]->fileName(), "Beach.png");
    EXPECT_EQ(handOffs_[0].items[1]->fileName(), "Notes.txt");
    // The cached one carries its thumbnail; the downloaded one none.
    EXPECT_TRUE(handOffs_[0].items[0]->thumbnailPath());
    EXPECT_FALSE(handOffs_[0].items[1]->thumbnailPath());
    EXPECT_TRUE(sim_.requestsTo(contentPath("/Photos/Beach.png")).empty());
    EXPECT_EQ(sim_.requestsTo(contentPath("/Notes.txt")).size(), 1u);
    EXPECT_DOUBLE_EQ(screen()->shownProgress(), 1.0);
    // The files must still be on disk when they have been handed over, because the receiver gets
    // their paths.
    for (const auto& item : handOffs_[0].items) EXPECT_TRUE(std::filesystem::exists(item->url()));
}

// The run takes Welcome.pdf, Notes.txt and Report.doc as indexes 0, 1 and 2. It is cancelled while
// index 1 is held, so one file is finished, one is in progress and one has not been started.
TEST_F(BoxScreenTest, CancelDropsTheRunWithoutABannerAndNextResumesFromTheCache) {
    openSignedIn();
    for (const char* name : {"Welcome.pdf", "Notes.txt"}) tapRow(name);
    openFolder("Documents");
    tapRow("Report.doc");
    // The second download is held by the service and cancelled there.
    sim_.scriptFault(contentPath("/Notes.txt"), {.stall = true});
    screen()->printerButton();
    // The main loop turns meanwhile: the first file's answer waits for it.
    ASSERT_TRUE(waitFor(
        [&] { return screen()->currentPrintDownloadIndex() == 1 && screen()->currentDownloadingFile(); }));
    // Cancel must take effect at once: the two checks after it run without turning the main loop
    // in between.
    screen()->onCancel();
    EXPECT_FALSE(screen()->currentDownloadingFile());
    EXPECT_TRUE(screen()->printableContentForPrint().empty());
    // Whether or not the cancelled request reached the service, it holds
    // nothing more.
    sim_.clearFaults();
    // The held request has to be let go, otherwise its client thread could keep the wait below
    // from ending. The fault was cleared just before, so the second run is not held again.
    sim_.releaseStalls();
    ASSERT_TRUE(waitFor([] { return platform::BoxClient::runningCount() == 0; }));
    // Gives late callbacks of the cancelled run time to do harm before the hand-offs and the
    // banner are checked.
    step(0.5);
    EXPECT_TRUE(handOffs_.empty());
    EXPECT_FALSE(shows(localizedString("boxnet_download_failure_files")));
    // The one cached file is Welcome.pdf, which was complete before the cancel.
    EXPECT_EQ(screen()->cacheReusableFiles().size(), 1u);
    // Next again: the first from the cache, the second and third downloaded.
    sim_.clearLog();
    screen()->printerButton();
    waitForDownloads();
    ASSERT_EQ(handOffs_.size(), 1u);
    std::vector<std::string> names;
    for (const auto& item : handOffs_[0].items) names.push_back(item->fileName());
    EXPECT_EQ(names, (std::vector<std::string>{"Welcome.pdf", "Notes.txt", "Report.doc"}));
    EXPECT_TRUE(sim_.requestsTo(contentPath("/Welcome.pdf")).empty());
    EXPECT_EQ(sim_.requestsTo(contentPath("/Notes.txt")).size(), 1u);
    EXPECT_EQ(sim_.requestsTo(contentPath("/Documents/Report.doc")).size(), 1u);
}

TEST_F(BoxScreenTest, ACancelledOrFailedRunLeavesNoJobFolderBehind) {
    // Each run: the first file held and cancelled, or the second refused.
    const struct {
        // The name only labels a failure's output; held is the simulator path that gets the fault,
        // and cancel tells whether the run is stopped by the user or left to fail.
        const char* name;
        std::string held;
        BoxSimulator::Fault fault;
        bool cancel;
    } cases[] = {
        {"cancelled in its first file", "/Welcome.pdf", {.stall = true}, true},
        {"failed in its second file", "/Notes.txt", {.status = 500}, false},
    };
    openSignedIn();
    // The files are chosen once for both runs, since neither a cancelled nor a failed run clears
    // the choice.
    tapRow("Welcome.pdf");
    tapRow("Notes.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The folders that exist before the run are the baseline, so only those it adds can count
        // as left behind.
        const auto before = jobFoldersNow();
        sim_.clearLog();
        sim_.scriptFault(contentPath(c.held), c.fault);
        screen()->printerButton();
        if (c.cancel) {
            // Waits until the request has reached the simulator, so that the cancel meets a
            // download really under way and not one still to be sent.
            ASSERT_TRUE(sim_.waitForRequestTo(contentPath(c.held), 1, std::chrono::seconds(30)));
            screen()->onCancel();
            sim_.releaseStalls();
        }
        ASSERT_TRUE(waitFor([] { return platform::BoxClient::runningCount() == 0; }));
        step(0.5);
        EXPECT_TRUE(handOffs_.empty());
        // Folders of cached files and thumbnails may stay, because later runs read from them.
        // Their paths are collected after the run, when the caches have their final content.
        std::vector<std::string> kept;
        for (const auto& file : screen()->cacheReusableFiles()) kept.push_back(file.localPath);
        for (const auto& file : screen()->cacheReusableThumbnails()) kept.push_back(file.localPath);
        EXPECT_EQ(foldersLeftBehind(before, kept), std::set<std::filesystem::path>{});
    }
    // The failed run kept its first file for the next.
    EXPECT_EQ(screen()->cacheReusableFiles().size(), 1u);
}

// The same failing file is met twice, first in a print run and then in a preview. Only the run
// tells the user; the preview leaves the list on top and adds nothing to the cache.
TEST_F(BoxScreenTest, DownloadFailuresOfARunShowTheBannerAndOfAPreviewNothing) {
    openSignedIn();
    tapRow("Welcome.pdf");
    tapRow("Notes.txt");
    sim_.scriptFault(contentPath("/Notes.txt"), {.status = 500});
    screen()->printerButton();
    waitForDownloads();
    EXPECT_TRUE(handOffs_.empty());
    EXPECT_TRUE(shows(localizedString("boxnet_download_failure_files")));
    // The finished file stays cached for the next run.
    EXPECT_EQ(screen()->cacheReusableFiles().size(), 1u);
    // Lets the first banner disappear. The preview is checked against the same text, so a banner
    // still showing would make that check fail wrongly.
    step(6);
    EXPECT_FALSE(shows(localizedString("boxnet_download_failure_files")));
    sim_.scriptFault(contentPath("/Notes.txt"), {.status = 500});
    screen()->openPreviewAtRow(rowOf("Notes.txt"));
    waitForDownloads();
    EXPECT_FALSE(shows(localizedString("boxnet_download_failure_files")));
    EXPECT_EQ(screen()->cacheReusableFiles().size(), 1u);
    EXPECT_EQ(shell->navControl()->topViewController(), screen());
}

// Adds files whose names are awkward on disk, sends them through a run and checks where they land.
// The empty file has no bytes to report, yet the bar must still end at 1.0.
TEST_F(BoxScreenTest, EmptyFilesGiveAFullBarAndServiceNamesStayInTheirJobFolders) {
    // The length 12 is given because a string built from the literal alone would end at the null
    // character: 3 letters, the null and 8 more. The long name has 304 characters, more than the
    // 255 allowed below.
    const std::vector<std::string> names = {"..", "a\\b.pdf", std::string("nul\0name.pdf", 12),
                                            std::string(300, 'x') + ".pdf", "empty.txt"};
    for (const auto& name : names) sim_.addFile("/Odd/" + name, name == "empty.txt" ? "" : "odd");
    openSignedIn();
    openFolder("Odd");
    // Chooses the rows directly through the list, which avoids looking them up by their odd names.
    for (const auto& item : screen()->itemsCollection()) {
        FileSelectedForPrint chosen;
        chosen.boxItem = item;
        screen()->selectedFiles().push_back(chosen);
    }
    screen()->printerButton();
    waitForDownloads();
    ASSERT_EQ(handOffs_.size(), 1u);
    EXPECT_EQ(handOffs_[0].items.size(), screen()->itemsCollection().size());
    EXPECT_DOUBLE_EQ(screen()->shownProgress(), 1.0);
    for (const auto& item : handOffs_[0].items) {
        const auto path = item->url();
        // Each file must sit exactly one job folder below the common parent. A name used as it
        // came could break this, as ".." or a separator changes the depth of the path.
        EXPECT_EQ(path.parent_path().parent_path(), PrintableContent::getPathForJob().parent_path()) << path;
        EXPECT_LE(path.filename().string().size(), 255u);
        EXPECT_EQ(path.filename().string().find('\0'), std::string::npos);
        EXPECT_NE(path.filename(), "..");
    }
}

// The failure mark of the Box and Dropbox panels as drawn: the error kind's
// white cross on its red disc, plain to see on the panel's light grey.
class CloudFailureMarkTest : public RenderTest {
protected:
    // Points the bundle at the source tree's resources, so that the real mark is drawn. The
    // setting is static and would carry over to other tests, so TearDown resets it.
    void SetUp() override {
        RenderTest::SetUp();
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
    }
    void TearDown() override {
        platform::MainBundle::setResourcesFolder(std::nullopt);
        RenderTest::TearDown();
    }
};

// Where a view lies in the panel it belongs to.
platform::Rect inPanel(const platform::View& view, const platform::View& panel) {
    auto frame = view.frame();
    // Stops at the panel without adding the panel's own origin, which gives coordinates that fit
    // an image of the panel alone. A mark at (10, 5) in a box at (20, 30) comes out at (30, 35).
    for (const auto* above = view.superview(); above && above != &panel; above = above->superview())
        frame = frame.offsetBy(above->frame().minX(), above->frame().minY());
    return frame;
}

TEST_F(CloudFailureMarkTest, TheMarkIsAWhiteCrossOnARedDisc) {
    // Puts the two unrelated panel types into one shape for the loop. The fail callback captures
    // the panel itself, so it can still be called after the factory function has returned.
    struct Panel {
        std::shared_ptr<platform::View> view;
        std::shared_ptr<platform::ImageView> mark;
        std::function<void()> fail;
    };
    const std::vector<std::pair<std::string, std::function<Panel()>>> cases = {
        {"Box",
         [] {
             auto panel = BoxAuthenticationView::viewFromNib();
             return Panel{panel->view(), panel->loginImage(), [panel] { panel->showAuthenticationFail(); }};
         }},
        {"Dropbox",
         [] {
             auto panel = DropboxAuthenticationView::viewFromNib();
             return Panel{panel->view(), panel->loginImage(), [panel] { panel->showAuthenticationFail(); }};
         }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        auto panel = make();
        ASSERT_TRUE(panel.view && panel.mark);
        // Checked before the failure is raised, so a mark that is simply always visible cannot
        // pass.
        EXPECT_TRUE(panel.mark->isHidden());
        panel.fail();
        ASSERT_FALSE(panel.mark->isHidden());
        EXPECT_EQ(panel.mark->image().describeName(), "KV_Icon_error_");
        const auto size = panel.view->frame().size;
        const auto image = platform::renderViewImage(*panel.view, size, 2.0);
        const auto mark = inPanel(*panel.mark, *panel.view);
        // Inside the disc (its corners left out): red, and the cross white.
        int red = 0, white = 0, other = 0;
        const auto centre = platform::Point{mark.midX(), mark.midY()};
        // One point less than the half width keeps the blended pixels of the disc's rim out of the
        // count. A mark 32 points wide is sampled within a radius of 15.
        const double radius = mark.width() / 2 - 1;
        // At scale 2 a pixel is half a point wide, so steps of 0.5 that begin 0.25 inside the edge
        // visit pixel centres when the mark starts on a pixel boundary.
        for (double y = mark.minY() + 0.25; y < mark.maxY(); y += 0.5) {
            for (double x = mark.minX() + 0.25; x < mark.maxX(); x += 0.5) {
                const double dx = x - centre.x, dy = y - centre.y;
                if (dx * dx + dy * dy > radius * radius) continue;
                const auto p = pixelAt(*image, x, y);
                // The limits leave a gap between the colours: (200, 40, 40) counts as red, (240,
                // 240, 240) as white, and a blend such as (200, 120, 120) as other.
                if (p[0] > 150 && p[1] < 90 && p[2] < 90) {
                    ++red;
                } else if (p[0] > 230 && p[1] > 230 && p[2] > 230) {
                    ++white;
                } else {
                    ++other;
                }
            }
        }
        const int all = red + white + other;
        // A mark without area would give no samples, and the shares below would then say nothing
        // about its colours.
        ASSERT_GT(all, 0);
        // Of 1000 samples more than 500 must be red and more than 100 white, which leaves room for
        // blended pixels along the cross.
        EXPECT_GT(red, all / 2) << red << " red of " << all;
        EXPECT_GT(white, all / 10) << white << " white of " << all;
    }
}

}  // namespace
}  // namespace lumora::test
