// Tables: the data source round trip, layout, reuse and selection.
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
#include "tests/ui/UiTestFixture.h"

namespace {

using namespace platform;
using lumora::test::UiTest;

struct Section {
    std::optional<std::string> title;
    std::vector<std::string> rows;
};

class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<Section> sections;
    int cellsMade = 0;
    std::vector<std::string> log;
    std::optional<IndexPath> redirect;
    bool refuse = false;
    bool reloadOnSelect = false;
    bool answerNoCell = false;

    std::size_t numberOfSectionsInTableView(TableView&) override { return sections.size(); }
    std::size_t tableViewNumberOfRowsInSection(TableView&, std::size_t s) override {
        return sections[s].rows.size();
    }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& table,
                                                                  const IndexPath& ip) override {
        if (answerNoCell) return nullptr;
        auto cell = table.dequeueReusableCellWithIdentifier("Plain");
        if (!cell) {
            cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "Plain");
            ++cellsMade;
        }
        cell->textLabel().setText(sections[ip.section].rows[ip.row]);
        return cell;
    }
    std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, std::size_t s) override {
        return sections[s].title;
    }
    std::optional<double> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        return ip.row == 0 ? std::optional<double>(60) : std::nullopt;
    }
    std::optional<double> tableViewHeightForHeaderInSection(TableView&, std::size_t s) override {
        return sections[s].title ? std::optional<double>(30) : std::nullopt;
    }
    std::optional<IndexPath> tableViewWillSelectRowAtIndexPath(TableView&, const IndexPath& ip) override {
        log.push_back("will " + name(ip));
        if (refuse) return std::nullopt;
        return redirect ? redirect : ip;
    }
    void tableViewDidSelectRowAtIndexPath(TableView& table, const IndexPath& ip) override {
        log.push_back("did " + name(ip));
        if (reloadOnSelect) table.reloadData();
    }
    void tableViewDidDeselectRowAtIndexPath(TableView&, const IndexPath& ip) override {
        log.push_back("deselect " + name(ip));
    }
    static std::string name(const IndexPath& ip) {
        return std::to_string(ip.section) + "." + std::to_string(ip.row);
    }
};

class TableViewTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        rows = std::make_shared<Rows>();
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

TEST_F(TableViewTest, ReloadAsksForEveryRowAndLaysThemOut) {
    table->reloadData();
    ASSERT_EQ(table->numberOfSections(), 2u);
    EXPECT_EQ(table->numberOfRowsInSection(0), 2u);
    EXPECT_EQ(table->numberOfRowsInSection(1), 1u);
    EXPECT_EQ(table->numberOfRowsInSection(5), 0u);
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto cell = table->cellForRowAtIndexPath(c.ip);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->textLabel().text(), c.text);
        EXPECT_EQ(cell->frame(), c.frame);
        EXPECT_EQ(table->indexPathForCell(*cell), c.ip);
    }
    EXPECT_EQ(table->contentSize(), (Size{320, 194}));
    auto lobby = table->cellForRowAtIndexPath({0, 0});
    lobby->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    screen->layoutViewIfNeeded();
    EXPECT_EQ(lobby->textLabel().frame(), Rect::make(15, 0, 270, 60));  // the accessory takes 20
    EXPECT_EQ(table->describe(),
              "TableView\n"
              "  SectionHeader \"Printers\"\n"
              "  TableViewCell 0.0 >\n    Label \"Lobby\"\n"
              "  TableViewCell 0.1\n    Label \"Floor 2\"\n"
              "  TableViewCell 1.0\n    Label \"Wi-Fi\"\n");
}

TEST_F(TableViewTest, ReloadReusesCellsAndShowsNewData) {
    table->reloadData();
    auto first = table->cellForRowAtIndexPath({0, 0});
    table->selectRowAtIndexPath({0, 0});
    ASSERT_TRUE(first->isSelected());
    rows->sections = {{std::nullopt, {"Only"}}};
    table->reloadData();
    EXPECT_EQ(rows->cellsMade, 3);  // the second load made none
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->textLabel().text(), "Only");
    EXPECT_FALSE(table->indexPathForSelectedRow());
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
    const std::vector<Step> steps = {
        {"Lobby", std::nullopt, false, {"will 0.0", "did 0.0"}, IndexPath{0, 0}},
        {"Wi-Fi", std::nullopt, false, {"will 1.0", "deselect 0.0", "did 1.0"}, IndexPath{1, 0}},
        {"Lobby", std::nullopt, true, {"will 0.0"}, IndexPath{1, 0}},
        {"Lobby", IndexPath{0, 1}, false, {"will 0.0", "deselect 1.0", "did 0.1"}, IndexPath{0, 1}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.tap);
        rows->log.clear();
        rows->redirect = s.redirect;
        rows->refuse = s.refuse;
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
    table->selectRowAtIndexPath({4, 4});
    EXPECT_FALSE(table->indexPathForSelectedRow());
    EXPECT_FALSE(table->userSelectRowAtIndexPath({0, 9}));
    table->setAllowsSelection(false);
    EXPECT_EQ(ScreenInput::tap("Lobby"), InputResult::NoEffect);
    EXPECT_TRUE(rows->log.empty());
}

TEST_F(TableViewTest, ReloadingFromInsideTheSelectionIsSafe) {
    rows->reloadOnSelect = true;
    table->reloadData();
    EXPECT_EQ(ScreenInput::tap("Floor 2"), InputResult::Done);
    EXPECT_EQ(rows->log, (std::vector<std::string>{"will 0.1", "did 0.1"}));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->textLabel().text(), "Floor 2");
}

TEST_F(TableViewTest, ADataSourceWithoutACellIsAProgrammingError) {
    rows->answerNoCell = true;
    EXPECT_THROW(table->reloadData(), std::logic_error);
}

TEST_F(TableViewTest, ATableWithoutADataSourceIsEmpty) {
    TableView empty(Rect::make(0, 0, 100, 100), TableViewStyle::Grouped);
    empty.reloadData();
    EXPECT_EQ(empty.numberOfSections(), 0u);
    EXPECT_EQ(empty.contentSize(), (Size{100, 0}));
}

class CountingTableScreen : public TableViewController {
public:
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
    app().keyWindow()->setRootViewController(nav);
    EXPECT_EQ(list->rowsAsked, 1);
    EXPECT_EQ(ScreenInput::tap("row 1"), InputResult::Done);
    EXPECT_EQ(list->tableView()->indexPathForSelectedRow(), (IndexPath{0, 1}));

    nav->pushViewController(std::make_shared<ViewController>(), false);
    nav->popViewControllerAnimated(false);
    EXPECT_EQ(list->rowsAsked, 1);  // not loaded again
    EXPECT_FALSE(list->tableView()->indexPathForSelectedRow());
}

}  // namespace
