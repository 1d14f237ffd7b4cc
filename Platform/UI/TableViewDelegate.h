#pragma once

#include <cstddef>
#include <optional>

#include "Platform/UI/IndexPath.h"

namespace platform {

class TableView;

// What a table asks and tells about layout and selection. Every member has
// a default: nothing for a height means the table's own height.
class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    virtual std::optional<double> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath&) {
        return std::nullopt;
    }
    virtual std::optional<double> tableViewHeightForHeaderInSection(TableView&, std::size_t) { return std::nullopt; }
    // The row to select instead, or nothing to select none.
    virtual std::optional<IndexPath> tableViewWillSelectRowAtIndexPath(TableView&, const IndexPath& ip) { return ip; }
    virtual void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath&) {}
    virtual void tableViewDidDeselectRowAtIndexPath(TableView&, const IndexPath&) {}
};

}  // namespace platform
