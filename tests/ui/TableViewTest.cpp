// Tables: the data source round trip, layout, reuse, scrolling and selection.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewController.h"
#include "Platform/UI/Window.h"
#include "tests/ui/TableTestSource.h"
#include "tests/ui/UiTestFixture.h"

namespace {

using namespace platform;
using lumora::test::shownTexts;
using lumora::test::TableTestSource;
using lumora::test::UiTest;

// Checks a TableView from the outside: tests load a data source, act through the table's methods
// or through ScreenInput, then read back cells, frames, offsets and the describe text. Rows serves
// a short list in two sections and logs the selection calls it gets, while TableTestSource serves
// long lists and records the cells asked for. Both fixtures put the table on the key window's
// screen but do not call reloadData, so a test can set its data and flags first. Expected
// positions are exact sums of row and header heights.
struct Section {
    // Empty means no header: both the title answer and the header height answer are taken from
    // this.
    std::optional<std::string> title;
    std::vector<std::string> rows;
};

// Data source and delegate in one, answering straight from sections. The flags below change how it
// answers, and a test may switch them between taps.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<Section> sections;
    // Goes up only when the table had no cell to give back, so an unchanged count after a reload
    // proves reuse.
    int cellsMade = 0;
    // Selection calls in the order they came, such as "will 0.0" then "did 0.0".
    std::vector<std::string> log;
    // When set, the row selected instead of the tapped one; refuse takes precedence over it.
    std::optional<IndexPath> redirect;
    bool refuse = false;
    // Makes the table reload while it is still telling the delegate about a selection.
    bool reloadOnSelect = false;
    bool answerNoCell = false;

    std::size_t numberOfSectionsInTableView(TableView&) override { return sections.size(); }
    std::size_t tableViewNumberOfRowsInSection(TableView&, std::size_t s) override {
        return sections[s].rows.size();
    }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& table,
                                                                  const IndexPath& ip) override {
        // Leaves before the dequeue, so the table gets null in place of a cell.
        if (answerNoCell) return nullptr;
        // One identifier serves every row, so a cell that showed one row may come back for
        // another.
        auto cell = table.dequeueReusableCellWithIdentifier("Plain");
        if (!cell) {
            cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "Plain");
            ++cellsMade;
        }
        // Set for reused cells as well as new ones; without it a cell would keep the text of its
        // former row.
        cell->textLabel().setText(sections[ip.section].rows[ip.row]);
        return cell;
    }
    std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, std::size_t s) override {
        return sections[s].title;
    }
    std::optional<double> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        // The first row of each section is 60 tall; the empty answer leaves the others at the
        // table's own height.
        return ip.row == 0 ? std::optional<double>(60) : std::nullopt;
    }
    std::optional<double> tableViewHeightForHeaderInSection(TableView&, std::size_t s) override {
        // An untitled section gives no height of its own, and the layout test expects it to take
        // no header room.
        return sections[s].title ? std::optional<double>(30) : std::nullopt;
    }
    std::optional<IndexPath> tableViewWillSelectRowAtIndexPath(TableView&, const IndexPath& ip) override {
        // Logged before the refusal is looked at, so a refused tap still leaves its "will" entry.
        log.push_back("will " + name(ip));
        if (refuse) return std::nullopt;
        return redirect ? redirect : ip;
    }
    void tableViewDidSelectRowAtIndexPath(TableView& table, const IndexPath& ip) override {
        // Logged before the reload below, so the entry is there whatever the reload does.
        log.push_back("did " + name(ip));
        if (reloadOnSelect) table.reloadData();
    }
    void tableViewDidDeselectRowAtIndexPath(TableView&, const IndexPath& ip) override {
        log.push_back("deselect " + name(ip));
    }
    // Section and row joined by a dot, so row 1 of section 0 is "0.1". Static because the long
    // table tests use it for their traces too.
    static std::string name(const IndexPath& ip) {
        return std::to_string(ip.section) + "." + std::to_string(ip.row);
    }
};

// A table with three rows in two sections, the first titled and the second not.
class TableViewTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        rows = std::make_shared<Rows>();
        // The data can be replaced later through the shared pointer, but the table has to be told
        // by a reload.
        rows->sections = {{"Printers", {"Lobby", "Floor 2"}}, {std::nullopt, {"Wi-Fi"}}};
        table = std::make_shared<TableView>(Rect::make(0, 0, 320, 480), TableViewStyle::Plain);
        table->setDataSource(rows);
        table->setDelegate(rows);
        // On screen, so that taps reach it.
        screen = std::make_shared<ViewController>();
        app().keyWindow()->setRootViewController(screen);
        screen->view()->addSubview(table);
    }
    std::shared_ptr<Rows> rows;
    std::shared_ptr<TableView> table;
    std::shared_ptr<ViewController> screen;
};

TEST_F(TableViewTest, ReloadLaysOutRowsHeadersAndHeights) {
    table->reloadData();
    ASSERT_EQ(table->numberOfSections(), 2u);
    EXPECT_EQ(table->numberOfRowsInSection(0), 2u);
    EXPECT_EQ(table->numberOfRowsInSection(1), 1u);
    // A section that does not exist has no rows; asking is not an error.
    EXPECT_EQ(table->numberOfRowsInSection(5), 0u);
    // Nor is asking for a cell in an absent section, which gives null.
    EXPECT_EQ(table->cellForRowAtIndexPath({2, 0}), nullptr);

    struct Case {
        IndexPath ip;
        std::string text;
        Rect frame;
    };
    // Header 30, first rows 60 (delegate), others 44 (table); no header for
    // an untitled section.
    const std::vector<Case> cases = {
        {{0, 0}, "Lobby", Rect::make(0, 30, 320, 60)},
        {{0, 1}, "Floor 2", Rect::make(0, 90, 320, 44)},
        {{1, 0}, "Wi-Fi", Rect::make(0, 134, 320, 60)},
    };
    // Each top is the sum of what lies above: 30 for the header, 30 + 60 = 90, then 90 + 44 = 134.
    // The last check goes the other way, from the cell back to its path.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto cell = table->cellForRowAtIndexPath(c.ip);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->textLabel().text(), c.text);
        EXPECT_EQ(cell->frame(), c.frame);
        EXPECT_EQ(table->indexPathForCell(*cell), c.ip);
    }
    // 30 + 60 + 44 + 60 = 194; the width is the table's own.
    EXPECT_EQ(table->contentSize(), (Size{320, 194}));
    auto lobby = table->cellForRowAtIndexPath({0, 0});
    lobby->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    // The label's frame follows the accessory only after a layout pass, so this comes before the
    // frame is read.
    screen->layoutViewIfNeeded();
    EXPECT_EQ(lobby->textLabel().frame(), Rect::make(15, 0, 270, 60));  // the accessory takes 20
    // The disclosure indicator shows as ">" after the path, and section 1 has no header line
    // because it has no title.
    EXPECT_EQ(table->describe(),
              "TableView\n"
              "  SectionHeader \"Printers\"\n"
              "  TableViewCell 0.0 >\n    Label \"Lobby\"\n"
              "  TableViewCell 0.1\n    Label \"Floor 2\"\n"
              "  TableViewCell 1.0\n    Label \"Wi-Fi\"\n");
}

TEST_F(TableViewTest, ReloadReusesCellsAndShowsNewData) {
    table->reloadData();
    // Held so that its selected state can be checked before the reload.
    auto first = table->cellForRowAtIndexPath({0, 0});
    table->selectRowAtIndexPath({0, 0});
    ASSERT_TRUE(first->isSelected());
    // Fewer rows and no title, so the second load has cells and a header to get rid of.
    rows->sections = {{std::nullopt, {"Only"}}};
    table->reloadData();
    // Three cells came from the first load, and the single new row takes one of them.
    EXPECT_EQ(rows->cellsMade, 3);  // the second load made none
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->textLabel().text(), "Only");
    EXPECT_FALSE(table->indexPathForSelectedRow());
    // The one row may be shown by the very cell that was selected, so a reused cell must have lost
    // its highlight along with the table's selection.
    for (const auto& v : table->subviews()) {
        auto cell = std::dynamic_pointer_cast<TableViewCell>(v);
        if (cell) {
            EXPECT_FALSE(cell->isSelected());
        }
    }
    EXPECT_EQ(table->subviews().size(), 1u);  // the old cells and header left the table
}

TEST_F(TableViewTest, UserSelectionAsksTellsAndMoves) {
    table->reloadData();
    struct Step {
        const char* tap;
        std::optional<IndexPath> redirect;
        bool refuse;
        std::vector<std::string> log;
        std::optional<IndexPath> selected;
    };
    // The steps share one table, and each starts from the selection the step before left. In the
    // last one the tap on 0.0 is redirected to 0.1: the question names 0.0, but the "did" call and
    // the selection name 0.1. The old row is told of its deselection after the question and before
    // the new row's "did".
    const std::vector<Step> steps = {
        {"Lobby", std::nullopt, false, {"will 0.0", "did 0.0"}, IndexPath{0, 0}},
        {"Wi-Fi", std::nullopt, false, {"will 1.0", "deselect 0.0", "did 1.0"}, IndexPath{1, 0}},
        {"Lobby", std::nullopt, true, {"will 0.0"}, IndexPath{1, 0}},
        {"Lobby", IndexPath{0, 1}, false, {"will 0.0", "deselect 1.0", "did 0.1"}, IndexPath{0, 1}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.tap);
        // Emptied so that each step is compared with its own calls alone.
        rows->log.clear();
        rows->redirect = s.redirect;
        rows->refuse = s.refuse;
        // A refusal reaches the tap as NoEffect, and the earlier selection stays.
        EXPECT_EQ(ScreenInput::tap(s.tap), s.refuse ? InputResult::NoEffect : InputResult::Done);
        EXPECT_EQ(rows->log, s.log);
        EXPECT_EQ(table->indexPathForSelectedRow(), s.selected);
    }
    // The program's own deselection tells the delegate nothing.
    rows->log.clear();
    table->deselectRowAtIndexPath({0, 1}, true);
    EXPECT_TRUE(rows->log.empty());
    EXPECT_FALSE(table->indexPathForSelectedRow());
}

TEST_F(TableViewTest, SelectionOffOrAbsentRowsSelectNothing) {
    table->reloadData();
    // The program's selection of an absent row is ignored without a throw, unlike scrolling to
    // one.
    table->selectRowAtIndexPath({4, 4});
    EXPECT_FALSE(table->indexPathForSelectedRow());
    // The user's path reports the absent row by answering false.
    EXPECT_FALSE(table->userSelectRowAtIndexPath({0, 9}));
    table->setAllowsSelection(false);
    EXPECT_EQ(ScreenInput::tap("Lobby"), InputResult::NoEffect);
    // Empty after all three attempts: the delegate is not even asked "will" when selection is off
    // or the row is absent.
    EXPECT_TRUE(rows->log.empty());
}

TEST_F(TableViewTest, ReloadingFromInsideTheSelectionIsSafe) {
    // The reload happens inside the "did" call, while the tap is still being handled. The tap must
    // still end as Done, log each call once and leave the rows in place.
    rows->reloadOnSelect = true;
    table->reloadData();
    EXPECT_EQ(ScreenInput::tap("Floor 2"), InputResult::Done);
    EXPECT_EQ(rows->log, (std::vector<std::string>{"will 0.1", "did 0.1"}));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->textLabel().text(), "Floor 2");
}

TEST_F(TableViewTest, ADataSourceWithoutACellIsAProgrammingError) {
    // Set before the load because the throw is expected out of reloadData itself, not later when
    // the table is drawn.
    rows->answerNoCell = true;
    EXPECT_THROW(table->reloadData(), std::logic_error);
}

TEST_F(TableViewTest, ATableWithoutADataSourceIsEmpty) {
    // A table apart from the fixture's one, with no data source set. Its content keeps the table's
    // width of 100 and has no height.
    TableView empty(Rect::make(0, 0, 100, 100), TableViewStyle::Grouped);
    empty.reloadData();
    EXPECT_EQ(empty.numberOfSections(), 0u);
    EXPECT_EQ(empty.contentSize(), (Size{100, 0}));
}

// A table screen that answers for its own table and makes a new cell each time, without reuse.
class CountingTableScreen : public TableViewController {
public:
    // Stands for the number of loads: the test's single section is asked for its row count once
    // per load.
    int rowsAsked = 0;
    std::size_t tableViewNumberOfRowsInSection(TableView&, std::size_t) override {
        ++rowsAsked;
        return 2;
    }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        auto cell = std::make_shared<TableViewCell>();
        cell->textLabel().setText("row " + std::to_string(ip.row));
        return cell;
    }
};

TEST_F(TableViewTest, ATableScreenLoadsOnFirstAppearanceAndClearsItsSelectionAfter) {
    auto list = std::make_shared<CountingTableScreen>();
    auto nav = NavigationController::withRootViewController(list);
    // Putting the list on screen is what loads it; the test makes no reloadData call of its own.
    app().keyWindow()->setRootViewController(nav);
    EXPECT_EQ(list->rowsAsked, 1);
    EXPECT_EQ(ScreenInput::tap("row 1"), InputResult::Done);
    EXPECT_EQ(list->tableView()->indexPathForSelectedRow(), (IndexPath{0, 1}));

    // Covers the list and uncovers it, so that it appears a second time. The count must stay at 1
    // while the selection made by the tap goes.
    nav->pushViewController(std::make_shared<ViewController>(), false);
    nav->popViewControllerAnimated(false);
    EXPECT_EQ(list->rowsAsked, 1);  // not loaded again
    EXPECT_FALSE(list->tableView()->indexPathForSelectedRow());
}

// Ten thousand rows of 44 points in a table 480 points tall, on screen.
class LongTableTest : public UiTest {
protected:
    // Lets ScreenInput::scroll name the table, and shows as "#42" in the describe text.
    static constexpr int kTag = 42;
    void SetUp() override {
        UiTest::SetUp();
        source = std::make_shared<TableTestSource>();
        // A single untitled section, so there is no header and row r starts at r * 44.
        source->sections = {TableTestSource::numbered(10000)};
        table = std::make_shared<TableView>(Rect::make(0, 0, 320, 480), TableViewStyle::Plain);
        table->setTag(kTag);
        table->setDataSource(source);
        table->setDelegate(source);
        screen = std::make_shared<ViewController>();
        app().keyWindow()->setRootViewController(screen);
        screen->view()->addSubview(table);
    }
    // Paths from first to last with both ends included: rows(0, 10) gives eleven.
    static std::vector<IndexPath> rows(std::size_t first, std::size_t last, std::size_t section = 0) {
        std::vector<IndexPath> out;
        for (std::size_t r = first; r <= last; ++r) out.push_back({section, r});
        return out;
    }
    // The table's own line in the describe text, which sums up the rows in view. If there is no
    // line break, find gives npos and the whole text is returned.
    std::string firstLine() {
        const std::string all = table->describe();
        return all.substr(0, all.find('\n'));
    }
    // Every cell in view sits at its row's place and shows its row.
    void expectCellsAtTheirRows() {
        // The ASSERT below leaves this helper but not the test that called it, so the caller's
        // later checks still run.
        for (const auto& ip : table->indexPathsForVisibleRows()) {
            SCOPED_TRACE(Rows::name(ip));
            auto cell = table->cellForRowAtIndexPath(ip);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->frame(), table->rectForRowAtIndexPath(ip));
            EXPECT_EQ(cell->textLabel().text(), source->sections[ip.section][ip.row]);
            // A reused cell has to be put back into the table, not just moved and given its text.
            EXPECT_EQ(cell->superview(), table.get());
        }
    }
    std::shared_ptr<TableTestSource> source;
    std::shared_ptr<TableView> table;
    std::shared_ptr<ViewController> screen;
};

TEST_F(LongTableTest, OnlyTheRowsInViewAreAskedFor) {
    table->reloadData();
    // Ten whole rows and part of the eleventh.
    EXPECT_EQ(source->takeAsked(), rows(0, 10));
    EXPECT_EQ(table->contentSize(), (Size{320, 440000}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 10000u);
    // 9999 * 44 = 439956: the place of a row is known without its cell ever having been made.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 9999}), Rect::make(0, 439956, 320, 44));
    // Row 11 would start at 484, below the 480 in view, so it has no cell.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 11}), nullptr);
    EXPECT_EQ(table->subviews().size(), 11u);
    expectCellsAtTheirRows();
    // The text counts rows from one, so paths 0 to 10 read as 1-11.
    EXPECT_EQ(firstLine(), "TableView (rows 1-11 of 10000, more below) #42");
    // Questions about rows and a layout pass ask for nothing more.
    screen->layoutViewIfNeeded();
    // Describing the screen must work from the cells that are there.
    app().describeScreen();
    EXPECT_TRUE(source->takeAsked().empty());
}

TEST_F(LongTableTest, ScrollingBringsRowsInAndReusesTheCellsThatLeft) {
    table->reloadData();
    // Drops the first load's rows 0 to 10, leaving the first step only what its scroll asks for.
    source->takeAsked();
    struct Step {
        const char* name;
        double offset;
        std::size_t first;
        std::size_t last;
        std::vector<IndexPath> asked;
    };
    // At 22 the view covers 22 to 502: row 0 still shows its lower half, and row 11, from 484,
    // comes in. At 440 row 9 ends exactly at the top edge and is out; rows 10 and 11 keep their
    // cells, so 12 to 20 are asked for. Going back to the top keeps row 10 alone.
    const std::vector<Step> steps = {
        {"half a row down", 22, 0, 11, rows(11, 11)},
        {"ten rows down", 440, 10, 20, rows(12, 20)},
        {"back to the top", 0, 0, 10, rows(0, 9)},
        {"the far end", 439520, 9989, 9999, rows(9989, 9999)},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        table->setContentOffset({0, s.offset});
        EXPECT_EQ(source->takeAsked(), s.asked);
        EXPECT_EQ(table->indexPathsForVisibleRows(), rows(s.first, s.last));
        // With no headers, one subview per row in view means that cells which left were taken out
        // of the table.
        EXPECT_EQ(table->subviews().size(), s.last - s.first + 1);
        expectCellsAtTheirRows();
    }
    // Never more cells than rows in view at once (twelve, half a row down).
    EXPECT_EQ(source->made, 12);
}

TEST_F(LongTableTest, CellsComeBackOnlyForTheirOwnIdentifier) {
    // Neighbouring rows use different kinds of cell, so a pool that mixed them up would soon give
    // the wrong kind.
    source->identifier = [](const IndexPath& ip) { return ip.row % 2 ? "Odd" : "Even"; };
    table->reloadData();
    const int made = source->made;
    // 440 and 4400 are rows 10 and 100, both even and on a row's edge. Each view then holds eleven
    // rows, six even and five odd, just like the first, which is why no new cell is needed.
    for (double offset : {440.0, 4400.0, 0.0}) {
        SCOPED_TRACE(offset);
        table->setContentOffset({0, offset});
        for (const auto& ip : table->indexPathsForVisibleRows())
            EXPECT_EQ(table->cellForRowAtIndexPath(ip)->reuseIdentifier(), ip.row % 2 ? "Odd" : "Even");
    }
    // Each jump gives back as many cells of each kind as it takes.
    EXPECT_EQ(source->made, made);
}

TEST_F(LongTableTest, TheUserDragsToTheEndAndBack) {
    table->reloadData();
    struct Drag {
        double dy;
        double offset;
        const char* line;
    };
    // The drags add up on one table. The first goes from 0 to 4400, row 100's top. The second
    // would pass the end and stops at 440000 - 480 = 439520; the third stops at 0.
    const std::vector<Drag> drags = {
        {4400, 4400, "TableView (rows 101-111 of 10000, more above and below) #42"},
        {1e7, 439520, "TableView (rows 9990-10000 of 10000, more above) #42"},
        {-1e7, 0, "TableView (rows 1-11 of 10000, more below) #42"},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.line);
        EXPECT_EQ(ScreenInput::scroll(kTag, 0, d.dy), InputResult::Done);
        EXPECT_EQ(table->contentOffset().y, d.offset);
        EXPECT_EQ(firstLine(), d.line);
        expectCellsAtTheirRows();
    }
    table->setContentOffset({0, 439520});
    // At the furthest offset the last row's bottom is the content's bottom, 440000, with no gap
    // left below it.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 9999})->frame().maxY(), table->contentSize().height);
}

TEST_F(LongTableTest, VariableHeightsAndHeadersPlaceEveryRow) {
    source->sections = {TableTestSource::numbered(300, "A"), TableTestSource::numbered(300, "B"),
                        TableTestSource::numbered(300, "C")};
    source->titles = {"First", std::nullopt, "Third"};
    // Heights run from 20 to 98 and repeat every seven rows; row 8, for one, is 20 + 1 * 13 = 33.
    // They are whole numbers, so the sums stay exact and can be compared with EXPECT_EQ.
    source->height = [](const IndexPath& ip) { return 20.0 + static_cast<double>(ip.row % 7) * 13; };
    table->reloadData();
    // The tops worked out the long way: a titled section starts with its
    // header (the table's section header height).
    std::vector<std::vector<double>> tops(3);
    double y = 0;
    for (std::size_t s = 0; s < 3; ++s) {
        if (source->titles[s]) y += table->sectionHeaderHeight();
        for (std::size_t r = 0; r < 300; ++r) {
            tops[s].push_back(y);
            y += *source->height({s, r});
        }
    }
    EXPECT_EQ(table->contentSize().height, y);
    // Starts at the top, goes through offsets that need not fall on a row's edge, and ends with
    // the last row at the bottom edge.
    for (double offset : {0.0, 1234.5, 11000.0, 22000.0, y - 480}) {
        SCOPED_TRACE(offset);
        table->setContentOffset({0, offset});
        std::vector<IndexPath> expected;
        for (std::size_t s = 0; s < 3; ++s) {
            for (std::size_t r = 0; r < 300; ++r) {
                const double h = *source->height({s, r});
                // Both comparisons are strict: a row that only touches the top or bottom edge is
                // not in view.
                if (tops[s][r] < offset + 480 && tops[s][r] + h > offset) expected.push_back({s, r});
            }
        }
        EXPECT_EQ(table->indexPathsForVisibleRows(), expected);
        for (const auto& ip : expected)
            EXPECT_EQ(table->rectForRowAtIndexPath(ip).minY(), tops[ip.section][ip.row]) << Rows::name(ip);
        // Emptied on every turn. The first turn also holds what the load asked for, which must lie
        // within the same rows because the offset was 0 then too.
        for (const auto& ip : source->takeAsked())
            EXPECT_TRUE(std::find(expected.begin(), expected.end(), ip) != expected.end()) << Rows::name(ip);
        expectCellsAtTheirRows();
    }
}

TEST_F(LongTableTest, ScrollToRowPutsTheRowWhereAskedWithinTheLimits) {
    source->sections = {TableTestSource::numbered(100)};
    // Set before the load. The insets narrow the area a row is placed in to 480 - 10 - 20 = 450,
    // and they widen the range of offsets.
    table->setContentInset(EdgeInsets{10, 0, 20, 0});
    table->reloadData();
    // Content 4400 tall; offsets run from -10 (the top inset) to
    // 4400 - 480 + 20 = 3940.
    struct Case {
        const char* name;
        double start;
        std::size_t row;
        TableViewScrollPosition position;
        double offset;
    };
    using P = TableViewScrollPosition;
    // Row 50 spans 2200 to 2244. Top takes off the inset: 2200 - 10 = 2190. Middle puts its
    // centre, 2222, half of 450 below the top inset: 2222 - 10 - 225 = 1987. Bottom gives 2244 -
    // 480 + 20 = 1784. None moves no further than it must: row 10 ends at 484 but only 460 is
    // clear of the bottom inset, so the offset becomes 24.
    const std::vector<Case> cases = {
        {"top", 0, 50, P::Top, 2190},
        {"middle", 0, 50, P::Middle, 50 * 44 + 22 - 10 - 225},
        {"bottom", 0, 50, P::Bottom, 51 * 44 - 480 + 20},
        {"first row at the top", 500, 0, P::Top, -10},
        {"first row cannot come to the middle", 500, 0, P::Middle, -10},
        {"first row cannot come to the bottom", 500, 0, P::Bottom, -10},
        {"last row cannot go to the top", 0, 99, P::Top, 3940},
        {"last row cannot go to the middle", 0, 99, P::Middle, 3940},
        {"last row at the bottom", 0, 99, P::Bottom, 3940},
        {"none: a row in view stays", 100, 5, P::None, 100},
        {"none: a row below comes up to the bottom", 100, 20, P::None, 21 * 44 - 480 + 20},
        {"none: a row above comes down to the top", 1000, 5, P::None, 5 * 44 - 10},
        {"none: a row under the bottom inset counts as hidden", 0, 10, P::None, 11 * 44 - 480 + 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The start matters for None, which depends on where the row already is.
        table->setContentOffset({0, c.start});
        table->scrollToRowAtIndexPath({0, c.row}, c.position);
        EXPECT_EQ(table->contentOffset().y, c.offset);
        EXPECT_NE(table->cellForRowAtIndexPath({0, c.row}), nullptr);
    }
    // One past the last row, then an absent section: both throw instead of stopping at the nearest
    // row.
    EXPECT_THROW(table->scrollToRowAtIndexPath({0, 100}, P::Top), std::out_of_range);
    EXPECT_THROW(table->scrollToRowAtIndexPath({1, 0}, P::Top), std::out_of_range);
}

TEST_F(LongTableTest, TheSelectionOutlivesItsCellAndARowOutOfViewIsScrolledInToBeTapped) {
    table->reloadData();
    // Row 5000 has no cell yet, so selectRow must scroll it into view before it can select it.
    EXPECT_EQ(ScreenInput::selectRow({0, 5000}), InputResult::Done);
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 5000}));
    ASSERT_NE(table->cellForRowAtIndexPath({0, 5000}), nullptr);
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 5000})->isSelected());

    table->setContentOffset({0, 0});
    // The cell has gone, but the table keeps the selection by path, not in the cell.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 5000}), nullptr);
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 5000}));
    for (const auto& cell : table->visibleCells()) EXPECT_FALSE(cell->isSelected());  // reused, not selected
    table->scrollToRowAtIndexPath({0, 5000}, TableViewScrollPosition::Middle);
    // The cell that now shows the row takes its highlight from the kept path.
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 5000})->isSelected());
    // A tap needs the row on screen: the label of a row out of view is not found.
    EXPECT_EQ(ScreenInput::tap("Row 11"), InputResult::NotFound);
    // Rows end at 9999. Here an absent row gives NoEffect, where scrollToRowAtIndexPath would
    // throw.
    EXPECT_EQ(ScreenInput::selectRow({0, 10000}), InputResult::NoEffect);
}

}  // namespace
