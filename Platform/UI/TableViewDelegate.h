#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "Platform/UI/IndexPath.h"

namespace platform {

class TableView;
class View;

// What a table asks and tells about layout and selection. Every member has
// a default: nothing for a height means the table's own height.
class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    virtual std::optional<double> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath&) {
        return std::nullopt;
    }
    virtual std::optional<double> tableViewHeightForHeaderInSection(TableView&, std::size_t) {
        return std::nullopt;
    }
    // A view of the screen's own for a section's header, in place of the
    // title's label; it is placed at the header's height.
    virtual std::shared_ptr<View> tableViewViewForHeaderInSection(TableView&, std::size_t) { return nullptr; }
    // The row to select instead, or nothing to select none.
    virtual std::optional<IndexPath> tableViewWillSelectRowAtIndexPath(TableView&, const IndexPath& ip) {
        return ip;
    }
    virtual void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath&) {}
    virtual void tableViewDidDeselectRowAtIndexPath(TableView&, const IndexPath&) {}
    // A swipe offers one row's deletion outside edit mode, and that offer
    // ends (hidden, confirmed, or the table's editing changed).
    virtual void tableViewWillBeginEditingRowAtIndexPath(TableView&, const IndexPath&) {}
    virtual void tableViewDidEndEditingRowAtIndexPath(TableView&, const IndexPath&) {}
};

}  // namespace platform
