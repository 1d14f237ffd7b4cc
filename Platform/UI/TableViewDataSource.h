#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/IndexPath.h"

namespace platform {

class TableView;
class TableViewCell;

// Where a table's rows come from.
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
};

}  // namespace platform
