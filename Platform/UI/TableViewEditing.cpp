// Deleting rows: edit mode, the swipe that offers a row's deletion, and the
// hand-off of the confirmed deletion to the data source.
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/TableView.h"

namespace platform {

bool TableView::canEdit(const IndexPath& ip) {
    auto ds = dataSource();
    return ds && layout_.contains(ip) && ds->tableViewCanEditRowAtIndexPath(*this, ip);
}

void TableView::setEditing(bool editing, bool animated) {
    assertMainThread();
    auto self = weak_from_this().lock();
    showDeleteConfirmation(std::nullopt);
    editing_ = editing;
    for (auto& [ip, cell] : cells_) cell->setEditing(editing && canEdit(ip), animated);
}

// One row at most offers its deletion; the offer lives on the row, so a
// cell that comes into view later shows it too.
void TableView::showDeleteConfirmation(std::optional<IndexPath> ip) {
    if (confirming_ == ip) return;
    // Outside edit mode the offer is a swipe's: the delegate hears when it
    // begins and ends.
    const bool swiped = !editing_;
    const auto ended = confirming_;
    if (confirming_) {
        if (auto it = cells_.find(*confirming_); it != cells_.end())
            it->second->setShowsDeleteConfirmation(false);
    }
    confirming_ = ip;
    if (ip) {
        if (auto it = cells_.find(*ip); it != cells_.end()) it->second->setShowsDeleteConfirmation(true);
    }
    if (!swiped) return;
    if (auto d = delegate()) {
        if (ended) d->tableViewDidEndEditingRowAtIndexPath(*this, *ended);
        if (ip) d->tableViewWillBeginEditingRowAtIndexPath(*this, *ip);
    }
}

bool TableView::userSwipeRowAtIndexPath(const IndexPath& ip, SwipeDirection direction) {
    assertMainThread();
    layoutVisibleRowsIfNeeded();
    // A finger reaches only the rows in view.
    if (!cells_.count(ip)) return false;
    auto self = weak_from_this().lock();
    if (direction == SwipeDirection::Right) {
        if (confirming_ != ip) return false;
        showDeleteConfirmation(std::nullopt);
        return true;
    }
    // In edit mode the delete controls offer the deletion instead.
    if (editing_ || confirming_ == ip || !canEdit(ip)) return false;
    showDeleteConfirmation(ip);
    return true;
}

bool TableView::userTappedDeleteControl(const TableViewCell& cell) {
    auto ip = indexPathForCell(cell);
    if (!ip || !editing_) return false;
    auto self = weak_from_this().lock();
    showDeleteConfirmation(confirming_ == ip ? std::nullopt : ip);
    return true;
}

bool TableView::userConfirmedDelete(const TableViewCell& cell) {
    auto ip = indexPathForCell(cell);
    if (!ip || confirming_ != ip) return false;
    auto self = weak_from_this().lock();
    showDeleteConfirmation(std::nullopt);
    if (auto ds = dataSource())
        ds->tableViewCommitEditingStyleForRowAtIndexPath(*this, TableViewCellEditingStyle::Delete, *ip);
    return true;
}

}  // namespace platform
