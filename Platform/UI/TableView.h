#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/UI/IndexPath.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/SwipeDirection.h"
#include "Platform/UI/TableLayout.h"
#include "Platform/UI/TableViewCell.h"
#include "Platform/UI/TableViewDataSource.h"
#include "Platform/UI/TableViewDelegate.h"

namespace platform {

class ViewClassRegistry;

enum class TableViewStyle { Plain, Grouped };
// Where scrollToRowAtIndexPath puts the row; None moves only as far as
// needed to show it whole.
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
// How rows come and go; kept for the record (changes land at once).
enum class TableViewRowAnimation { Automatic, None, Fade, Right, Left, Top, Bottom };

// A scrolling list of rows in sections, which keeps only the rows in view
// as views, so that a list of any length costs what one screenful costs.
//
// The layout comes from heights alone (the delegate's height for a row, else
// rowHeight; the headers' and footers'), so the content size and the place of
// every row are known without a cell. The data source is asked for a cell
// only when its row comes into view (reload, the program's or the user's
// scroll, a size change, a batch update); a row that leaves the view gives
// its cell back to a pool by reuse identifier, from which the data source
// takes it again through dequeueReusableCellWithIdentifier. Section headers
// and footers, and the table's own header and footer views, are subviews
// only while in view too.
//
// Changes to the rows go through batch updates, which check the data
// source's new counts against the old ones plus the inserts minus the
// deletes (a mismatch is a programming error and throws std::logic_error,
// the table unchanged), then move the selection and the cells in view with
// their rows. Rows the data source lets edit take a left swipe, or in edit
// mode a tap on their delete control, which shows a "Delete" button; its
// tap hands the deletion to the data source.
//
// The table's delegate is its own (setDelegate here); the scroll view's
// delegate stays reachable through ScrollView. Main thread only.
class TableView : public ScrollView {
public:
    explicit TableView(TableViewStyle style = TableViewStyle::Plain);
    TableView(Rect frame, TableViewStyle style);
    ~TableView() override;
    std::string className() const override { return "TableView"; }
    // Makes files able to name the class and set its properties.
    static void registerInterfaceClass(ViewClassRegistry& registry);

    TableViewStyle style() const { return style_; }
    // Not owned: the data source and the delegate are usually the screen
    // that owns the table.
    void setDataSource(std::weak_ptr<TableViewDataSource> ds) { dataSource_ = std::move(ds); }
    void setDelegate(std::weak_ptr<TableViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }

    // Heights take effect at the next reload.
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double h) { rowHeight_ = h; }
    double sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(double h) { sectionHeaderHeight_ = h; }
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool on) { allowsSelection_ = on; }
    // Off by default, as on the device: in edit mode a tap on a row selects
    // nothing.
    bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
    void setAllowsSelectionDuringEditing(bool on) { allowsSelectionDuringEditing_ = on; }
    bool hasLoadedData() const { return loaded_; }

    // Forgets the cells and the selection, asks the data source for the
    // counts and heights again and shows the rows now in view. The offset
    // stays unless the content became too short for it.
    void reloadData();
    // As of the last reload or batch update.
    std::size_t numberOfSections() const { return layout_.sectionCount(); }
    std::size_t numberOfRowsInSection(std::size_t section) const { return layout_.rowCount(section); }
    // Where the row lies in the content (not moved by the offset); empty for
    // a row that does not exist.
    Rect rectForRowAtIndexPath(const IndexPath& ip) const;
    // The cell of a row in view, else nullptr (a row out of view has none).
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& ip);
    std::vector<std::shared_ptr<TableViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    // Brings the rows in view up to date after the table's size or offset
    // changed; layoutSubviews, the queries above and the input paths call
    // it, so a caller rarely needs to.
    void layoutVisibleRowsIfNeeded();

    // Moves the offset so that the row lies where asked, within the
    // content's limits (the insets included). Throws std::out_of_range for a
    // row that does not exist, as the device raises.
    void scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition position, bool animated = false);

    // The program's own selection: the delegate is not told. A row that
    // does not exist is ignored; a row out of view stays selected.
    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    void selectRowAtIndexPath(const IndexPath& ip, bool animated = false);
    void deselectRowAtIndexPath(const IndexPath& ip, bool animated = false);

    // Batch updates. Between begin and end (which nest; the outermost end
    // applies), deletions and reloads name rows and sections as they were
    // before the batch, insertions as they are after it. Outside a batch
    // each call is a batch of its own. A table that never loaded just
    // loads at the end.
    void beginUpdates();
    void endUpdates();
    void performBatchUpdates(const std::function<void()>& updates);
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& rows,
                                TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& rows,
                                TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
    // The rows' cells are asked for again; a reloaded selected row is no
    // longer selected, as on the device.
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& rows,
                                TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
    void insertSections(const std::set<std::size_t>& sections,
                        TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
    void deleteSections(const std::set<std::size_t>& sections,
                        TableViewRowAnimation animation = TableViewRowAnimation::Automatic);

    // Edit mode: every row the data source lets edit shows a delete control
    // at its left. Leaving it hides any "Delete" button.
    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated = false);
    // The row whose "Delete" button shows, if any.
    std::optional<IndexPath> indexPathForDeleteConfirmation() const { return confirming_; }

    // Views above the first section and below the last, as wide as the
    // table (their height is their own).
    std::shared_ptr<View> tableHeaderView() const { return headerView_; }
    void setTableHeaderView(std::shared_ptr<View> view);
    std::shared_ptr<View> tableFooterView() const { return footerView_; }
    void setTableFooterView(std::shared_ptr<View> view);

    // Called when the user selects a row, after the selection moved and
    // before the delegate hears of it: a storyboard starts a row's segue
    // here.
    void setRowSelectionTrigger(std::function<void(const IndexPath&)> trigger) {
        rowTrigger_ = std::move(trigger);
    }

    // The user's tap on a row: asks the delegate (will select), moves the
    // selection (telling the delegate of the row deselected) and reports it.
    // While a "Delete" button shows, the tap only hides it.
    bool userSelectedCell(const TableViewCell& cell);
    bool userSelectRowAtIndexPath(const IndexPath& ip);
    // The user's swipe across a row in view: to the left on a row that can
    // be edited shows its "Delete" button (outside edit mode), to the right
    // hides it.
    bool userSwipeRowAtIndexPath(const IndexPath& ip, SwipeDirection direction);
    // The user's taps on a row's delete control (edit mode) and on its
    // "Delete" button.
    bool userTappedDeleteControl(const TableViewCell& cell);
    bool userConfirmedDelete(const TableViewCell& cell);

    void layoutSubviews() override;

protected:
    std::string describeContent() const override;
    void contentOffsetDidChange() override;

private:
    // A section's decorations: made at reload, shown while in view.
    struct SectionViews {
        std::shared_ptr<View> header;
        std::shared_ptr<View> footer;
    };
    struct PendingUpdates {
        int depth = 0;
        std::set<std::size_t> insertedSections;  // after the batch
        std::set<std::size_t> deletedSections;   // before it
        std::set<IndexPath> insertedRows;        // after
        std::set<IndexPath> deletedRows;         // before
        std::set<IndexPath> reloadedRows;        // before
    };

    // Asks the data source for the counts, heights and decorations.
    void buildLayout(const std::vector<std::size_t>& rowCounts);
    std::vector<std::size_t> askRowCounts();
    void layoutVisibleRows();
    std::shared_ptr<TableViewCell> makeCell(const IndexPath& ip);
    void prepareShownCell(TableViewCell& cell, const IndexPath& ip);
    void recycle(const std::shared_ptr<TableViewCell>& cell);
    void recycleAllCells();
    void arrangeSubviews(std::vector<std::shared_ptr<View>> order);
    void keepOffsetWithinContent();
    double maxOffsetY() const;
    bool canEdit(const IndexPath& ip);
    void showDeleteConfirmation(std::optional<IndexPath> ip);
    void applyUpdates(PendingUpdates updates);
    void noteUpdate(const std::function<void(PendingUpdates&)>& change);

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    double rowHeight_ = 44;
    double sectionHeaderHeight_ = 22;
    bool allowsSelection_ = true;
    bool allowsSelectionDuringEditing_ = false;
    bool loaded_ = false;
    bool editing_ = false;
    TableLayout layout_;
    std::vector<SectionViews> sectionViews_;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> cells_;  // the rows in view
    std::vector<std::shared_ptr<View>> shown_;                   // every view placed, top to bottom
    std::multimap<std::string, std::shared_ptr<TableViewCell>> reusePool_;
    // The most cells in view at once: the pool never needs more per
    // identifier, whatever the data source does with the cells it is given.
    std::size_t poolLimit_ = 0;
    std::optional<Size> tiledSize_;
    Point tiledOffset_;
    std::optional<IndexPath> selected_;
    std::optional<IndexPath> confirming_;
    PendingUpdates pending_;
    std::shared_ptr<View> headerView_;
    std::shared_ptr<View> footerView_;
    std::function<void(const IndexPath&)> rowTrigger_;
};

}  // namespace platform
