#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/IndexPath.h"

namespace platform {

class TableView;
class TableViewCell;

// What the user asked to do to a row while editing.
enum class TableViewCellEditingStyle { None, Delete, Insert };

// Where a table's rows come from. A table asks for the cells of the rows in
// view only, each time a row comes into view: a cell is the row's look at
// that moment, not its data.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual std::size_t numberOfSectionsInTableView(TableView&) { return 1; }
    virtual std::size_t tableViewNumberOfRowsInSection(TableView& table, std::size_t section) = 0;
    // Must answer a cell; a missing one is a programming error.
    virtual std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& table,
                                                                          const IndexPath& ip) = 0;
    virtual std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, std::size_t) {
        return std::nullopt;
    }
    virtual std::optional<std::string> tableViewTitleForFooterInSection(TableView&, std::size_t) {
        return std::nullopt;
    }
    // Rows are fixed unless the data source says otherwise: only a row it
    // lets edit takes a swipe or shows a delete control in edit mode.
    virtual bool tableViewCanEditRowAtIndexPath(TableView&, const IndexPath&) { return false; }
    // The user confirmed a row's deletion. The data source removes the row
    // from its data and tells the table (deleteRowsAtIndexPaths, in a batch
    // or alone); the table changes nothing by itself.
    virtual void tableViewCommitEditingStyleForRowAtIndexPath(TableView&, TableViewCellEditingStyle,
                                                              const IndexPath&) {}
};

}  // namespace platform
