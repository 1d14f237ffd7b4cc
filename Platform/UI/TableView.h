#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/IndexPath.h"
#include "Platform/UI/TableViewCell.h"
#include "Platform/UI/TableViewDataSource.h"
#include "Platform/UI/TableViewDelegate.h"
#include "Platform/UI/View.h"

namespace platform {

class ViewClassRegistry;

enum class TableViewStyle { Plain, Grouped };

// A list of rows in sections. There is no scrolling on the headless screen:
// reloadData asks the data source for every row and lays out all the cells
// (and a header and footer label per section that has a title) from the
// top, one below the other, at the table's width. Cells with a reuse
// identifier go back to a pool at each reload and come out again through
// dequeueReusableCellWithIdentifier.
class TableView : public View {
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

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double h) { rowHeight_ = h; }
    double sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(double h) { sectionHeaderHeight_ = h; }
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(EdgeInsets insets) { contentInset_ = insets; }
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool on) { allowsSelection_ = on; }
    Size contentSize() const { return contentSize_; }
    bool hasLoadedData() const { return loaded_; }

    void reloadData();
    // As of the last reload.
    std::size_t numberOfSections() const { return rowCounts_.size(); }
    std::size_t numberOfRowsInSection(std::size_t section) const;
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& ip) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);

    // The program's own selection: the delegate is not told. A row that
    // does not exist is ignored.
    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    void selectRowAtIndexPath(const IndexPath& ip, bool animated = false);
    void deselectRowAtIndexPath(const IndexPath& ip, bool animated = false);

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
    bool userSelectedCell(const TableViewCell& cell);
    bool userSelectRowAtIndexPath(const IndexPath& ip);

private:
    void clearCells();
    bool exists(const IndexPath& ip) const;

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    double rowHeight_ = 44;
    double sectionHeaderHeight_ = 22;
    EdgeInsets contentInset_;
    bool allowsSelection_ = true;
    bool loaded_ = false;
    Size contentSize_;
    std::vector<std::size_t> rowCounts_;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> cells_;
    std::vector<std::shared_ptr<View>> decorations_;  // headers and footers
    std::multimap<std::string, std::shared_ptr<TableViewCell>> reusePool_;
    std::optional<IndexPath> selected_;
    std::shared_ptr<View> headerView_;
    std::shared_ptr<View> footerView_;
    std::function<void(const IndexPath&)> rowTrigger_;
};

}  // namespace platform
