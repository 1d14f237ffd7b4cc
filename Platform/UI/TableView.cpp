#include "Platform/UI/TableView.h"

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
    std::string className() const override { return header_ ? "SectionHeader" : "SectionFooter"; }

private:
    bool header_;
};

}  // namespace

// A table scrolls on the device: rows beyond its bounds are not shown.
TableView::TableView(TableViewStyle style) : style_(style) {
    setClipsToBounds(true);
}

TableView::TableView(Rect frame, TableViewStyle style) : View(frame), style_(style) {
    setClipsToBounds(true);
}

TableView::~TableView() {
    for (auto& [ip, cell] : cells_) cell->table_ = nullptr;
}

void TableView::clearCells() {
    for (auto& [ip, cell] : cells_) {
        cell->table_ = nullptr;
        cell->removeFromSuperview();
        if (!cell->reuseIdentifier().empty()) reusePool_.emplace(cell->reuseIdentifier(), cell);
    }
    cells_.clear();
    for (auto& d : decorations_) d->removeFromSuperview();
    decorations_.clear();
}

void TableView::reloadData() {
    assertMainThread();
    auto self = weak_from_this().lock();
    clearCells();
    rowCounts_.clear();
    selected_.reset();
    loaded_ = true;
    auto ds = dataSource();
    double y = 0;
    double width = frame().width();
    if (headerView_) {
        headerView_->setFrame(Rect::make(0, 0, width, headerView_->frame().height()));
        addSubview(headerView_);
        y += headerView_->frame().height();
    }
    if (ds) {
        auto del = delegate();
        std::size_t sections = ds->numberOfSectionsInTableView(*this);
        for (std::size_t s = 0; s < sections; ++s)
            rowCounts_.push_back(ds->tableViewNumberOfRowsInSection(*this, s));
        for (std::size_t s = 0; s < sections; ++s) {
            auto header = ds->tableViewTitleForHeaderInSection(*this, s);
            std::optional<double> hh = del ? del->tableViewHeightForHeaderInSection(*this, s) : std::nullopt;
            auto headerView = del ? del->tableViewViewForHeaderInSection(*this, s) : nullptr;
            double headerHeight = hh.value_or(header || headerView ? sectionHeaderHeight_ : 0);
            if (headerView) {
                headerView->setFrame(Rect::make(0, y, width, headerHeight));
                decorations_.push_back(headerView);
                addSubview(headerView);
            } else if (header) {
                auto label =
                    std::make_shared<SectionTitleLabel>(Rect::make(15, y, width - 30, headerHeight), true);
                label->setText(*header);
                decorations_.push_back(label);
                addSubview(label);
            }
            y += headerHeight;
            for (std::size_t r = 0; r < rowCounts_[s]; ++r) {
                IndexPath ip{s, r};
                auto cell = ds->tableViewCellForRowAtIndexPath(*this, ip);
                if (!cell) throw std::logic_error("table data source answered no cell for a row");
                double h = rowHeight_;
                if (del) h = del->tableViewHeightForRowAtIndexPath(*this, ip).value_or(rowHeight_);
                cell->setFrame(Rect::make(0, y, width, h));
                cell->table_ = this;
                cell->setSelected(false);
                cells_[ip] = cell;
                addSubview(cell);
                y += h;
            }
            if (auto footer = ds->tableViewTitleForFooterInSection(*this, s)) {
                auto label = std::make_shared<SectionTitleLabel>(
                    Rect::make(15, y, width - 30, sectionHeaderHeight_), false);
                label->setText(*footer);
                decorations_.push_back(label);
                addSubview(label);
                y += sectionHeaderHeight_;
            }
        }
    }
    if (footerView_) {
        footerView_->setFrame(Rect::make(0, y, width, footerView_->frame().height()));
        addSubview(footerView_);
        y += footerView_->frame().height();
    }
    contentSize_ = {width, y};
}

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

std::size_t TableView::numberOfRowsInSection(std::size_t section) const {
    return section < rowCounts_.size() ? rowCounts_[section] : 0;
}

bool TableView::exists(const IndexPath& ip) const {
    return cells_.count(ip) != 0;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& ip) const {
    auto it = cells_.find(ip);
    return it == cells_.end() ? nullptr : it->second;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
    for (const auto& [ip, c] : cells_) {
        if (c.get() == &cell) return ip;
    }
    return std::nullopt;
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    auto it = reusePool_.find(identifier);
    if (it == reusePool_.end()) return nullptr;
    auto cell = it->second;
    reusePool_.erase(it);
    cell->prepareForReuse();
    return cell;
}

void TableView::selectRowAtIndexPath(const IndexPath& ip, bool) {
    if (!exists(ip)) return;
    if (selected_) {
        if (auto old = cellForRowAtIndexPath(*selected_)) old->setSelected(false);
    }
    selected_ = ip;
    cells_[ip]->setSelected(true);
}

void TableView::deselectRowAtIndexPath(const IndexPath& ip, bool) {
    if (selected_ != ip) return;
    selected_.reset();
    if (auto cell = cellForRowAtIndexPath(ip)) cell->setSelected(false);
}

bool TableView::userSelectedCell(const TableViewCell& cell) {
    auto ip = indexPathForCell(cell);
    return ip && userSelectRowAtIndexPath(*ip);
}

bool TableView::userSelectRowAtIndexPath(const IndexPath& ip) {
    assertMainThread();
    if (!allowsSelection_ || !exists(ip)) return false;
    auto self = weak_from_this().lock();
    auto del = delegate();
    std::optional<IndexPath> target = ip;
    if (del) target = del->tableViewWillSelectRowAtIndexPath(*this, ip);
    if (!target || !exists(*target)) return false;
    if (selected_ && *selected_ != *target) {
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

void TableView::registerInterfaceClass(ViewClassRegistry& registry) {
    ViewClassBuilder<TableView>("TableView", "View")
        .number("rowHeight", &TableView::setRowHeight)
        .number("sectionHeaderHeight", &TableView::setSectionHeaderHeight)
        .boolean("allowsSelection", &TableView::setAllowsSelection)
        .registerIn(registry);
}

}  // namespace platform
