// The shared-files source: what it lists, the choice and its badge, the
// print run's copies, back's question, a copy that fails and the tablet's
// detail-pane Next.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <set>

#include "App/Kit/Widgets/FileCell.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/AlertView.h"
#include "Sources/Model/LMFileManager.h"
#include "tests/filesource/SharedFilesFixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ReusedRows.h"

namespace {

using namespace platform;
using lumora::iTunesSharedPluginViewController;
using lumora::LMFileManager;
using lumora::test::FileSizeLimit;
using lumora::test::rowsUnlikeFresh;
using lumora::test::SharedFilesTest;

// The rule works on the name alone, so it is tested without files, fixture or app.
TEST(SharedFilesListing, APrintableKindListsUnlessARefusedKindIsThere) {
    struct Case {
        const char* name;
        bool listed;
    };
    // A kind counts anywhere in the name, in either case: "x.pdf.zip" is listed because ".pdf"
    // occurs in it. A refused kind overrides that, so "a.pdf.ppsx" is left out although it also
    // contains ".pdf". The dot is needed, which is why "pdf" alone is not listed.
    const Case cases[] = {
        {"Report.PDF", true},      {"plan.xlsx", true},   {"data.csv", true},    {"page.mhtml", true},
        {"page.HTM", true},        {"letter.dotm", true}, {"letter.dotx", true}, {"old.doc", true},
        {"deck.ppt", true},        {"show.pps", true},    {"form.xlt", true},    {"notes.txt", true},
        {"notes.rtf", true},       {"pic.png", true},     {"pic.jpeg", true},    {"pic.jpe", true},
        {"pic.bmp", true},         {"pic.gif", true},     {"scan.tiff", true},   {"x.pdf.zip", true},
        {"deck.ppsx", false},      {"book.xlsb", false},  {"macro.XLTM", false}, {"a.pdf.ppsx", false},
        {"archive.zip", false},    {"Inbox", false},      {"pdf", false},        {"", false},
        {"notes.markdown", false}, {"song.mp3", false},
    };
    for (const auto& c : cases) EXPECT_EQ(lumora::isListedSharedFileName(c.name), c.listed) << c.name;
}

TEST_F(SharedFilesTest, OnlyRegularFilesAreListedAndLinksAreNeverFollowed) {
    // deck.ppsx and book.xlsb are regular files of a refused kind, so they test the name rule; the
    // entries made below have a printable name and test the file type.
    for (const char* name : {"Report.PDF", "deck.ppsx", "book.xlsb", "plan.xlsx", "data.csv", "page.mhtml"})
        share(name);
    std::filesystem::create_directory(documents() / "Inbox");
    std::filesystem::create_directory(documents() / "x.pdf");
    // The link's target is a regular file with a printable name outside Documents, so being a link
    // is the only thing that can keep linked.pdf off the list.
    const auto secret = platform::FileManagerPaths::libraryDirectory() / "secret-store.pdf";
    std::ofstream(secret) << "private";
    std::filesystem::create_symlink(secret, documents() / "linked.pdf");
    // A named pipe looks like a PDF by its name, but opening one for reading normally waits for a
    // writer. It must be ruled out by its type.
    ASSERT_EQ(::mkfifo((documents() / "pipe.pdf").c_str(), 0600), 0);

    std::vector<std::string> expected;
    // The order in which a directory is iterated is unspecified, so the expected names are
    // collected from the same folder in the same way instead of being written down in a fixed
    // order.
    for (const auto& entry : std::filesystem::directory_iterator(documents())) {
        const auto name = entry.path().filename().string();
        if (name == "Report.PDF" || name == "plan.xlsx" || name == "data.csv" || name == "page.mhtml")
            expected.push_back(name);
    }
    std::vector<std::string> listed;
    for (const auto& file : lumora::listSharedFiles(documents())) {
        listed.push_back(file.fileName);
        EXPECT_EQ(file.sourceUrl, documents().string() + "/" + file.fileName);
    }
    EXPECT_EQ(listed, expected) << "the file system's order, regular files only";
    // A folder that does not exist gives an empty list instead of an exception.
    EXPECT_TRUE(lumora::listSharedFiles(documents() / "missing").empty());
    // The file lies in the Library folder, which the fixture's own clearing of Documents does not
    // reach.
    std::filesystem::remove(secret);
}

// The copy function is called directly here, without the list in front of it, because a file can
// change after it was listed. It has to refuse the wrong types by itself.
TEST_F(SharedFilesTest, OnlyARegularFileIsCopiedAndNothingIsLeftOfARefusal) {
    // create_directories() returns true only when it made something, which holds because SetUp
    // removed the folder. With the folder in place, an empty jobFolders() later means that no job
    // was left in it, not merely that the folder is missing.
    ASSERT_TRUE(std::filesystem::create_directories(lumora::JobFolders::printFolder()));
    const auto secret = platform::FileManagerPaths::libraryDirectory() / "secret-store";
    std::ofstream(secret) << "private";
    std::filesystem::create_symlink(secret, documents() / "linked.pdf");
    std::filesystem::create_directory(documents() / "folder.pdf");
    ASSERT_EQ(::mkfifo((documents() / "pipe.pdf").c_str(), 0600), 0);
    // Four refusals: a link, a directory, a pipe and a name with nothing behind it. The check
    // after the loop also rules out an empty job folder left by any of them.
    for (const char* name : {"linked.pdf", "folder.pdf", "pipe.pdf", "missing.pdf"}) {
        EXPECT_FALSE(LMFileManager::copyRegularFileToSecureStorageWithFileName(documents() / name, name))
            << name;
    }
    EXPECT_TRUE(jobFolders().empty());

    // The requested name tries to climb out with "../". Only its last part, "a.pdf", is used, so
    // the result is the print folder, then one job folder, then the file, which is why two
    // parent_path() steps lead back to the print folder.
    const auto copy =
        LMFileManager::copyRegularFileToSecureStorageWithFileName(share("a.pdf", "%PDF bytes"), "../a.pdf");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->filename(), "a.pdf") << "the name stays inside its job folder";
    EXPECT_EQ(copy->parent_path().parent_path(), lumora::JobFolders::printFolder());
    EXPECT_EQ(contentsOf(*copy), "%PDF bytes");
    // Masked with `all`, the permission bits must be exactly read and write for the owner, 0600,
    // with nothing for group or others.
    EXPECT_EQ(std::filesystem::status(*copy).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::remove(secret);
}

TEST_F(SharedFilesTest, NoFilesShowsTheEmptyState) {
    // Documents is not empty here, but a folder is no file to list, so the empty state must show
    // all the same.
    std::filesystem::create_directory(documents() / "Inbox");
    openSource("phone568");
    auto screen = list();
    EXPECT_EQ(screen->title(), "Shared files");
    EXPECT_FALSE(screen->emptyView()->isHidden());
    EXPECT_TRUE(screen->iTunesSharedTableView()->isHidden());
    EXPECT_EQ(screen->noFilesLabel()->text(), platform::localizedString("No files yet"));
    EXPECT_EQ(screen->addFilesLabel()->text(), platform::localizedString("hint45"));
    // The standard back button is hidden and the screen puts its own item on the left, which lets
    // it ask a question before leaving.
    EXPECT_TRUE(screen->navigationItem().hidesBackButton);
    ASSERT_TRUE(screen->navigationItem().leftBarButtonItem);
    ASSERT_TRUE(screen->navigationItem().rightBarButtonItem);
    EXPECT_FALSE(screen->navigationItem().rightBarButtonItem->isEnabled());
}

TEST_F(SharedFilesTest, ChoosingMovesTheBadgeAndEnablesNext) {
    // Two screen heights, so that the positions below must follow the view's height and not one
    // fixed number.
    for (const char* profile : {"phone480", "phone568"}) {
        SCOPED_TRACE(profile);
        share("a.pdf");
        share("b.txt");
        openSource(profile);
        auto screen = list();
        const double height = screen->view()->bounds().height();
        const double top = screen->topLayoutGuideLength();
        // Kept through the whole round: the same item is expected to switch on with the first
        // choice and off again when the last one is taken back.
        auto next = screen->navigationItem().rightBarButtonItem;
        ASSERT_TRUE(next);
        EXPECT_FALSE(screen->emptyView()->isHidden() && screen->iTunesSharedTableView()->isHidden());
        EXPECT_FALSE(screen->iTunesSharedTableView()->isHidden());

        choose("a.pdf");
        step(0.5);
        // Fetched only after a file was chosen and the half second for its movement has passed.
        auto badge = screen->totalSelectedView();
        ASSERT_TRUE(badge);
        // The badge takes the bottom 33 points of the view and the list gives up exactly those, so
        // the last row is not covered by it.
        EXPECT_EQ(badge->frame().minY(), height - 33);
        EXPECT_EQ(badge->frame().height(), 33);
        EXPECT_EQ(screen->scoreLabel()->text(), "1");
        EXPECT_TRUE(next->isEnabled());
        EXPECT_EQ(screen->iTunesSharedTableView()->frame().maxY(), height - 33)
            << "the list ends at the badge";
        EXPECT_EQ(screen->iTunesSharedTableView()->frame().minY(), top) << "and starts below the bars";
        choose("b.txt");
        step(0.5);
        EXPECT_EQ(screen->scoreLabel()->text(), "2");

        // Tapping a chosen row again takes it back.
        choose("a.pdf");
        choose("b.txt");
        step(0.5);
        EXPECT_TRUE(screen->selectedFiles().empty());
        // The badge object remains and rests one point below the bottom edge, and the list gets
        // its full height back.
        EXPECT_EQ(badge->frame().minY(), height + 1) << "slid below the view";
        EXPECT_FALSE(next->isEnabled());
        EXPECT_EQ(screen->iTunesSharedTableView()->frame().maxY(), height);
        // SetUp runs once per test, not once per profile. The app is closed and Documents emptied
        // by hand, so the second launch starts without the first one's screen or files.
        shell->applicationWillTerminate(app());
        app().reset();
        std::filesystem::remove_all(documents());
        std::filesystem::create_directories(documents());
    }
}

// More files than the screen shows, some chosen: scrolled down and back, a
// row handed out again draws as a fresh one (its file's picture placed the
// same, its choice its own).
TEST_F(SharedFilesTest, ARowScrolledInDrawsAsAFreshRow) {
    for (const char* name : {"a.pdf", "b.txt", "c.docx", "d.png", "e.xls", "f.ppt", "g.html", "h.pdf",
                             "i.txt", "j.doc", "k.jpg", "l.csv"})
        share(name);
    openSource("phone480");
    // Two rows at the top, in the order the list shows the files.
    choose(list()->filesArray()[0].fileName);
    // Positions 0 and 2, with an unchosen row between them, so a choice that leaked into a
    // neighbour or a reused row would show.
    choose(list()->filesArray()[2].fileName);
    auto table = list()->iTunesSharedTableView();
    // The largest offset the table can scroll to. It must exceed two row heights, so that rows at
    // the top really leave the screen and can be handed out again.
    const double bottom = table->contentSize().height - table->frame().height();
    ASSERT_GT(bottom, 2 * lumora::FileCell::kRowHeight) << "the rows must not all fit";
    // Down, up and down again, so rows are reused in both directions; at offset 0 the two chosen
    // rows come back into view.
    for (const double offset : {bottom, 0.0, bottom}) {
        SCOPED_TRACE(offset);
        table->setContentOffset({0, offset});
        step(0.1);
        // The helper returns the rows that differ from freshly made ones. Comparing with an empty
        // vector, rather than calling empty(), prints those rows when the test fails.
        EXPECT_EQ(rowsUnlikeFresh(*table), std::vector<std::string>{});
    }
}

TEST_F(SharedFilesTest, EveryNextMakesNewCopiesInNewJobFolders) {
    share("one.pdf", "first");
    share("two.docx", "second");
    share("three.png", "third");
    openSource("phone568");
    auto screen = list();
    // Chosen in a different order from the one in which the files were written, so the order of
    // the hand-off can only match if it follows the choosing.
    for (const char* name : {"two.docx", "three.png", "one.pdf"}) choose(name);
    step(0.5);

    // Kept outside the loop, so a folder counts as seen across both presses: reusing one from the
    // first press fails as much as sharing one within a press.
    std::set<std::filesystem::path> foldersSeen;
    // The second press repeats the first with the same choice and must give a full new set of
    // copies, not the old ones.
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        auto next = screen->navigationItem().rightBarButtonItem;
        ASSERT_TRUE(next && next->isEnabled());
        ASSERT_TRUE(next->tap());
        step(1);
        ASSERT_EQ(handOffs.size(), static_cast<std::size_t>(press)) << "one hand-off a press";
        const auto& handOff = handOffs.back();
        EXPECT_EQ(handOff.source, "ITUNESSHARED");
        ASSERT_EQ(handOff.items.size(), 3U);
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"two.docx", "second"}, {"three.png", "third"}, {"one.pdf", "first"}};
        for (std::size_t i = 0; i < 3; ++i) {
            const auto& item = handOff.items[i];
            EXPECT_EQ(item->fileName(), expected[i].first) << "in the order of choosing";
            EXPECT_EQ(item->url().filename(), expected[i].first);
            EXPECT_EQ(contentsOf(item->url()), expected[i].second);
            EXPECT_NE(item->url().parent_path(), documents());
            EXPECT_TRUE(foldersSeen.insert(item->url().parent_path()).second) << "a new job folder each";
            // The items point to local copies: they carry a URL but no data in memory, and are not
            // marked for rendering on the server, not even the Word file.
            EXPECT_FALSE(item->shouldRenderOnServer());
            EXPECT_FALSE(item->data());
        }
        EXPECT_EQ(handOff.items[0]->type(), lumora::PrintableContentType::MicrosoftWord);
        // Back from the printer selection to the list, its choice kept.
        shell->navControl()->popToViewController(screen, false);
        step(0.5);
        EXPECT_EQ(screen->selectedFiles().size(), 3U);
    }
    // Three files times two presses. The first press's folders are still there after the second,
    // so a later run does not clear away an earlier one's copies.
    EXPECT_EQ(jobFolders().size(), 6U);
}

TEST_F(SharedFilesTest, BackAsksFirstOnlyWhileFilesAreChosen) {
    share("a.pdf");
    openSource("phone568");
    ASSERT_EQ(ScreenInput::tap("Back"), InputResult::Done);
    step(1);
    EXPECT_FALSE(app().topAlert());
    EXPECT_EQ(shell->navControl()->topViewController(), dashboard()) << "nothing chosen: left at once";

    // The source was left, so it is opened again from the dashboard, this time to choose a file
    // before going back.
    ASSERT_EQ(ScreenInput::tap(lumora::PluginFactory::text(kSharedFilesIndex)), InputResult::Done);
    step(1);
    choose("a.pdf");
    ASSERT_EQ(ScreenInput::tap("Back"), InputResult::Done);
    // Read without a step in between: the question must be there as soon as the tap returns.
    auto alert = app().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), iTunesSharedPluginViewController::kHomeAlertTag);
    EXPECT_EQ(alert->tag(), 1001);
    // Button 1 is No and button 0 is Yes. No is tried first, because it leaves the list and its
    // choice in place for the second Back.
    ASSERT_EQ(ScreenInput::chooseAlertButton(1), InputResult::Done) << "No";
    step(1);
    EXPECT_EQ(shell->navControl()->topViewController(), list()) << "stays";

    // The question comes up again, which shows that answering No kept the chosen file.
    ASSERT_EQ(ScreenInput::tap("Back"), InputResult::Done);
    ASSERT_TRUE(app().topAlert());
    ASSERT_EQ(ScreenInput::chooseAlertButton(0), InputResult::Done) << "Yes";
    step(1);
    EXPECT_EQ(shell->navControl()->topViewController(), dashboard());
    EXPECT_TRUE(handOffs.empty());
}

TEST_F(SharedFilesTest, AFailedCopyShowsTheErrorHandsNothingOnAndLeavesNoCopies) {
    // `before` runs after the files are chosen and just ahead of Next. `limit` is the largest file
    // size in bytes that may be written during the copy, with 0 for no limit.
    struct Case {
        const char* why;
        std::function<void()> before;
        std::size_t limit;
    };
    // In every case a.pdf can be copied and b.pdf, chosen after it, cannot. With the 4096-byte
    // limit, the 5 bytes of a.pdf fit and the 65536 of b.pdf do not, so a copy already made has to
    // be removed again.
    const Case cases[] = {
        {"removed meanwhile", [] { std::filesystem::remove(documents() / "b.pdf"); }, 0},
        {"replaced by a link",
         [] {
             std::filesystem::remove(documents() / "b.pdf");
             std::filesystem::create_symlink(platform::FileManagerPaths::libraryDirectory(),
                                             documents() / "b.pdf");
         },
         0},
        {"no room", [] {}, 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        share("a.pdf", "small");
        share("b.pdf", std::string(64 * 1024, 'x'));
        openSource("phone568");
        auto screen = list();
        choose("a.pdf");
        choose("b.pdf");
        step(0.5);
        // The list has already read the folder and holds b.pdf as chosen, so the change is first
        // noticed when the file is copied.
        c.before();
        {
            // The limit lives only in this block, around the tap, and is gone before time
            // advances. The copying therefore has to happen within tap(); work put off until the
            // next step would run without the limit.
            std::optional<FileSizeLimit> limit;
            if (c.limit > 0) limit.emplace(c.limit);
            ASSERT_TRUE(screen->navigationItem().rightBarButtonItem->tap());
        }
        // Kept short, so the banner is still on screen when its text is read; the step of 6
        // further down then takes it past its time.
        step(0.1);
        EXPECT_TRUE(handOffs.empty()) << "nothing handed on";
        EXPECT_TRUE(jobFolders().empty()) << "the run's copies are gone";
        const auto texts = bannerTexts();
        EXPECT_NE(
            std::find(texts.begin(), texts.end(), platform::localizedString("notification_file_copy_failed")),
            texts.end());
        EXPECT_EQ(shell->navControl()->topViewController(), screen) << "the list stays";
        step(6);
        EXPECT_TRUE(bannerTexts().empty()) << "gone after its five seconds";
        // The next case needs a new app and the original files, as this one may have removed b.pdf
        // or put a link in its place.
        shell->applicationWillTerminate(app());
        app().reset();
        std::filesystem::remove_all(documents());
        std::filesystem::create_directories(documents());
    }
}

TEST_F(SharedFilesTest, TheTabletsDetailPaneNextPrintsTheListsChoice) {
    share("a.pdf", "first");
    share("b.txt", "second");
    openSource("tablet");
    // No file has been previewed yet, so this is the empty preview that the tablet layout starts
    // with. It already carries the Next button that the list controls.
    auto pane = preview();
    ASSERT_TRUE(pane) << "the preview is the detail pane";
    EXPECT_FALSE(list()->navigationItem().rightBarButtonItem) << "the list has no Next of its own";
    auto next = pane->navigationItem().rightBarButtonItem;
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(pane->emptyView()->isHidden()) << "no file yet";
    EXPECT_FALSE(pane->navigationItem().leftBarButtonItem) << "no back in the pane";

    choose("b.txt");
    EXPECT_TRUE(pane->navigationItem().rightBarButtonItem->isEnabled());
    // Nothing was ever previewed in this test, so the pane's Next can take the file only from the
    // list's choice.
    ASSERT_TRUE(pane->navigationItem().rightBarButtonItem->tap());
    step(1);
    ASSERT_EQ(handOffs.size(), 1U);
    EXPECT_EQ(handOffs[0].source, "ITUNESSHARED");
    ASSERT_EQ(handOffs[0].items.size(), 1U);
    EXPECT_EQ(handOffs[0].items[0]->fileName(), "b.txt");
    EXPECT_EQ(contentsOf(handOffs[0].items[0]->url()), "second");
    // The printer selection is a sheet over the source; closed, the list
    // is there again.
    list()->dismissViewController(false);
    step(1);
    // The file was still chosen after the sheet closed, so this tap takes the choice back and Next
    // goes off. Had the choice been lost, the tap would have chosen the file and left Next on.
    choose("b.txt");
    EXPECT_FALSE(pane->navigationItem().rightBarButtonItem->isEnabled()) << "nothing chosen";
}

// What the cloud browsers inherit: the progress banner over a dimmed list,
// its Cancel, and the list's fades.
TEST_F(SharedFilesTest, TheProgressBannerDimsTheListUntilItCloses) {
    share("a.pdf");
    openSource("phone568");
    auto screen = list();
    // The argument is a localization key; the label must show the text looked up for it, not the
    // key.
    screen->showLoadingBar("hint14");
    auto banner = screen->notificationView();
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->visible());
    EXPECT_EQ(banner->notificationLabel()->text(), platform::localizedString("hint14"));
    // The cast turns the screen's pointer into the delegate interface's pointer, so both sides
    // compare as the same type.
    EXPECT_EQ(banner->delegate().get(), static_cast<lumora::NotificationViewDelegate*>(screen.get()));
    auto cover = screen->backgroundView();
    ASSERT_TRUE(cover);
    // The cover is a child of the screen's view, not of the table, and lies exactly over the
    // table's frame, so only the list is dimmed.
    EXPECT_EQ(cover->superview(), screen->view().get());
    EXPECT_EQ(cover->frame(), screen->iTunesSharedTableView()->frame());
    EXPECT_EQ(cover->alpha(), 0.5);
    auto spinner = screen->backgroundActivityIndicatorView();
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_EQ(spinner->center(), cover->center());

    // The banner's Cancel closes it all.
    screen->onCancel();
    step(1);
    EXPECT_FALSE(banner->visible());
    EXPECT_FALSE(cover->superview());
    EXPECT_FALSE(spinner->superview());
    EXPECT_TRUE(bannerTexts().empty());

    auto table = screen->iTunesSharedTableView();
    // Hiding takes effect in two stages: the table still counts as visible right after the call
    // and becomes hidden only when the fade is over.
    screen->hideTable();
    EXPECT_FALSE(table->isHidden()) << "hidden when the fade ends";
    step(0.3);
    EXPECT_TRUE(table->isHidden());
    // Showing works the other way round: the table is unhidden at the start, since a hidden view
    // could not be seen fading in.
    screen->showTable();
    EXPECT_FALSE(table->isHidden());
    EXPECT_EQ(table->alpha(), 1) << "the fade's end value lands at once";
    // With alpha already at 1, the animation's name is what proves that a fade is running and that
    // the table did not simply appear.
    EXPECT_EQ(table->runningAnimationNames(), (std::vector<std::string>{"showTable"}));
    // Lets the fade end, to make sure that the end of the earlier hiding does not hide the table
    // again.
    step(0.3);
    EXPECT_FALSE(table->isHidden());
}

}  // namespace
