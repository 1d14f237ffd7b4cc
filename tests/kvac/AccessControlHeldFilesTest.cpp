// The held files through the screen layer against the simulator's
// access-control server: the order of the rows, the choice kept by guid,
// the Next button and the fetches.
#include <gtest/gtest.h>

#include "App/Kit/Screens/ScreenCatalogue.h"
#include "Destinations/AccessControl/KVACFileTableViewController.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewCell.h"
#include "tests/kvac/AccessControlFixture.h"

namespace lumora::test {
namespace {

using platform::InputResult;
using platform::ScreenInput;
using platform::TableViewCellAccessoryType;

// Opens the held-files list in the shell and checks it against what the simulated server holds.
// Sorting is tested on its own first, without a server. For the rest, SetUp puts four files on the
// server, and openList() makes the screen through the catalogue, pushes it and waits for its
// fetch. The tests then compare guids from three places that have to agree: the screen's rows, the
// chosen files kept in the shell services, and the checkmarks on the cells. Files made here differ
// only in guid and job name, as the other values are fixed.
SimHeldFile held(std::string guid, std::string jobName) {
    return SimHeldFile{std::move(guid), std::move(jobName), "Word", "1", "100", "2026-12-01T09:30:00"};
}

// Names compare byte by byte, not as numbers or by language: "10" comes before "9" because '1' is
// less than '9', and "Zulu" before "alpha" because upper case has the lower codes. The accented
// name starts with byte C3 and goes last, so bytes must compare as unsigned. Guids 1 and 5 are
// both "beta" and must stay in that order, which needs a stable sort.
TEST(AccessControlSortTest, JobNamesSortByTheirBytesKeepingTheServersOrderForEqualNames) {
    std::vector<KVACFile> files;
    for (const auto& [guid, name] :
         std::vector<std::pair<const char*, const char*>>{{"1", "beta"},
                                                          {"2", "Beta"},
                                                          {"3", "alpha"},
                                                          {"4", "Zulu"},
                                                          {"5", "beta"},
                                                          {"6", "\xC3\xA9t\xC3\xA9"},
                                                          {"7", "_x"},
                                                          {"8", "10"},
                                                          {"9", "9"}}) {
        KVACFile f;
        f.setGuid(guid);
        f.setJobName(name);
        files.push_back(f);
    }
    KVACFileTableViewController::sortByJobName(files);
    std::vector<std::string> guids;
    for (const auto& f : files) guids.push_back(f.guid());
    // Digits, upper case, "_", lower case, then the bytes above ASCII.
    EXPECT_EQ(guids, (std::vector<std::string>{"8", "9", "2", "4", "7", "3", "1", "5", "6"}));
}

class AccessControlHeldFilesTest : public AccessControlTest {
protected:
    void SetUp() override {
        AccessControlTest::SetUp();
        // Trust and credentials have to be in place before a list is opened, since its fetch uses
        // both.
        trustServerCertificate();
        storeCredentials();
        // The files are deliberately out of name order, and two share the name "Agenda". Sorted,
        // the rows are G-2, G-4, G-1, G-3, and the row numbers in the tests count on this.
        holdFiles(
            {held("G-3", "report"), held("G-1", "Budget"), held("G-2", "Agenda"), held("G-4", "Agenda")});
        launchShell();
    }
    // ASSERT_TRUE cannot be used in a function that returns a value, so a missing screen is
    // reported here and returned as null, for the caller to stop on.
    std::shared_ptr<KVACFileTableViewController> openList() {
        auto screen =
            ScreenCatalogue::shared().makeAs<KVACFileTableViewController>("KVACFileTableViewController");
        EXPECT_TRUE(screen);
        if (!screen) return nullptr;
        shell->navControl()->pushViewController(screen, false);
        finish();
        return screen;
    }
    // The worker is also idle before a fetch has begun, so the first step gives the fetch time to
    // start; without it the wait could end at once. The last step lets the result reach the
    // screen.
    void finish() {
        step(0.2);
        EXPECT_TRUE(waitFor([] { return idle(); }));
        step(0.5);
    }
    static std::vector<std::string> rowGuids(const KVACFileTableViewController& screen) {
        std::vector<std::string> out;
        for (const auto& f : screen.currentParseBatch()) out.push_back(f.guid());
        return out;
    }
    // The choice is read from the shell services, not from the screen, so this shows what other
    // screens would be given.
    static std::vector<std::string> chosenGuids() {
        std::vector<std::string> out;
        for (const auto& f : shellServices()->kvacSelectedFiles()) out.push_back(f.guid());
        return out;
    }
    // A row without a cell is passed over, so a chosen row that is out of view would be missing
    // from the result.
    static std::vector<std::string> checkedRows(KVACFileTableViewController& screen) {
        std::vector<std::string> out;
        for (std::size_t row = 0; row < screen.currentParseBatch().size(); ++row) {
            auto cell = screen.tableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(row, 0));
            if (cell && cell->accessoryType() == TableViewCellAccessoryType::Checkmark)
                out.push_back(screen.currentParseBatch()[row].guid());
        }
        return out;
    }
    // Calls the screen's selection handler directly, without a touch. Each call switches the row
    // between chosen and not chosen.
    static void tapRow(KVACFileTableViewController& screen, std::size_t row) {
        auto table = screen.tableView();
        screen.tableViewDidSelectRowAtIndexPath(*table, platform::IndexPath::forRow(row, 0));
    }
};

TEST_F(AccessControlHeldFilesTest, ListsTheHeldFilesByJobName) {
    auto screen = openList();
    ASSERT_TRUE(screen);
    EXPECT_EQ(signInRequests(), 1u);
    EXPECT_EQ(rowGuids(*screen), (std::vector<std::string>{"G-2", "G-4", "G-1", "G-3"}));
    EXPECT_NE(screenText().find("Budget"), std::string::npos) << screenText();
    EXPECT_FALSE(screen->nextButton()->isEnabled());
    // Appearing again does not fetch again.
    shell->navControl()->pushViewController(std::make_shared<platform::ViewController>(), false);
    // Gives the list time to be covered before the pop, so that coming back really counts as
    // appearing again.
    step(0.2);
    shell->navControl()->popViewControllerAnimated(false);
    finish();
    EXPECT_EQ(signInRequests(), 1u);
}

TEST_F(AccessControlHeldFilesTest, TheChoiceFollowsGuidsAcrossARefresh) {
    auto screen = openList();
    ASSERT_TRUE(screen);
    // Both files named "Agenda" chosen, then the second un-chosen.
    tapRow(*screen, 0);
    EXPECT_TRUE(screen->nextButton()->isEnabled());
    tapRow(*screen, 1);
    EXPECT_EQ(chosenGuids(), (std::vector<std::string>{"G-2", "G-4"}));
    // Rows 0 and 1 have the same job name, so only a match by guid can take out G-4 and leave G-2
    // chosen.
    tapRow(*screen, 1);
    EXPECT_EQ(chosenGuids(), (std::vector<std::string>{"G-2"}));
    EXPECT_EQ(checkedRows(*screen), (std::vector<std::string>{"G-2"}));

    // A new file arrives before the chosen one: its mark moves with it.
    holdFiles({held("G-3", "report"), held("G-1", "Budget"), held("G-2", "Agenda"), held("G-4", "Agenda"),
               held("G-0", "AAA")});
    ASSERT_TRUE(screen->refreshControl()->pull());
    EXPECT_EQ(screen->refreshControl()->attributedTitle(), platform::localizedString("Refreshing..."));
    finish();
    EXPECT_EQ(screen->refreshControl()->attributedTitle(), platform::localizedString("Pull to refresh"));
    EXPECT_FALSE(screen->refreshControl()->isRefreshing());
    // "AAA" sorts before "Agenda", so G-0 takes row 0 and G-2 moves from row 0 to row 1. A mark
    // kept by row number would now be on G-0.
    EXPECT_EQ(rowGuids(*screen).front(), "G-0");
    EXPECT_EQ(checkedRows(*screen), (std::vector<std::string>{"G-2"}));
    // Un-chosen from the new copy of the file.
    tapRow(*screen, 1);
    EXPECT_TRUE(chosenGuids().empty());
    EXPECT_FALSE(screen->nextButton()->isEnabled());
}

TEST_F(AccessControlHeldFilesTest, AFailedFetchKeepsTheRows) {
    auto screen = openList();
    ASSERT_TRUE(screen);
    // The list was opened with the right password; the stored credentials are read again for each
    // fetch, so the pull below is refused.
    storeCredentials("wrong");
    ASSERT_TRUE(screen->refreshControl()->pull());
    finish();
    EXPECT_TRUE(alertTitled(platform::localizedString("Connection Error"))) << screenText();
    EXPECT_EQ(alert()->message(), platform::localizedString("notification13"));
    EXPECT_EQ(rowGuids(*screen).size(), 4u);
    EXPECT_FALSE(screen->refreshControl()->isRefreshing());
    ASSERT_EQ(ScreenInput::chooseAlertButton("Ok"), InputResult::Done);
}

TEST_F(AccessControlHeldFilesTest, AnEmptyListShowsTheEmptyView) {
    // Replaces the four files from SetUp before the list is opened, so the first fetch already
    // finds nothing.
    holdFiles({});
    auto screen = openList();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->currentParseBatch().empty());
    EXPECT_NE(screenText().find(platform::localizedString("hint137")), std::string::npos) << screenText();
}

TEST_F(AccessControlHeldFilesTest, ComingBackAfterADeletingReleaseFetchesAgain) {
    auto screen = openList();
    ASSERT_TRUE(screen);
    tapRow(*screen, 0);
    // The first pass returns without a deletion and must not fetch, so the count stays at 1. The
    // second returns after one and must fetch exactly once more, which makes it 2.
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted);
        const auto before = signInRequests();
        shell->navControl()->pushViewController(std::make_shared<platform::ViewController>(), false);
        step(0.2);
        if (deleted) {
            holdFiles({held("G-1", "Budget")});
            // No release runs in this test, so its effects are set by hand: the server keeps only
            // G-1, the choice is emptied, and the flag below is raised while the list is covered.
            shellServices()->setKvacSelectedFiles({});
        }
        screen->setIsDeleteAfterPrintingEnabled(deleted);
        shell->navControl()->popViewControllerAnimated(false);
        finish();
        EXPECT_EQ(signInRequests(), before + (deleted ? 1u : 0u));
        // On the second pass the flag was true before the return, so the screen has lowered it
        // itself; left up, it would make a later return fetch again.
        EXPECT_FALSE(screen->isDeleteAfterPrintingEnabled());
    }
    EXPECT_EQ(rowGuids(*screen), (std::vector<std::string>{"G-1"}));
    EXPECT_TRUE(checkedRows(*screen).empty());
}

}  // namespace
}  // namespace lumora::test
