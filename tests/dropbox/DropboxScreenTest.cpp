/*
 * Plays the Dropbox source as a user meets it over the launched shell, and checks the screen, the
 * requests that reach the simulator and the files handed on for printing. A test launches, opens
 * the source, signs in by answering the page the application opened, and then taps rows, opens
 * folders, previews or presses Next. The work goes on in the run loop, so each step waits for the
 * listing or the run to end before the screen is read. Clearing the simulator's log marks the
 * point from which requests are counted, and a stalled request holds a download in place until the
 * test has cancelled it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "Platform/UI/AlertView.h"
#include "tests/content/JobFolderListing.h"
#include "tests/content/LateReplyWalk.h"
#include "tests/dropbox/DropboxScreenFixture.h"
#include "tests/support/ReusedRows.h"

namespace lumora::test {
namespace {

using platform::localizedString;

class DropboxSignedInTest : public DropboxScreenTest {
protected:
    // Launches, opens the source, signs in through the page and waits for
    // the root listing.
    void openSignedIn(const std::string& profile = "phone480") {
        launchPastTerms(profile);
        openSource();
        // Must come before the answer below, which is given to the page the application opened
        // last.
        screen()->loginPressed();
        answerSignIn(true);
        ASSERT_TRUE(waitForListing());
        ASSERT_TRUE(holder().isLinked());
    }
    // The name must be a folder's: a tap on a file's row changes the choice of files and opens
    // nothing. The wait watches the loading view, so it relies on the tap having started the load
    // by the time it returns.
    void openFolder(const std::string& name) {
        tapRow(name);
        ASSERT_TRUE(waitForListing());
    }
    // Next and the preview have a flag each, so this one wait serves the end of either run.
    void waitForRunEnd() {
        ASSERT_TRUE(waitFor([&] { return !screen()->loadingPrint() && !screen()->loadingPreview(); }));
    }
    // The preview (or the printer selection) goes; the list is on top again
    // and hears the holder's reports.
    void backToList() {
        shell->navControl()->popToViewController(screen(), false);
        step(0.5);
    }
};

TEST_F(DropboxScreenTest, ConnectPanelThenSignInOpensTheRoot) {
    launchPastTerms();
    openSource();
    auto s = screen();
    auto panel = s->dropboxAuthView();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->view()->isHidden());
    EXPECT_EQ(panel->title()->text(), localizedString("hint85"));
    EXPECT_EQ(panel->description()->text(), localizedString("hint90"));
    // The login image tells the two panels apart: hidden while the source offers to connect, shown
    // after a failed sign-in.
    EXPECT_TRUE(panel->loginImage()->isHidden());
    // Connect opens the service's page in the browser, with PKCE and state.
    s->loginPressed();
    ASSERT_EQ(opened().size(), 1u);
    // rfind with position 0 tests for a prefix: it gives 0 only if the address starts with the
    // simulator's authorize page.
    EXPECT_EQ(opened()[0].rfind(sim_.baseUrl() + "/oauth2/authorize?", 0), 0u);
    EXPECT_TRUE(s->dbAuthenticating());
    answerSignIn(true);
    ASSERT_TRUE(waitForListing());
    // The panel was fetched before the sign-in, so this checks that the same panel is put away.
    EXPECT_TRUE(panel->view()->isHidden());
    EXPECT_EQ(s->foldersStack(), std::vector<std::string>{"/"});
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Welcome.pdf", "Notes.txt", "Photos", "Photos Old",
                                                    "Documents", "Empty"}));
    EXPECT_EQ(s->title(), localizedString("Dropbox"));
    // The token is in the secure store, never in the defaults.
    EXPECT_TRUE(KeychainAppService::dropboxToken());
}

TEST_F(DropboxScreenTest, ADeniedOrForgedAnswerShowsOneFailurePanel) {
    struct Case {
        const char* name;
        bool allow;
        bool forge;
    };
    for (const Case& c : {Case{"denied", false, false}, Case{"wrong state", true, true}}) {
        SCOPED_TRACE(c.name);
        launchPastTerms();
        openSource();
        auto s = screen();
        s->loginPressed();
        if (c.forge) {
            // The user allows the sign-in here, so the code is good and the state is the one thing
            // wrong with the answer.
            auto answer = *sim_.answerSignIn(opened().back(), true);
            answer = answer.substr(0, answer.find("state=")) + "state=forged";
            app().handleOpenURL(answer);
            // Going to the background and back stands for the return from the browser, in the same
            // order as in the fixture's answerSignIn.
            app().setApplicationState(platform::ApplicationState::Background);
            app().setApplicationState(platform::ApplicationState::Active);
            step(0.5);
        } else {
            answerSignIn(false);
        }
        EXPECT_FALSE(holder().isLinked());
        EXPECT_FALSE(s->dbAuthenticating());
        auto panel = s->dropboxAuthView();
        ASSERT_TRUE(panel);
        EXPECT_FALSE(panel->loginImage()->isHidden());
        EXPECT_EQ(panel->title()->text(), localizedString("hint86"));
        // Shown again (appearing, becoming active) it stays one panel.
        s->showAuthenticationFailView();
        // Counts by identity how often the panel's view hangs under the screen; 2 would mean that
        // showing it again had added it again.
        const auto panels = std::count_if(s->view()->subviews().begin(), s->view()->subviews().end(),
                                          [&](const auto& v) { return v == panel->view(); });
        EXPECT_EQ(panels, 1);
        // Neither answer may leave a token at the service; for the forged one this shows that its
        // good code was not exchanged and kept.
        EXPECT_EQ(sim_.liveTokenCount(), 0);
        // Every case launches its own shell, so this one is terminated while the application is
        // still set up, and then both are reset for the next launch.
        shell->applicationWillTerminate(app());
        app().reset();
        shell.reset();
    }
}

TEST_F(DropboxSignedInTest, ConnectWhileLinkedOpensTheRootWithoutASignIn) {
    openSignedIn();
    // The sign-in has already opened a page, so the test compares with this count and not with
    // zero.
    const auto before = opened().size();
    screen()->loginPressed();
    EXPECT_EQ(opened().size(), before);
    ASSERT_TRUE(waitForListing());
    EXPECT_EQ(screen()->foldersStack(), std::vector<std::string>{"/"});
}

TEST_F(DropboxSignedInTest, SelectionSurvivesFoldersAndCountsByWholeSegments) {
    // The service spells this one's folder in capitals.
    sim_.addFile("/PHOTOS/Shells.png", DropboxSimulator::samplePicture());
    openSignedIn();
    openFolder("Photos");
    EXPECT_EQ(screen()->title(), "Photos");
    EXPECT_EQ(screen()->foldersStack(), (std::vector<std::string>{"/", "/Photos"}));
    tapRow("Beach.png");
    tapRow("Shells.png");
    openFolder("Trip");
    tapRow("Map.pdf");
    screen()->back();
    ASSERT_TRUE(waitForListing());
    screen()->back();
    ASSERT_TRUE(waitForListing());
    auto s = screen();
    ASSERT_EQ(s->foldersStack(), std::vector<std::string>{"/"});
    // The name must be on the list being shown: rowOf records a failure for a missing one and
    // falls back to row 0.
    auto folder = [&](const std::string& name) { return *s->filesArray()[rowOf(name)].dropboxItem; };
    // Beach.png, Shells.png and Trip/Map.pdf make 3: a file two levels down counts for the outer
    // folder, and "/PHOTOS/Shells.png" counts for "/Photos" despite its capitals.
    EXPECT_EQ(s->getSelectedCountForFolder(folder("Photos")), 3);
    EXPECT_EQ(s->getSelectedCountForFolder(folder("Photos Old")), 0);
    EXPECT_EQ(s->getSelectedCountForFolder(folder("Documents")), 0);
    // Back in the folder, spelt by the service in other letters, the file
    // shows as chosen; tapping it again takes it out.
    openFolder("Photos");
    tapRow("Beach.png");
    tapRow("Shells.png");
    // Three chosen less the two tapped again leaves Trip's file, which was not on the list when
    // they were taken out.
    ASSERT_EQ(s->selectedFiles().size(), 1u);
    EXPECT_EQ(s->selectedFiles()[0].dropboxItem->path, "/Photos/Trip/Map.pdf");
}

using DropboxLateReplyTest = LateReplyTest<DropboxSignedInTest, DropboxSimulator::Fault>;

TEST_F(DropboxLateReplyTest, ALateReplyForAFolderAlreadyLeftChangesNothing) {
    // The first callback tells that no request is running any more, the second whether the
    // authentication panel is on show.
    lateRepliesChangeNothing(
        "/2/files/list_folder", "Photos", localizedString("Dropbox"),
        [&] { return holder().restClient().runningCount() == 0; },
        [&] { return screen()->dropboxAuthView() && !screen()->dropboxAuthView()->view()->isHidden(); });
    EXPECT_EQ(screen()->foldersStack(), std::vector<std::string>{"/"});
    // The next back leaves the source.
    screen()->back();
    step(1);
    // screen() searches the navigation stack, so null means that the source has been popped.
    EXPECT_FALSE(screen());
}

TEST_F(DropboxSignedInTest, AnEmptyFolderShowsTheEmptyView) {
    openSignedIn();
    openFolder("Empty");
    EXPECT_TRUE(screen()->filesArray().empty());
    // A listing without entries is a success and must show the empty view, not a failure or a bare
    // table.
    EXPECT_FALSE(screen()->emptyView()->isHidden());
    EXPECT_EQ(screen()->noFilesLabel()->text(), localizedString("No files"));
}

TEST_F(DropboxSignedInTest, NextTakesCachedFilesFirstAndDownloadsOnlyTheRest) {
    openSignedIn();
    tapRow("Welcome.pdf");
    tapRow("Notes.txt");
    openFolder("Documents");
    tapRow("Report.doc");
    // Previews download the first two.
    screen()->openPreviewAtRow(rowOf("Report.doc"));
    waitForRunEnd();
    backToList();
    screen()->back();
    ASSERT_TRUE(waitForListing());
    screen()->openPreviewAtRow(rowOf("Welcome.pdf"));
    waitForRunEnd();
    backToList();
    // Drops the requests of the listings and the two previews, so the downloads counted below are
    // those that Next makes.
    sim_.clearLog();
    screen()->printerButton();
    waitForRunEnd();
    ASSERT_EQ(handOffs_.size(), 1u);
    EXPECT_EQ(handOffs_[0].source, "DROPBOX");
    std::vector<std::string> names;
    for (const auto& item : handOffs_[0].items) names.push_back(item->fileName());
    // The files come in the order in which they were chosen, although Notes.txt, the second, is
    // the last to be downloaded.
    EXPECT_EQ(names, (std::vector<std::string>{"Welcome.pdf", "Notes.txt", "Report.doc"}));
    const auto downloads = sim_.requestsTo("/2/files/download");
    // Welcome.pdf and Report.doc are cached from their previews, so of three files one is left to
    // fetch.
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_NE(downloads[0].apiArg.find("/Notes.txt"), std::string::npos);
    EXPECT_DOUBLE_EQ(screen()->shownProgress(), 1.0);
    // Everything cached now: back on the list, a second Next hands on at
    // once, downloading nothing.
    backToList();
    sim_.clearLog();
    screen()->printerButton();
    waitForRunEnd();
    EXPECT_EQ(handOffs_.size(), 2u);
    EXPECT_TRUE(sim_.requestsTo("/2/files/download").empty());
}

TEST_F(DropboxSignedInTest, CancelHandsNothingOnAndNextDownloadsOnlyWhatIsMissing) {
    sim_.addLargeFile("/Big.pdf", 2 * 1024 * 1024);
    openSignedIn();
    tapRow("Welcome.pdf");
    tapRow("Big.pdf");
    // The first arrives; the second is held by the service and cancelled.
    sim_.scriptFault("/2/files/download", {.stall = true});
    screen()->openPreviewAtRow(rowOf("Welcome.pdf"));
    ASSERT_TRUE(sim_.waitForRequestTo("/2/files/download", 1, std::chrono::seconds(30)));
    screen()->onCancel();
    // Letting the held answer go after the cancel gives a late reply the chance to fill the cache,
    // which must stay empty.
    sim_.releaseStalls();
    step(1);
    EXPECT_TRUE(screen()->cacheReusableFiles().empty());
    screen()->openPreviewAtRow(rowOf("Welcome.pdf"));
    waitForRunEnd();
    backToList();
    // The second preview ran to its end, so the cache now holds Welcome.pdf and nothing of
    // Big.pdf.
    ASSERT_EQ(screen()->cacheReusableFiles().size(), 1u);
    sim_.clearLog();
    // Welcome.pdf comes from the cache, so the first download that Next asks for, and the one held
    // here, is Big.pdf.
    sim_.scriptFault("/2/files/download", {.stall = true});
    screen()->printerButton();
    ASSERT_TRUE(sim_.waitForRequestTo("/2/files/download", 1, std::chrono::seconds(30)));
    screen()->onCancel();
    sim_.releaseStalls();
    step(1);
    EXPECT_TRUE(handOffs_.empty());
    // A flag left set after the cancel would keep the screen in its loading state.
    EXPECT_FALSE(screen()->loadingPrint());
    sim_.clearLog();
    screen()->printerButton();
    waitForRunEnd();
    ASSERT_EQ(handOffs_.size(), 1u);
    // Two items from a single download: the cancelled run did not cost the cached file its place.
    EXPECT_EQ(handOffs_[0].items.size(), 2u);
    const auto downloads = sim_.requestsTo("/2/files/download");
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_NE(downloads[0].apiArg.find("/Big.pdf"), std::string::npos);
}

TEST_F(DropboxSignedInTest, ACancelledOrFailedRunLeavesNoJobFolderBehind) {
    // Each run: the first file held and cancelled, or the first refused; then
    // a folder whose thumbnails fail.
    const struct {
        const char* name;
        DropboxSimulator::Fault fault;
        bool cancel;
    } cases[] = {
        {"cancelled in its first file", {.stall = true}, true},
        {"failed in its first file", {.status = 500}, false},
    };
    openSignedIn();
    tapRow("Welcome.pdf");
    tapRow("Notes.txt");
    // Lists the local paths of cached files and thumbnails. Their folders are still in use, so
    // they must not count as left behind.
    const auto kept = [&] {
        std::vector<std::string> files;
        for (const auto& file : screen()->cacheReusableFiles()) files.push_back(file.localPath);
        for (const auto& file : screen()->cacheReusableThumbnails()) files.push_back(file.localPath);
        return files;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each run, so folders from the launch or an earlier run are not charged to
        // this one.
        const auto before = jobFoldersNow();
        sim_.clearLog();
        sim_.scriptFault("/2/files/download", c.fault);
        screen()->printerButton();
        if (c.cancel) {
            ASSERT_TRUE(sim_.waitForRequestTo("/2/files/download", 1, std::chrono::seconds(30)));
            screen()->onCancel();
            sim_.releaseStalls();
        }
        // The folders are compared only after the client has no request running and the loop has
        // turned once more, so that cleaning up late does not look like a leftover.
        ASSERT_TRUE(waitFor([&] { return holder().restClient().runningCount() == 0; }));
        step(0.5);
        EXPECT_TRUE(handOffs_.empty());
        EXPECT_FALSE(screen()->loadingPrint());
        EXPECT_EQ(foldersLeftBehind(before, kept()), std::set<std::filesystem::path>{});
    }
    SCOPED_TRACE("failed thumbnails");
    const auto before = jobFoldersNow();
    sim_.scriptFault("/2/files/get_thumbnail", {.status = 500, .times = 5});
    openFolder("Photos");
    ASSERT_TRUE(waitFor([&] { return holder().restClient().runningCount() == 0; }));
    step(0.5);
    EXPECT_EQ(foldersLeftBehind(before, kept()), std::set<std::filesystem::path>{});
}

TEST_F(DropboxSignedInTest, DownloadedNamesStayInsideTheirJobFolders) {
    // The explicit length 12 keeps the null character and the 8 characters behind it, where a
    // plain literal would end at "nul". The last name is 300 + 4 = 304 characters long.
    const std::vector<std::string> names = {"..", "a\\b.pdf", std::string("nul\0name.pdf", 12),
                                            std::string(300, 'x') + ".pdf"};
    for (const auto& name : names) sim_.addFile("/Odd/" + name, "odd");
    openSignedIn();
    openFolder("Odd");
    // Puts a copy of every row straight into the choice, without looking rows up by their odd
    // names.
    for (std::size_t i = 0; i < screen()->filesArray().size(); ++i) {
        FileSelectedForPrint chosen = screen()->filesArray()[i];
        screen()->selectedFiles().push_back(chosen);
    }
    screen()->printerButton();
    waitForRunEnd();
    ASSERT_EQ(handOffs_.size(), 1u);
    for (const auto& item : handOffs_[0].items) {
        const auto path = item->url();
        // A file at root/job/name gives root here, as a new job folder root/other does; a name
        // that added a level of its own would give root/job.
        EXPECT_EQ(path.parent_path().parent_path(), PrintableContent::getPathForJob().parent_path()) << path;
        // 255 bytes is the usual limit for one file name, so the name of 304 has to be shortened.
        EXPECT_LE(path.filename().string().size(), 255u);
        EXPECT_EQ(path.filename().string().find('\0'), std::string::npos);
    }
}

TEST_F(DropboxSignedInTest, AFailedThumbnailStopsItsSpinnerAndIsNotAskedAgain) {
    openSignedIn();
    // Five faults are more than the two requests expected below, so a request made again would
    // fail as well and show in the count.
    sim_.scriptFault("/2/files/get_thumbnail", {.status = 500, .times = 5});
    openFolder("Photos");
    ASSERT_TRUE(waitFor([&] {
        const auto& cells = screen()->iTunesSharedTableView()->visibleCells();
        // Cells of another kind are passed over; the wait ends when no visible file cell is still
        // spinning.
        return std::none_of(cells.begin(), cells.end(), [](const auto& c) {
            auto cell = std::dynamic_pointer_cast<FileCell>(c);
            return cell && cell->loadingIndicator()->isAnimating();
        });
    }));
    step(1);
    auto table = screen()->iTunesSharedTableView();
    // The reload sets the rows up again, which is when a failure that was not remembered would
    // lead to a new request.
    table->reloadData();
    step(0.5);
    // Taken after the reload, so a second round of asking would have raised it.
    EXPECT_EQ(sim_.requestsTo("/2/files/get_thumbnail").size(), 2u);
    for (const auto& visible : table->visibleCells()) {
        auto cell = std::dynamic_pointer_cast<FileCell>(visible);
        if (!cell || cell->isFolder()) continue;
        EXPECT_FALSE(cell->loadingIndicator()->isAnimating()) << cell->dropboxPath();
        EXPECT_EQ(cell->thumbnail()->image().name(), "files_ico_image_64_") << cell->dropboxPath();
    }
}

// Every picture kind the client asks a thumbnail of has one drawn on its
// row: a JPEG's own picture, a PNG's, and for the kinds the service draws
// from (the simulator's sample picture stands in for its drawing).
TEST_F(DropboxSignedInTest, EveryPictureKindTheClientAsksForShowsAThumbnail) {
    // A 24 by 16 JPEG: its row shows that picture, not the sample's 16 by 16.
    std::vector<std::uint8_t> pixels(24 * 16 * 4, 0);
    // The buffer is 24 * 16 * 4 = 1536 bytes, four to a pixel; the first and the fourth of each
    // pixel become 255 and the two between stay 0.
    for (std::size_t i = 0; i < pixels.size(); i += 4) pixels[i] = pixels[i + 3] = 255;
    const auto jpeg = platform::jpegRepresentation(platform::Image(24, 16, 1.0, pixels), 0.9);
    ASSERT_TRUE(jpeg);
    const std::string jpegBytes(jpeg->begin(), jpeg->end());
    // width is the pixel width expected on the row: 24 proves that the JPEG's own picture was
    // drawn, 16 that the simulator's sample was. The TIFF headers are built with an explicit
    // length because they contain a null character.
    struct Row {
        const char* name;
        std::string bytes;
        int width;
    };
    // Two folders, each of rows the phone shows at once.
    const std::vector<std::pair<std::string, std::vector<Row>>> folders = {
        {"Kinds",
         {{"Pier.jpg", jpegBytes, 24},
          {"Quay.JPEG", jpegBytes, 24},
          {"Beach.png", sim_.samplePicture(), 16},
          {"Scan.tiff", std::string("II*\0", 4) + "tiff", 16}}},
        {"More kinds",
         {{"Scan.tif", std::string("MM\0*", 4) + "tiff", 16},
          {"Wave.gif", "GIF89a", 16},
          {"Map.bmp", "BM", 16},
          {"Sky.webp", "RIFF....WEBP", 16},
          {"Cat.heic", "....ftypheic", 16}}},
    };
    for (const auto& [folder, rows] : folders)
        for (const auto& row : rows) sim_.addFile("/" + folder + "/" + row.name, row.bytes);
    openSignedIn();
    for (const auto& [folder, rows] : folders) {
        SCOPED_TRACE(folder);
        // The log starts afresh for each folder, so the count below can be compared with that
        // folder's rows alone.
        sim_.clearLog();
        openFolder(folder);
        ASSERT_TRUE(waitFor([&] { return holder().restClient().runningCount() == 0; }));
        step(0.5);
        // One request for each row, 4 in the first folder and 5 in the second, whatever the letter
        // case of the extension.
        EXPECT_EQ(sim_.requestsTo("/2/files/get_thumbnail").size(), rows.size());
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            std::shared_ptr<FileCell> cell;
            for (const auto& visible : screen()->iTunesSharedTableView()->visibleCells()) {
                auto file = std::dynamic_pointer_cast<FileCell>(visible);
                // The cell is found by its full path, not by its place in the table, so the check
                // does not depend on the order of the rows.
                if (file && file->dropboxPath() == "/" + folder + "/" + row.name) cell = file;
            }
            ASSERT_TRUE(cell) << "the row is shown";
            EXPECT_FALSE(cell->loadingIndicator()->isAnimating());
            const auto& picture = cell->thumbnail()->image().image();
            ASSERT_TRUE(picture) << "an icon: " << cell->thumbnail()->image().name();
            EXPECT_EQ(cell->thumbnail()->image().name(), "") << "the icon, not a thumbnail";
            EXPECT_EQ(picture->pixelWidth(), row.width);
        }
        // Back to the root, since openFolder looks for the next folder's row on the list being
        // shown.
        screen()->back();
        ASSERT_TRUE(waitForListing());
    }
}

// The root lists files above folders, "Photos" pictures above a folder:
// each way across, rows of one kind are handed out again as the other, and
// each must draw as a fresh row of its new kind (no file's shaded tile behind
// a folder, no folder's counter on a file), chosen rows and counters included.
TEST_F(DropboxSignedInTest, ARowHandedOutAgainDrawsAsAFreshRowOfItsKind) {
    openSignedIn();
    auto table = screen()->iTunesSharedTableView();
    // Rows are compared once no visible file cell is still loading its thumbnail, so a spinner or
    // a picture still to come does not pass for a leftover of the earlier row.
    const auto rowsAtRest = [&] {
        return waitFor([&] {
            const auto cells = table->visibleCells();
            return std::none_of(cells.begin(), cells.end(), [](const auto& c) {
                auto cell = std::dynamic_pointer_cast<FileCell>(c);
                return cell && cell->loadingIndicator()->isAnimating();
            });
        });
    };
    tapRow("Notes.txt");
    // The names label the trace, and "Photos" also picks the first visit below. The walk itself
    // goes by the depth of the folder stack: at depth 1 it enters Photos, otherwise it goes back
    // to the root.
    for (const char* shown : {"the root", "Photos", "the root again", "Photos again", "the root at last"}) {
        SCOPED_TRACE(shown);
        ASSERT_TRUE(rowsAtRest());
        // Comparing with an empty list makes a failure print the rows that differ.
        EXPECT_EQ(rowsUnlikeFresh(*table), std::vector<std::string>{});
        if (screen()->foldersStack().size() == 1) {
            openFolder("Photos");
            continue;
        }
        // Chosen on the first visit alone, as a second tap would take it out again. From then on
        // the Photos row in the root has a chosen file beneath it.
        if (std::string(shown) == "Photos") tapRow("Beach.png");
        screen()->back();
        ASSERT_TRUE(waitForListing());
    }
}

TEST_F(DropboxSignedInTest, RefusedCredentialsShowTheFailurePanel) {
    openSignedIn();
    // The tokens go at the service while the session still holds its own, so the refusal comes as
    // a surprise with the next listing.
    sim_.revokeAllTokens();
    // A bare tap and not openFolder, because what the test waits for is the session being
    // unlinked, not a listing.
    tapRow("Photos");
    ASSERT_TRUE(waitFor([&] { return !holder().isLinked(); }));
    step(0.5);
    auto panel = screen()->dropboxAuthView();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->view()->isHidden());
    EXPECT_FALSE(panel->loginImage()->isHidden());
}

TEST_F(DropboxSignedInTest, SignOutFromTheSettingsRevokesAndDropsTheClient) {
    openSignedIn();
    EXPECT_TRUE(holder().hasRestClient());
    // The holder's client is let go before the sign-out, so the one revoke request counted below
    // does not depend on it.
    holder().setRestClient(nullptr);
    holder().unlinkAll();
    EXPECT_FALSE(holder().isLinked());
    EXPECT_FALSE(KeychainAppService::dropboxToken());
    EXPECT_EQ(sim_.requestsTo("/2/auth/token/revoke").size(), 1u);
    // The next use makes a new client reporting to the holder.
    const int made = holder().restClientsMade();
    holder().restClient();
    EXPECT_EQ(holder().restClientsMade(), made + 1);
    EXPECT_EQ(holder().restClient().delegate(), &holder());
}

}  // namespace
}  // namespace lumora::test
