/*
 * Shows a long list by building views only for the part in view. reloadData asks the data source
 * for counts, turns heights into a layout of spans, then layoutVisibleRows compares those spans
 * with the offset and frame height, pools cells that left and asks for cells that came in.
 * Scrolling runs the same tiling, while layout passes and queries run it only if size or offset
 * changed. The map of cells in view is keyed by row, so its keys must exist in the layout whenever
 * tiling starts. Selection is kept by row, not by cell, so it survives a row leaving the view.
 */
#include "Platform/UI/TableView.h"

#include <algorithm>
#include <stdexcept>

#include "Platform/UI/Label.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/ViewClassBuilder.h"

namespace platform {

namespace {

// The title of a section, as its own line in describe().
class SectionTitleLabel : public Label {
public:
    SectionTitleLabel(Rect frame, bool header) : Label(frame), header_(header) {
        setFontSize(14);
        setTextColor(Color::fromRgb(109, 109, 114));
    }
    // Both kinds look alike; the flag changes nothing but this name.
    std::string className() const override { return header_ ? "SectionHeader" : "SectionFooter"; }

private:
    bool header_;
};

// Section and row are zero-based: the first row of the third section reads "2.0".
std::string describeRowPath(const IndexPath& ip) {
    return std::to_string(ip.section) + "." + std::to_string(ip.row);
}

}  // namespace

// A table scrolls: rows beyond its bounds are not shown.
TableView::TableView(TableViewStyle style) : style_(style) {
    setClipsToBounds(true);
}

TableView::TableView(Rect frame, TableViewStyle style) : ScrollView(frame), style_(style) {
    setClipsToBounds(true);
}

// A data source may hold cells longer than the table lives, and table_ is a plain pointer, so it
// is cleared here. Pooled cells had theirs cleared in recycle.
TableView::~TableView() {
    for (auto& [ip, cell] : cells_) cell->table_ = nullptr;
}

// Without a data source the answer is empty, which lays out as a table with no sections.
std::vector<std::size_t> TableView::askRowCounts() {
    std::vector<std::size_t> counts;
    auto ds = dataSource();
    if (!ds) return counts;
    const std::size_t sections = ds->numberOfSectionsInTableView(*this);
    counts.reserve(sections);
    for (std::size_t s = 0; s < sections; ++s) counts.push_back(ds->tableViewNumberOfRowsInSection(*this, s));
    return counts;
}

// Fills the layout strictly top to bottom: table header, then each section's header, rows and
// footer, then the table footer. A titled section of two rows at the default heights, without a
// footer, takes 22 + 44 + 44 = 110. Each row costs one height question but no cell.
void TableView::buildLayout(const std::vector<std::size_t>& rowCounts) {
    auto ds = dataSource();
    auto del = delegate();
    layout_.clear();
    sectionViews_.clear();
    // The height is read here, so a later change to the view's frame counts only when the layout
    // is built again.
    layout_.setTableHeaderHeight(headerView_ ? headerView_->frame().height() : 0);
    for (std::size_t s = 0; ds && s < rowCounts.size(); ++s) {
        SectionViews views;
        auto title = ds->tableViewTitleForHeaderInSection(*this, s);
        std::optional<double> hh = del ? del->tableViewHeightForHeaderInSection(*this, s) : std::nullopt;
        // The delegate's view wins over the data source's title; the title label is made only when
        // there is no such view.
        views.header = del ? del->tableViewViewForHeaderInSection(*this, s) : nullptr;
        if (!views.header && title) {
            auto label = std::make_shared<SectionTitleLabel>(Rect{}, true);
            label->setText(*title);
            views.header = label;
        }
        // A height from the delegate counts even when the section has no header view, leaving an
        // empty gap. Without one, a header gets the default height and a missing header gets 0.
        layout_.beginSection(hh.value_or(views.header ? sectionHeaderHeight_ : 0), rowCounts[s]);
        for (std::size_t r = 0; r < rowCounts[s]; ++r) {
            std::optional<double> h =
                del ? del->tableViewHeightForRowAtIndexPath(*this, {s, r}) : std::nullopt;
            layout_.addRow(h.value_or(rowHeight_));
        }
        // Footers come from titles alone and share the header's default height; the delegate is
        // not asked about them.
        if (auto footer = ds->tableViewTitleForFooterInSection(*this, s)) {
            auto label = std::make_shared<SectionTitleLabel>(Rect{}, false);
            label->setText(*footer);
            views.footer = label;
        }
        layout_.endSection(views.footer ? sectionHeaderHeight_ : 0);
        sectionViews_.push_back(std::move(views));
    }
    layout_.setTableFooterHeight(footerView_ ? footerView_->frame().height() : 0);
}

void TableView::reloadData() {
    assertMainThread();
    // Callbacks to the data source or delegate may drop the last owner of the table; this
    // reference keeps it alive until the method returns.
    auto self = weak_from_this().lock();
    // Done before the data source is asked for anything, so that it can dequeue these same cells
    // for the new rows.
    recycleAllCells();
    selected_.reset();
    confirming_.reset();
    // A reload inside a batch replaces what the batch said so far.
    const int depth = pending_.depth;
    pending_ = PendingUpdates{};
    pending_.depth = depth;
    loaded_ = true;
    buildLayout(askRowCounts());
    // An equal size and offset no longer mean the same rows, so the record of the last tiling must
    // not pass for current.
    tiledSize_.reset();
    keepOffsetWithinContent();
    layoutVisibleRows();
}

// The largest offset that still fills the view. Content of 1000 in a frame of 480 with a bottom
// inset of 49 gives 569. Content shorter than the view gives -in.top, so the result is never below
// the lowest offset, as the clamp in scrollToRowAtIndexPath requires.
double TableView::maxOffsetY() const {
    const EdgeInsets in = contentInset();
    return std::max(-in.top, layout_.height() - frame().height() + in.bottom);
}

void TableView::keepOffsetWithinContent() {
    // Only a table scrolled down past its shorter content moves back; one
    // that never scrolled keeps its offset whatever its insets say.
    const Point offset = contentOffset();
    const double limit = maxOffsetY();
    // With a height of 480 and no insets, an offset of 600 over content cut to 700 moves to 220.
    // If the content fits altogether the offset goes to 0, not to the negative top inset.
    if (offset.y > 0 && offset.y > limit) setContentOffset({offset.x, std::max(0.0, limit)});
}

void TableView::contentOffsetDidChange() {
    // A scroll ends a row's offer to delete, as on the device.
    showDeleteConfirmation(std::nullopt);
    // Before the first load there is no layout to tile, so a scroll asks the data source for no
    // cells.
    if (loaded_) layoutVisibleRows();
}

void TableView::layoutSubviews() {
    layoutVisibleRowsIfNeeded();
}

void TableView::layoutVisibleRowsIfNeeded() {
    if (!loaded_) return;
    // Compares geometry only. A change of rows or heights goes unnoticed here, so whoever changes
    // the layout must tile or clear tiledSize_.
    if (tiledSize_ && *tiledSize_ == frame().size && tiledOffset_ == contentOffset()) return;
    layoutVisibleRows();
}

// Makes cells_ and the subviews match the current offset. With rows of 44 and no headers, an
// offset of 100 and a height of 480 cover 100 to 580, so rows 2 (88 to 132) to 13 (572 to 616) are
// shown.
void TableView::layoutVisibleRows() {
    auto self = weak_from_this().lock();
    const Size size = frame().size;
    const Point offset = contentOffset();
    // Recorded before any callback: a data source that asks for visibleCells while it makes a cell
    // then finds the tiling current and does not start a second one inside this loop.
    tiledSize_ = size;
    tiledOffset_ = offset;
    setContentSize({size.width, layout_.height()});
    const double from = offset.y;
    const double to = offset.y + size.height;
    // Rows that left the view give their cells back first, so that the rows
    // coming in can take them.
    for (auto it = cells_.begin(); it != cells_.end();) {
        if (layout_.row(it->first).overlaps(from, to)) {
            ++it;
            continue;
        }
        recycle(it->second);
        it = cells_.erase(it);
    }

    std::vector<std::shared_ptr<View>> order;
    order.reserve(shown_.size() + 4);
    auto place = [&](const std::shared_ptr<View>& view, Rect frame) {
        // A view already in place is spared the setFrame call.
        if (view->frame() != frame) view->setFrame(frame);
        order.push_back(view);
    };
    // A section's title is inset like the rows' text; a view of the
    // screen's own takes the whole width.
    auto placeDecoration = [&](const std::shared_ptr<View>& view, TableLayout::Span span) {
        // A decoration left out of the order here is taken off the table by arrangeSubviews.
        if (!view || !span.overlaps(from, to)) return;
        if (dynamic_cast<SectionTitleLabel*>(view.get()))
            place(view, Rect::make(15, span.top, size.width - 30, span.height));
        else
            place(view, Rect::make(0, span.top, size.width, span.height));
    };
    placeDecoration(headerView_, layout_.tableHeader());
    const auto [firstSection, endSection] = layout_.sectionsIn(from, to);
    for (std::size_t s = firstSection; s < endSection; ++s) {
        placeDecoration(sectionViews_[s].header, layout_.sectionHeader(s));
        const auto [firstRow, endRow] = layout_.rowsIn(s, from, to);
        for (std::size_t r = firstRow; r < endRow; ++r) {
            const IndexPath ip{s, r};
            const TableLayout::Span span = layout_.row(ip);
            // The same test as in the recycling loop above. If the two differed, a row at the edge
            // could be recycled and asked for again on every pass.
            if (!span.overlaps(from, to)) continue;
            auto it = cells_.find(ip);
            // makeCell runs before the map is touched, so if it throws, no empty entry is left
            // behind.
            if (it == cells_.end()) it = cells_.emplace(ip, makeCell(ip)).first;
            place(it->second, Rect::make(0, span.top, size.width, span.height));
        }
        placeDecoration(sectionViews_[s].footer, layout_.sectionFooter(s));
    }
    placeDecoration(footerView_, layout_.tableFooter());
    // The limit only grows here, so a pool filled for a tall frame is not cut back when the frame
    // shrinks.
    poolLimit_ = std::max(poolLimit_, cells_.size());
    arrangeSubviews(std::move(order));
}

// Asks the data source for the row's cell and readies it for display. Having no data source and
// getting a null cell both end in the exception, since a row in view can't be left without a cell.
std::shared_ptr<TableViewCell> TableView::makeCell(const IndexPath& ip) {
    auto ds = dataSource();
    auto cell = ds ? ds->tableViewCellForRowAtIndexPath(*this, ip) : nullptr;
    if (!cell) throw std::logic_error("table data source answered no cell for row " + describeRowPath(ip));
    // A cell the data source keeps for good (a static table's) may still
    // wait in the pool from when its row left the view.
    auto [first, last] = reusePool_.equal_range(cell->reuseIdentifier());
    // Left in the pool, a cell now on show could be dequeued for a second row. Cells are matched
    // by address, since many share one identifier.
    for (auto it = first; it != last; ++it) {
        if (it->second == cell) {
            reusePool_.erase(it);
            break;
        }
    }
    prepareShownCell(*cell, ip);
    return cell;
}

// Sets every state both ways, because a reused cell still carries that of its former row. An empty
// selected_ or confirming_ equals no row, and canEdit is asked only in edit mode.
void TableView::prepareShownCell(TableViewCell& cell, const IndexPath& ip) {
    cell.table_ = this;
    cell.setSelected(selected_ == ip);
    cell.setEditing(editing_ && canEdit(ip));
    cell.setShowsDeleteConfirmation(confirming_ == ip);
}

// The argument may refer to the entry in cells_, so callers erase that entry only after this
// returns.
void TableView::recycle(const std::shared_ptr<TableViewCell>& cell) {
    cell->table_ = nullptr;
    // A cell the program has moved under another view stays there.
    if (cell->superview() == this) cell->removeFromSuperview();
    const std::string& id = cell->reuseIdentifier();
    // A cell without an identifier is not pooled. With at most 12 cells in view so far, a
    // thirteenth of the same identifier is let go; the minimum of 1 covers the time before any
    // cell was counted.
    if (id.empty() || reusePool_.count(id) >= std::max<std::size_t>(poolLimit_, 1)) return;
    reusePool_.emplace(id, cell);
}

void TableView::recycleAllCells() {
    for (auto& [ip, cell] : cells_) recycle(cell);
    cells_.clear();
}

// Takes the wanted views from top to bottom and changes only what differs. If row A scrolled off
// [A, B, C, X] and D came in, A is removed, B and C match, and D goes in at index 2, before the
// program's own X.
void TableView::arrangeSubviews(std::vector<std::shared_ptr<View>> order) {
    for (const auto& view : shown_) {
        // A view that has since gone to another parent is not pulled out of it.
        if (view->superview() == this && std::find(order.begin(), order.end(), view) == order.end())
            view->removeFromSuperview();
    }
    // Top to bottom, behind any view the program added itself; a scroll
    // by a row moves nothing but the rows that came and went.
    std::size_t index = 0;
    for (const auto& view : order) {
        const auto& subs = subviews();
        if (index >= subs.size() || subs[index] != view) insertSubviewAtIndex(view, index);
        ++index;
    }
    shown_ = std::move(order);
}

// Passing the same view again still reloads, which picks up a new height. The reload also drops
// the selection.
void TableView::setTableHeaderView(std::shared_ptr<View> view) {
    if (headerView_ && headerView_ != view && headerView_->superview() == this)
        headerView_->removeFromSuperview();
    headerView_ = std::move(view);
    if (loaded_) reloadData();
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
    if (footerView_ && footerView_ != view && footerView_->superview() == this)
        footerView_->removeFromSuperview();
    footerView_ = std::move(view);
    if (loaded_) reloadData();
}

// The width is the frame's present one; top and height date from the last layout built.
Rect TableView::rectForRowAtIndexPath(const IndexPath& ip) const {
    if (!layout_.contains(ip)) return Rect{};
    const TableLayout::Span span = layout_.row(ip);
    return Rect::make(0, span.top, frame().width(), span.height);
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& ip) {
    layoutVisibleRowsIfNeeded();
    auto it = cells_.find(ip);
    return it == cells_.end() ? nullptr : it->second;
}

// Walks cells_ in key order, as indexPathsForVisibleRows does, so the two lists match entry by
// entry. The copy stays valid if the caller then changes the table.
std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
    layoutVisibleRowsIfNeeded();
    std::vector<std::shared_ptr<TableViewCell>> out;
    out.reserve(cells_.size());
    for (const auto& [ip, cell] : cells_) out.push_back(cell);
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
    layoutVisibleRowsIfNeeded();
    std::vector<IndexPath> out;
    out.reserve(cells_.size());
    for (const auto& [ip, cell] : cells_) out.push_back(ip);
    return out;
}

// Searches by address and, unlike the queries above, does not tile first. A pooled cell has no
// row.
std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
    for (const auto& [ip, c] : cells_) {
        if (c.get() == &cell) return ip;
    }
    return std::nullopt;
}

// The cell leaves the pool before it is handed out, so two rows can't get the same one. On nullptr
// the data source has to make a new cell.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    auto it = reusePool_.find(identifier);
    if (it == reusePool_.end()) return nullptr;
    auto cell = it->second;
    reusePool_.erase(it);
    cell->prepareForReuse();
    return cell;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition position, bool animated) {
    assertMainThread();
    if (!layout_.contains(ip))
        throw std::out_of_range("scrollToRowAtIndexPath: the table has no row " + describeRowPath(ip));
    const TableLayout::Span row = layout_.row(ip);
    const EdgeInsets in = contentInset();
    const double height = frame().height();
    const double current = contentOffset().y;
    double y = current;
    switch (position) {
        case TableViewScrollPosition::Top:
            y = row.top - in.top;
            break;
        case TableViewScrollPosition::Middle:
            // Centres the row in the part the insets leave free. A row at 880 of height 44, in a
            // frame of 480 with a top inset of 64, gives 880 + 22 - 64 - 208 = 630.
            y = row.top + row.height / 2 - in.top - (height - in.top - in.bottom) / 2;
            break;
        case TableViewScrollPosition::Bottom:
            y = row.bottom() - height + in.bottom;
            break;
        case TableViewScrollPosition::None:
            // A row hidden at the top is aligned by its top, even if its bottom is hidden too. At
            // offset 100 and height 480 without insets, a row from 616 to 660 ends below 580, so
            // the offset becomes 180.
            if (row.top < current + in.top)
                y = row.top - in.top;
            else if (row.bottom() > current + height - in.bottom)
                y = row.bottom() - height + in.bottom;
            break;
    }
    // Near the ends the row may not reach the place asked for: the last row can't go to the top of
    // a long table.
    y = std::clamp(y, -in.top, maxOffsetY());
    setContentOffset({contentOffset().x, y}, animated);
}

void TableView::selectRowAtIndexPath(const IndexPath& ip, bool) {
    if (!layout_.contains(ip)) return;
    if (selected_) {
        // The old cell is cleared before the new one is set, so selecting the selected row again
        // leaves it selected. A row out of view has no cell to tell; prepareShownCell marks it
        // when it comes back.
        if (auto it = cells_.find(*selected_); it != cells_.end()) it->second->setSelected(false);
    }
    selected_ = ip;
    if (auto it = cells_.find(ip); it != cells_.end()) it->second->setSelected(true);
}

void TableView::deselectRowAtIndexPath(const IndexPath& ip, bool) {
    if (selected_ != ip) return;
    selected_.reset();
    if (auto it = cells_.find(ip); it != cells_.end()) it->second->setSelected(false);
}

// True means the tap was used up, be it by hiding the button or by selecting.
bool TableView::userSelectedCell(const TableViewCell& cell) {
    if (confirming_) {
        showDeleteConfirmation(std::nullopt);
        return true;
    }
    auto ip = indexPathForCell(cell);
    return ip && userSelectRowAtIndexPath(*ip);
}

bool TableView::userSelectRowAtIndexPath(const IndexPath& ip) {
    assertMainThread();
    if (!allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_) || !layout_.contains(ip))
        return false;
    auto self = weak_from_this().lock();
    auto del = delegate();
    std::optional<IndexPath> target = ip;
    if (del) target = del->tableViewWillSelectRowAtIndexPath(*this, ip);
    // The delegate may refuse with no row or name a different one, so its answer is checked
    // against the layout again.
    if (!target || !layout_.contains(*target)) return false;
    // Tapping the selected row again reports no deselection, but the trigger and the did-select
    // call still run.
    if (selected_ && *selected_ != *target) {
        // Copied because deselecting empties selected_ before the delegate is told which row it
        // was.
        IndexPath old = *selected_;
        deselectRowAtIndexPath(old);
        if (del) del->tableViewDidDeselectRowAtIndexPath(*this, old);
    }
    selectRowAtIndexPath(*target);
    if (rowTrigger_) {
        auto trigger = rowTrigger_;  // the trigger may replace itself
        trigger(*target);
    }
    if (del) del->tableViewDidSelectRowAtIndexPath(*this, *target);
    return true;
}

// A table is a scroll view, but its content size is its rows': a file
// setting "contentSize" on it would be overwritten at the next reload.
void TableView::registerInterfaceClass(ViewClassRegistry& registry) {
    // These setters only store a value, so a file may give the properties in any order.
    ViewClassBuilder<TableView>("TableView", "View")
        .number("rowHeight", &TableView::setRowHeight)
        .number("sectionHeaderHeight", &TableView::setSectionHeaderHeight)
        .boolean("allowsSelection", &TableView::setAllowsSelection)
        .registerIn(registry);
}

// A reader of the description learns that the list goes on beyond what it
// shows, and where; a table that shows all its rows says nothing.
std::string TableView::describeContent() const {
    std::string out;
    if (editing_) out += " (editing)";
    const std::size_t total = layout_.totalRows();
    // A cell for each row means nothing is hidden.
    if (total == 0 || cells_.size() >= total) return out;
    const Point offset = contentOffset();
    const double top = offset.y;
    const double bottom = offset.y + frame().height();
    bool above = false;
    bool below = false;
    if (cells_.empty()) {
        out += " (no rows in view of " + std::to_string(total);
        // With no row in view, the rows on either side are counted instead; the extra 1 carries
        // each range past the end of the content.
        above = layout_.countRowsIn(-layout_.height() - 1, top) > 0;
        below = layout_.countRowsIn(bottom, layout_.height() + 1) > 0;
    } else {
        // Flat indexes count rows across sections from 0. Cells for rows 2 to 13 of 100 read "rows
        // 3-14 of 100, more above and below".
        const std::size_t first = layout_.flatIndex(cells_.begin()->first);
        const std::size_t last = layout_.flatIndex(cells_.rbegin()->first);
        out += " (rows " + std::to_string(first + 1) + "-" + std::to_string(last + 1) + " of " +
               std::to_string(total);
        above = first > 0;
        below = last + 1 < total;
    }
    if (above && below)
        out += ", more above and below";
    else if (above)
        out += ", more above";
    else if (below)
        out += ", more below";
    return out + ")";
}

}  // namespace platform
