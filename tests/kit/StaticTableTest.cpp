// A table written as rows of data: each row shows the stored state when it
// comes into view, its control writes back, and a reused cell keeps nothing
// of the row it showed before.
#include <gtest/gtest.h>

#include "App/Kit/Screens/StaticTable.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/TableViewCell.h"
#include "tests/widgets/WidgetsFixture.h"

namespace lumora::test {
namespace {

using platform::IndexPath;

// Shows tables whose rows are plain data in a real TableView, then works their controls as a user
// would. One StaticTable is both data source and delegate of a grouped table, so contents, heights
// and taps go through the same object. The getters and setters given to the rows capture local
// variables of the test, and these stand for the stored state. To change a control, a test sets
// its value and then sends ValueChanged, which runs the row's setter; a reload goes the other way
// and asks the getter again.
class StaticTableTest : public WidgetsTest {
protected:
    // The height decides how many rows are in view. The default of 2000 has room for the few rows
    // of most tests, while the reuse test passes 100 to leave room for one.
    void show(std::vector<StaticSection> sections, double height = 2000) {
        source = std::make_shared<StaticTable>(std::move(sections));
        table = std::make_shared<platform::TableView>(platform::Rect::make(0, 0, 320, height),
                                                      platform::TableViewStyle::Grouped);
        table->setDataSource(source);
        table->setDelegate(source);
        table->reloadData();
    }
    // Looks at the accessory view first, where a switch sits, then for a view inside the cell
    // tagged kRowControlTag. Gives null when the row has no cell or the control is of another
    // type. The cell owns the returned control, so look it up again after a reload or a scroll.
    template <class T>
    T* control(std::size_t section, std::size_t row) {
        auto cell = table->cellForRowAtIndexPath(IndexPath{section, row});
        if (!cell) return nullptr;
        if (auto* accessory = dynamic_cast<T*>(cell->accessoryView().get())) return accessory;
        return dynamic_cast<T*>(cell->viewWithTag(StaticTable::kRowControlTag));
    }
    std::shared_ptr<StaticTable> source;
    std::shared_ptr<platform::TableView> table;
};

TEST_F(StaticTableTest, RowsShowTheStoredStateAndWriteBack) {
    bool confirm = true;
    int unit = 1;
    int opened = 0;
    auto confirmation = StaticRow::switchRow(
        "Job confirmation", "Job confirmation switch", [&] { return confirm; },
        [&](bool on) { confirm = on; });
    auto distance = StaticRow::segmentsRow(
        "Distance unit", {"Kilometers", "Miles"}, [&] { return unit; }, [&](int index) { unit = index; });
    auto about = StaticRow::actionRow("About", [&] { ++opened; });
    show({{"Printing Settings", {confirmation}}, {"Distance", {distance}}, {"Help", {about}}});

    auto toggle = control<platform::Switch>(0, 0);
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(toggle->accessibilityLabel(), "Job confirmation switch");
    toggle->setOn(false);
    toggle->sendActionsForControlEvents(platform::ControlEventValueChanged);
    EXPECT_FALSE(confirm);

    auto segments = control<platform::SegmentedControl>(1, 0);
    ASSERT_TRUE(segments);
    // unit starts at 1, so the second segment, Miles, is the selected one before anything is
    // touched.
    EXPECT_EQ(segments->selectedSegmentIndex(), 1);
    segments->setSelectedSegmentIndex(0);
    segments->sendActionsForControlEvents(platform::ControlEventValueChanged);
    EXPECT_EQ(unit, 0);

    EXPECT_TRUE(table->userSelectRowAtIndexPath(IndexPath{2, 0}));
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(table->indexPathForSelectedRow()) << "an action row does not stay selected";

    // A reload shows what is stored now, not what the control showed.
    confirm = true;
    // The write-back above left both the switch and confirm off, so only a fresh call of the
    // getter can turn the switch on again.
    table->reloadData();
    EXPECT_TRUE(control<platform::Switch>(0, 0)->isOn());
}

TEST_F(StaticTableTest, HeightsComeFromTheRowsAndZeroHidesARow) {
    bool shown = false;
    auto sometimes = StaticRow::plainRow("hint135");
    // show() gets a copy of the row, but the closure captures shown by reference, so flipping the
    // variable later still reaches the table's copy.
    sometimes.withHeight([&] { return shown ? 55.0 : 0.0; });
    auto plain = StaticRow::actionRow("About", {});
    show({{"", {sometimes, plain}}});
    auto& delegate = static_cast<platform::TableViewDelegate&>(*source);
    EXPECT_EQ(delegate.tableViewHeightForRowAtIndexPath(*table, IndexPath{0, 0}), 0.0);
    // A row without withHeight answers nullopt, which is not the same as 0.0: it states no height
    // of its own, while 0.0 hides the row.
    EXPECT_EQ(delegate.tableViewHeightForRowAtIndexPath(*table, IndexPath{0, 1}), std::nullopt);
    EXPECT_EQ(delegate.tableViewHeightForHeaderInSection(*table, 0), 0.0) << "no title, no header";
    shown = true;
    table->reloadData();
    EXPECT_EQ(delegate.tableViewHeightForRowAtIndexPath(*table, IndexPath{0, 0}), 55.0);
    // The same row was hidden at height 0 before the reload, so its cell must now be visible
    // again.
    auto cell = table->cellForRowAtIndexPath(IndexPath{0, 0});
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->isHidden());
}

// The table reuses a cell that scrolls out for the row that scrolls in:
// the first row's decoration and switch never show up on the row after it.
TEST_F(StaticTableTest, AReusedCellKeepsNothingOfItsPreviousRow) {
    std::vector<StaticRow> rows;
    for (int i = 0; i < 3; ++i) {
        // i is captured by value because the closures run after the loop has ended. Only row 0
        // answers true, so a switch that is on in another row could only be left over from row 0.
        auto row = StaticRow::switchRow("Row", "Switch " + std::to_string(i), [i] { return i == 0; }, {});
        // The decoration is called for the other rows too and adds nothing there. The note is
        // given no tag here, yet it is looked up below by kRowDecorationTag.
        row.withHeight([] { return 100.0; }).withDecoration([i](platform::TableViewCell& cell) {
            if (i != 0) return;
            auto note = std::make_shared<platform::Label>();
            note->setText("only the first");
            cell.addSubview(note);
        });
        rows.push_back(std::move(row));
    }
    show({{"", rows}}, 100);  // one row in view
    auto first = table->cellForRowAtIndexPath(IndexPath{0, 0});
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->viewWithTag(StaticTable::kRowDecorationTag));
    // A weak pointer lets the test recognise the cell later without keeping it alive. If the table
    // dropped the cell instead of reusing it, lock() gives null and the comparison below fails.
    std::weak_ptr<platform::TableViewCell> firstCell = first;
    first.reset();

    // Rows are 100 high, so row 2 starts at 200 and row 0, which covers 0 to 100, is wholly out of
    // view.
    table->scrollToRowAtIndexPath(IndexPath{0, 2}, platform::TableViewScrollPosition::Top);
    auto third = table->cellForRowAtIndexPath(IndexPath{0, 2});
    ASSERT_TRUE(third);
    EXPECT_EQ(third, firstCell.lock()) << "the first row's cell was not reused";
    EXPECT_FALSE(third->viewWithTag(StaticTable::kRowDecorationTag));
    auto toggle = dynamic_cast<platform::Switch*>(third->accessoryView().get());
    ASSERT_TRUE(toggle);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(toggle->accessibilityLabel(), "Switch 2");
}

}  // namespace
}  // namespace lumora::test
