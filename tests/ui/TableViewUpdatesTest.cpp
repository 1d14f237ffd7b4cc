// Tables: batch updates and their count check, and deleting rows by swipe
// and in edit mode.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "tests/ui/TableTestSource.h"
#include "tests/ui/UiTestFixture.h"

namespace {

using namespace platform;
using lumora::test::shownTexts;
using lumora::test::TableTestSource;
using lumora::test::UiTest;

using Sections = std::vector<std::vector<std::string>>;

// Changes a table's rows in batches and through the user's deletions, and checks that the table
// and its data stay in step. A test changes the source's sections first and then names the inserts
// and deletes to the table, which compares the new counts with the old ones and throws a
// logic_error when they do not add up. A deletion by the user takes two steps: a swipe or an edit
// control offers it, and a tap on "Delete" commits it. The source then erases the row and calls
// deleteRowsAtIndexPaths itself.
class TableUpdatesTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        source = std::make_shared<TableTestSource>();
        table = std::make_shared<TableView>(Rect::make(0, 0, 320, 480), TableViewStyle::Plain);
        table->setDataSource(source);
        table->setDelegate(source);
        screen = std::make_shared<ViewController>();
        app().keyWindow()->setRootViewController(screen);
        screen->view()->addSubview(table);
        // Seven rows of 44 make 308 points, so the whole list fits in the 480 in view and the
        // shown texts can be compared with the whole data.
        load({{"A", "B", "C", "D", "E"}, {"F", "G"}});
    }
    void load(Sections sections) {
        source->sections = std::move(sections);
        table->reloadData();
        // The load's own questions are dropped, so that takeAsked later gives only what an update
        // asked for.
        source->takeAsked();
    }
    // All rows joined in section order, the form shownTexts gives when every row is in view.
    static std::vector<std::string> flat(const Sections& sections) {
        std::vector<std::string> out;
        for (const auto& s : sections) out.insert(out.end(), s.begin(), s.end());
        return out;
    }
    // The rows whose cells show as selected.
    std::vector<IndexPath> highlighted() {
        std::vector<IndexPath> out;
        // Looks at the cells and not at the table's selected path, so a highlight left on a reused
        // cell would show up.
        for (const auto& ip : table->indexPathsForVisibleRows()) {
            if (table->cellForRowAtIndexPath(ip)->isSelected()) out.push_back(ip);
        }
        return out;
    }
    std::shared_ptr<TableTestSource> source;
    std::shared_ptr<TableView> table;
    std::shared_ptr<ViewController> screen;
};

TEST_F(TableUpdatesTest, BatchesCheckTheNewCountsAndMoveTheSelectionWithItsRow) {
    const Sections before = {{"A", "B", "C", "D", "E"}, {"F", "G"}};
    struct Case {
        const char* name;
        Sections after;
        std::function<void(TableView&)> update;
        IndexPath selectedBefore;
        std::optional<IndexPath> selectedAfter;
        std::vector<std::string> error;  // parts of the message; none: accepted
    };
    // A batch is accepted when, in each section, rows after = rows before + inserted - deleted.
    // The selection follows its row: a section inserted at 0 moves 0.2 to 1.2, and deleting
    // section 0 moves 1.1 to 0.1. A refused batch leaves the selection where it was, so both paths
    // are the same in those cases.
    const std::vector<Case> cases = {
        {"insert at the top",
         {{"N", "A", "B", "C", "D", "E"}, {"F", "G"}},
         [](TableView& t) {
             // 6 = 5 + 1 - 0. B, selected at 0.1, moves down to 0.2.
             t.insertRowsAtIndexPaths({{0, 0}});
         },
         {0, 1},
         IndexPath{0, 2},
         {}},
        {"delete above the selection",
         {{"B", "C", "D", "E"}, {"F", "G"}},
         [](TableView& t) {
             // 4 = 5 + 0 - 1. C, selected at 0.2, moves up to 0.1.
             t.deleteRowsAtIndexPaths({{0, 0}});
         },
         {0, 2},
         IndexPath{0, 1},
         {}},
        {"delete the selected row",
         {{"A", "C", "D", "E"}, {"F", "G"}},
         [](TableView& t) {
             // The selected row itself goes, and the selection does not pass to C, which takes its
             // place.
             t.deleteRowsAtIndexPaths({{0, 1}});
         },
         {0, 1},
         std::nullopt,
         {}},
        {"deletes name old rows, inserts new ones",
         {{"A", "X", "C", "D", "E", "Y"}, {"F", "G"}},
         [](TableView& t) {
             // The order of the calls does not matter. The delete names B by its old place 1,
             // leaving A, C, D, E; the inserts name places in the finished list, X at 1 and Y at
             // 5. D is at 3 both before and after.
             t.performBatchUpdates([&] {
                 t.insertRowsAtIndexPaths({{0, 1}, {0, 5}});
                 t.deleteRowsAtIndexPaths({{0, 1}});
             });
         },
         {0, 3},
         IndexPath{0, 3},
         {}},
        {"nested batches apply once, at the outer end",
         {{"A", "B", "C", "D"}, {"F", "G", "H"}},
         [](TableView& t) {
             // The data already holds H in section 1. If the inner endUpdates applied the batch,
             // that section would have grown with no insert named yet, and the count check would
             // fail.
             t.beginUpdates();
             t.beginUpdates();
             t.deleteRowsAtIndexPaths({{0, 4}});
             t.endUpdates();
             t.insertRowsAtIndexPaths({{1, 2}});
             t.endUpdates();
         },
         {1, 1},
         IndexPath{1, 1},
         {}},
        {"a reloaded row shows its new content and loses the selection",
         {{"A", "B2", "C", "D", "E"}, {"F", "G"}},
         [](TableView& t) {
             // The counts do not change; only the content of the row is fetched again.
             t.reloadRowsAtIndexPaths({{0, 1}});
         },
         {0, 1},
         std::nullopt,
         {}},
        {"insert a section",
         {{"Z"}, {"A", "B", "C", "D", "E"}, {"F", "G"}},
         [](TableView& t) { t.insertSections({0}); },
         {0, 2},
         IndexPath{1, 2},
         {}},
        {"delete a section",
         {{"F", "G"}},
         [](TableView& t) { t.deleteSections({0}); },
         {1, 1},
         IndexPath{0, 1},
         {}},
        {"rows added without an insert",
         {{"A", "B", "C", "D", "E", "E2"}, {"F", "G"}},
         [](TableView& t) { t.performBatchUpdates({}); },
         {0, 1},
         IndexPath{0, 1},
         {"invalid number of rows in section 0", "after the update (6)", "before the update (5)",
          "(0 inserted, 0 deleted)"}},
        {"a delete the data did not make",
         before,
         [](TableView& t) {
             // The data still has two rows in section 1, but 2 + 0 - 1 asks for one.
             t.deleteRowsAtIndexPaths({{1, 0}});
         },
         {0, 1},
         IndexPath{0, 1},
         {"section 1", "after the update (2)", "before the update (2)", "(0 inserted, 1 deleted)"}},
        {"an insert into a section that did not grow",
         {{"A", "B", "C", "D", "E"}, {"F", "G", "H"}},
         [](TableView& t) {
             // H was added to section 1 while the insert names section 0, which would need six
             // rows and has five.
             t.insertRowsAtIndexPaths({{0, 0}});
         },
         {0, 1},
         IndexPath{0, 1},
         {"section 0", "(1 inserted, 0 deleted)"}},
        {"sections added without an insert",
         {{"A", "B", "C", "D", "E"}, {"F", "G"}, {"H"}},
         [](TableView& t) {
             // A row insert does not bring its section with it. The message expected is about the
             // number of sections, not about rows.
             t.insertRowsAtIndexPaths({{2, 0}});
         },
         {0, 1},
         IndexPath{0, 1},
         {"number of sections", "after the update (3)", "before the update (2)"}},
        {"a row that never was",
         {{"A", "B", "C", "D"}, {"F", "G"}},
         [](TableView& t) {
             // The counts agree here, 4 = 5 - 1, so the path has to be checked against the old
             // rows as well.
             t.deleteRowsAtIndexPaths({{0, 9}});
         },
         {0, 1},
         IndexPath{0, 1},
         {"row 0.9 does not exist"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh load, with no selection left from the one before.
        load(before);
        // Selected while the table and data still agree; the data changes on the next line, before
        // the table is told.
        table->selectRowAtIndexPath(c.selectedBefore);
        source->sections = c.after;
        if (c.error.empty()) {
            EXPECT_NO_THROW(c.update(*table));
            // Checks that the texts on screen are those of the new data, in order, after cells
            // were kept, moved or fetched.
            EXPECT_EQ(shownTexts(*table), flat(c.after));
            EXPECT_EQ(table->numberOfSections(), c.after.size());
        } else {
            try {
                // ADD_FAILURE only marks the test as failed, so the checks after the catch run
                // even if the batch was accepted.
                c.update(*table);
                ADD_FAILURE() << "accepted";
            } catch (const std::logic_error& e) {
                for (const auto& part : c.error)
                    EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
            }
            // Refused whole: the old rows stay, and the table takes the next batch.
            EXPECT_EQ(shownTexts(*table), flat(before));
            EXPECT_EQ(table->numberOfRowsInSection(0), 5u);
            // With the old data back, an empty batch has matching counts. It would throw if the
            // refused batch had left an insert or delete waiting.
            source->sections = before;
            EXPECT_NO_THROW(table->performBatchUpdates({}));
        }
        EXPECT_EQ(table->indexPathForSelectedRow(), c.selectedAfter);
        // At most one row is highlighted, and it is the row the table names as selected.
        EXPECT_EQ(highlighted(),
                  c.selectedAfter ? std::vector<IndexPath>{*c.selectedAfter} : std::vector<IndexPath>{});
    }
}

TEST_F(TableUpdatesTest, AnUpdateAsksOnlyForRowsComingIntoViewAndKeepsTheOthersCells) {
    load({TableTestSource::numbered(10000)});
    // Kept to check by identity that updates move this cell rather than make another.
    auto five = table->cellForRowAtIndexPath({0, 5});
    auto& rows = source->sections[0];

    // The data changes before the table is told, because the count check reads it during the call.
    rows.erase(rows.begin());
    table->deleteRowsAtIndexPaths({{0, 0}});
    // Old rows 1 to 10 become 0 to 9 and keep their cells. Only row 10, starting at 440, comes
    // into view.
    EXPECT_EQ(source->takeAsked(), (std::vector<IndexPath>{{0, 10}}));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 4}), five);
    // The kept cell has moved up by one row, from 220 to 176.
    EXPECT_EQ(five->frame().minY(), 4 * 44);

    rows.insert(rows.begin() + 3, {"New 1", "New 2"});
    table->insertRowsAtIndexPaths({{0, 3}, {0, 4}});
    // The two new rows are fetched. The rows below them move down by two with their cells, so the
    // cell from row 4 is now at row 6.
    EXPECT_EQ(source->takeAsked(), (std::vector<IndexPath>{{0, 3}, {0, 4}}));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 6}), five);

    // A list scrolled to its end that loses rows comes back to its new end.
    table->setContentOffset({0, table->contentSize().height - 480});
    // There were 10000 - 1 + 2 = 10001 rows; five fewer leaves 9996.
    rows.resize(rows.size() - 5);
    // Paths are in the old numbering, 9996 to 10000, and need not be given in rising order.
    table->deleteRowsAtIndexPaths({{0, 10000}, {0, 9999}, {0, 9998}, {0, 9997}, {0, 9996}});
    EXPECT_EQ(table->contentSize().height, 9996.0 * 44);
    // The old offset, 10001 * 44 - 480, would now lie past the end, so it is pulled back by five
    // rows, 220 points.
    EXPECT_EQ(table->contentOffset().y, 9996.0 * 44 - 480);
    EXPECT_EQ(shownTexts(*table).back(), "Row 9994");
}

TEST_F(TableUpdatesTest, ASwipeOffersTheDeletionAndDeleteCommitsThatRow) {
    // Decided by the row's text and not its place, so C stays uneditable when rows around it go.
    source->editable = [this](const IndexPath& ip) { return source->sections[ip.section][ip.row] != "C"; };
    struct Step {
        const char* name;
        std::function<InputResult()> act;
        InputResult result;
        std::optional<IndexPath> offered;
    };
    using D = SwipeDirection;
    // The steps share one table, each starting from the offer the last one left. At most one row
    // offers its deletion at a time: the swipe on E takes the offer away from D. The last step
    // leaves E's offer standing for the checks after the loop.
    const std::vector<Step> steps = {
        {"a row that cannot be edited", [] { return ScreenInput::swipe("C", D::Left); },
         InputResult::NoEffect, std::nullopt},
        {"left on B", [] { return ScreenInput::swipe("B", D::Left); }, InputResult::Done, IndexPath{0, 1}},
        {"right on B hides it", [] { return ScreenInput::swipe("B", D::Right); }, InputResult::Done,
         std::nullopt},
        {"right again does nothing", [] { return ScreenInput::swipe("B", D::Right); }, InputResult::NoEffect,
         std::nullopt},
        {"left on D", [] { return ScreenInput::swipe("D", D::Left); }, InputResult::Done, IndexPath{0, 3}},
        {"a tap on another row only hides it", [] { return ScreenInput::tap("A"); }, InputResult::Done,
         std::nullopt},
        {"left on D again", [] { return ScreenInput::swipe("D", D::Left); }, InputResult::Done,
         IndexPath{0, 3}},
        {"left on E moves the offer",
         [] {
             return ScreenInput::swipeRow({0, 4}, D::Left);
         },
         InputResult::Done, IndexPath{0, 4}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.act(), s.result);
        EXPECT_EQ(table->indexPathForDeleteConfirmation(), s.offered);
        // The tap on A, made while D offers its deletion, is used up by hiding the offer and
        // selects nothing.
        EXPECT_FALSE(table->indexPathForSelectedRow());
        // Each cell in view is checked, so a row that has lost the offer must have lost its button
        // too.
        for (const auto& ip : table->indexPathsForVisibleRows())
            EXPECT_EQ(table->cellForRowAtIndexPath(ip)->showsDeleteConfirmation(), ip == s.offered);
    }
    const std::string shown = app().describeScreen();
    // The button is part of the cell's own lines, after its label.
    EXPECT_NE(shown.find("    TableViewCell 0.4\n      Label \"E\"\n      Button \"Delete\"\n"),
              std::string::npos)
        << shown;
    // Commits the offered row: the source notes "E", erases it and tells the table, which ends the
    // offer.
    EXPECT_EQ(ScreenInput::tap("Delete"), InputResult::Done);
    EXPECT_EQ(source->deleted, (std::vector<std::string>{"E"}));
    EXPECT_EQ(shownTexts(*table), (std::vector<std::string>{"A", "B", "C", "D", "F", "G"}));
    EXPECT_FALSE(table->indexPathForDeleteConfirmation());
    // The button went with its row, so there is nothing left to tap.
    EXPECT_EQ(ScreenInput::tap("Delete"), InputResult::NotFound);
}

TEST_F(TableUpdatesTest, EditModeShowsDeleteControlsAndTheirDeleteCommitsThatRow) {
    source->editable = [this](const IndexPath& ip) { return source->sections[ip.section][ip.row] != "C"; };
    table->setEditing(true);
    // The labels move over for the controls only in a layout pass, so this comes before the frames
    // are read.
    screen->layoutViewIfNeeded();
    const std::string shown = table->describe();
    EXPECT_EQ(shown.substr(0, shown.find('\n')), "TableView (editing)");
    // Each control carries its row's text, which lets a test tap one of several by name, as in
    // "Delete B".
    for (const char* row : {"A", "B", "D", "E", "F", "G"})
        EXPECT_NE(shown.find(std::string("Button [Delete ") + row + "]"), std::string::npos) << row;
    EXPECT_EQ(shown.find("Delete C"), std::string::npos) << shown;
    // The label starts at 15 without a control, as in C's row below, so the control takes 38
    // points.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->textLabel().frame().minX(), 53);  // room for the control
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2})->textLabel().frame().minX(), 15);

    struct Step {
        const char* name;
        std::function<InputResult()> act;
        InputResult result;
        std::optional<IndexPath> offered;
    };
    // A control switches its row's offer on and, tapped again, off. The last step leaves the offer
    // on G.
    const std::vector<Step> steps = {
        {"rows are not selected while editing", [] { return ScreenInput::tap("A"); }, InputResult::NoEffect,
         std::nullopt},
        {"a swipe does nothing in edit mode", [] { return ScreenInput::swipe("B", SwipeDirection::Left); },
         InputResult::NoEffect, std::nullopt},
        {"B's control", [] { return ScreenInput::tap("Delete B"); }, InputResult::Done, IndexPath{0, 1}},
        {"B's control again takes it back", [] { return ScreenInput::tap("Delete B"); }, InputResult::Done,
         std::nullopt},
        {"G's control", [] { return ScreenInput::tap("Delete G"); }, InputResult::Done, IndexPath{1, 1}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.act(), s.result);
        EXPECT_EQ(table->indexPathForDeleteConfirmation(), s.offered);
        EXPECT_FALSE(table->indexPathForSelectedRow());
    }
    // Plain "Delete" must find the confirmation button on G and not one of the controls, whose
    // names only begin with that word.
    EXPECT_EQ(ScreenInput::tap("Delete"), InputResult::Done);
    EXPECT_EQ(source->deleted, (std::vector<std::string>{"G"}));
    EXPECT_EQ(shownTexts(*table), (std::vector<std::string>{"A", "B", "C", "D", "E", "F"}));
    // A deletion does not end edit mode: F, now alone in section 1, still shows as being edited.
    EXPECT_TRUE(table->cellForRowAtIndexPath({1, 0})->isEditing());

    table->setEditing(false);
    for (const auto& cell : table->visibleCells()) EXPECT_FALSE(cell->isEditing());
    // Leaving edit mode takes away the controls, and no confirmation button is left behind.
    EXPECT_EQ(table->describe().find("Delete"), std::string::npos);
}

TEST_F(TableUpdatesTest, RowsOutOfViewAreReachedByScrollingAndTakeTheEditState) {
    load({TableTestSource::numbered(10000)});
    source->editable = [](const IndexPath&) { return true; };
    // Row 500 starts at 22000, far below the view, so it has to be scrolled in before it can be
    // swiped.
    EXPECT_EQ(ScreenInput::swipeRow({0, 500}, SwipeDirection::Left), InputResult::Done);
    EXPECT_EQ(table->indexPathForDeleteConfirmation(), (IndexPath{0, 500}));
    // Scrolling ends the offer, as on the device.
    table->setContentOffset({0, 0});
    EXPECT_FALSE(table->indexPathForDeleteConfirmation());

    EXPECT_EQ(ScreenInput::swipeRow({0, 600}, SwipeDirection::Left), InputResult::Done);
    EXPECT_EQ(ScreenInput::tap("Delete"), InputResult::Done);
    EXPECT_EQ(source->deleted, (std::vector<std::string>{"Row 600"}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 9999u);
    // The row below moves up into the empty place, so path 600 now shows "Row 601".
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 600})->textLabel().text(), "Row 601");

    // Rows that come into view in edit mode show their control.
    table->setEditing(true);
    table->scrollToRowAtIndexPath({0, 9000}, TableViewScrollPosition::Top);
    for (const auto& cell : table->visibleCells()) EXPECT_TRUE(cell->isEditing());
    // With row 600 gone, paths from there on show a number one higher: "Row 9001" is at path 9000,
    // the row just scrolled to the top.
    EXPECT_EQ(ScreenInput::tap("Delete Row 9001"), InputResult::Done);
    EXPECT_EQ(table->indexPathForDeleteConfirmation(), (IndexPath{0, 9000}));
}

}  // namespace
