/*
 * Serves a table view from a fixed list of sections whose rows describe themselves through keys, a
 * kind and callbacks. For each row asked for, a cell of the same kind is reused or made, emptied,
 * and then built anew from the row, so current values are read from the callbacks each time.
 * Changes to a switch or segment go back through the row's setters, and a tap on an action row
 * runs its action. Tags on the added views are what ties building to emptying: an untagged view
 * would stay in a reused cell.
 */
#include "App/Kit/Screens/StaticTable.h"

#include <algorithm>

#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Screens/Metrics.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/TableViewCell.h"

namespace lumora {

namespace {

using platform::Rect;

constexpr double kRowInset = metrics::kScreenMargin;
// A label beside a switch placed in the row leaves the switch its room.
constexpr double kSwitchRoom = metrics::kSwitchWidth + 2 * metrics::kListMargin;
// A switch placed in the row ends where the cell puts an accessory's, so
// that every switch of a table ends at one x.
constexpr double kAccessoryInset = 10;

// Cells are pooled by kind, so a row gets back only a cell that last served its own kind or a
// plain one's fallback.
const char* reuseIdentifier(StaticRow::Kind kind) {
    switch (kind) {
        case StaticRow::Kind::Switch:
            return "StaticRow.Switch";
        case StaticRow::Kind::Action:
            return "StaticRow.Action";
        case StaticRow::Kind::Segments:
            return "StaticRow.Segments";
        case StaticRow::Kind::Plain:
            break;
    }
    return "StaticRow.Plain";
}

// A reused cell comes back with the previous row's views: they go, and the
// row is built anew on the cell's own parts.
void emptyCell(platform::TableViewCell& cell, const std::vector<int>& decorationTags) {
    // The loop runs over a copy, because removeFromSuperview changes the cell's own list of
    // subviews while we walk it.
    for (const auto& sub : std::vector<std::shared_ptr<platform::View>>(cell.subviews())) {
        const int tag = sub->tag();
        // Only views with known tags are removed, so the cell's own parts stay. decorationTags
        // covers the views to which a decoration gave tags of its own.
        if (tag == StaticTable::kRowLabelTag || tag == StaticTable::kRowControlTag ||
            tag == StaticTable::kRowDecorationTag ||
            std::find(decorationTags.begin(), decorationTags.end(), tag) != decorationTags.end())
            sub->removeFromSuperview();
    }
    cell.textLabel().setText("");
    cell.setAccessoryType(platform::TableViewCellAccessoryType::None);
    cell.setAccessoryView(nullptr);
    cell.setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    // A segments row clears the background and a row of no height hides the cell, so both are put
    // back here for the next row.
    cell.setBackgroundColor(platform::Color::fromRgb(255, 255, 255));
    cell.setHidden(false);
}

}  // namespace

StaticTable::StaticTable(std::vector<StaticSection> sections) : sections_(std::move(sections)) {}

// Gives null for a section or row out of range, which callers must check. The pointer leads into
// sections_, so it holds only until that list changes.
const StaticRow* StaticTable::rowAt(const platform::IndexPath& ip) const {
    if (ip.section >= sections_.size()) return nullptr;
    const auto& rows = sections_[ip.section].rows;
    return ip.row < rows.size() ? &rows[ip.row] : nullptr;
}

std::size_t StaticTable::tableViewNumberOfRowsInSection(platform::TableView&, std::size_t section) {
    return section < sections_.size() ? sections_[section].rows.size() : 0;
}

std::shared_ptr<platform::TableViewCell> StaticTable::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& ip) {
    const StaticRow* row = rowAt(ip);
    const char* identifier = reuseIdentifier(row ? row->kind : StaticRow::Kind::Plain);
    auto cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell)
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, identifier);
    // This comes before the early returns below, so a missing or hidden row also leaves no trace
    // of the cell's previous row.
    emptyCell(*cell, decorationTags_);
    if (!row) return cell;
    // The height is a callback, so a row can fold away between reloads. Zero or less hides the
    // cell and skips the building, in step with the height method, which answers 0 for the same
    // row.
    if (row->height && row->height() <= 0) {
        cell->setHidden(true);
        return cell;
    }

    const double width = table.bounds().width();
    // A switch shown as an accessory leaves the cell's own label usable; one placed in the row
    // needs a separate label at the top.
    const bool switchInRow = row->kind == StaticRow::Kind::Switch && !row->switchAsAccessory;
    if (!row->labelKey.empty()) {
        auto& label = cell->textLabel();
        label.setBold(true);
        label.setFontSize(labelFontSize_);
        if (switchInRow) {
            // The row's own label at the top, beside its switch: the rest of
            // the row (a description) lies below them.
            auto own = std::make_shared<platform::Label>(
                Rect::make(kRowInset, 5, std::max(0.0, width - kRowInset - kSwitchRoom), 40));
            // The tag lets emptyCell find this label again; without it, each reuse would stack
            // another label on the old one.
            own->setTag(kRowLabelTag);
            own->setBold(true);
            own->setFontSize(labelFontSize_);
            // A long translation shrinks, down to half the font size, rather than running under
            // the switch.
            own->setAdjustsFontSizeToFitWidth(true);
            own->setMinimumScaleFactor(0.5);
            own->setTextColor(platform::Color::fromRgb(0, 0, 0));
            own->setBackgroundColor(std::nullopt);
            own->setText(platform::localizedString(row->labelKey));
            cell->addSubview(own);
        } else {
            label.setText(platform::localizedString(row->labelKey));
        }
    }

    switch (row->kind) {
        case StaticRow::Kind::Switch: {
            // In a table 320 wide the switch's right edge lands at 310, whatever its own width,
            // because that width is taken off the x.
            auto control = std::make_shared<platform::Switch>(
                Rect::make(width - kAccessoryInset - metrics::kSwitchWidth, 14, metrics::kSwitchWidth,
                           metrics::kSwitchHeight));
            control->setTag(kRowControlTag);
            // The callbacks are optional: without isOn the switch shows off, without isEnabled it
            // stays usable.
            control->setOn(row->isOn && row->isOn());
            control->setEnabled(!row->isEnabled || row->isEnabled());
            control->setAccessibilityLabel(row->controlLabel);
            // The rows outlive no table: the setter is the row's, copied, so
            // a reload that rebuilds the sections leaves no dangling call.
            control->addAction(platform::ControlEventValueChanged,
                               [set = row->setOn](platform::Control& sender) {
                                   // The action is added to this switch alone, so the sender is a
                                   // Switch and the static cast holds.
                                   if (set) set(static_cast<platform::Switch&>(sender).isOn());
                               });
            if (row->switchAsAccessory) {
                // emptyCell takes the control away by clearing the accessory here, and by its tag
                // in the other branch.
                cell->setAccessoryView(control);
            } else {
                cell->addSubview(control);
            }
            break;
        }
        case StaticRow::Kind::Action:
            cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
            // Rows of the other kinds keep the style None from emptyCell and show no highlight;
            // they also have no action on selection.
            cell->setSelectionStyle(platform::TableViewCellSelectionStyle::Blue);
            break;
        case StaticRow::Kind::Segments: {
            std::vector<std::string> titles;
            // The titles keep the order of segmentKeys, so the index handed to selectSegment is
            // also an index into those keys.
            for (const auto& key : row->segmentKeys) titles.push_back(platform::localizedString(key));
            auto segments = std::make_shared<platform::SegmentedControl>(std::move(titles));
            segments->setFrame(Rect::make(metrics::kGap, 5, std::max(0.0, width - 2 * metrics::kGap), 40));
            segments->setTag(kRowControlTag);
            segments->setAccessibilityLabel(row->controlLabel);
            // Without a selectedSegment callback the first segment is shown as chosen.
            segments->setSelectedSegmentIndex(row->selectedSegment ? row->selectedSegment() : 0);
            segments->addAction(platform::ControlEventValueChanged,
                                [select = row->selectSegment](platform::Control& sender) {
                                    auto& control = static_cast<platform::SegmentedControl&>(sender);
                                    if (select) select(control.selectedSegmentIndex());
                                });
            cell->setBackgroundColor(std::nullopt);
            cell->addSubview(segments);
            break;
        }
        case StaticRow::Kind::Plain:
            break;
    }
    // The decoration runs last, so it meets the finished row and can adjust the label or control
    // already in it.
    if (row->decorate) {
        // Views added by the decoration are told apart by position: with 3 subviews before and 5
        // after, indexes 3 and 4 are looked at. This relies on new views being appended.
        const auto before = cell->subviews().size();
        row->decorate(*cell);
        // Whatever the decoration added goes with the next use of the cell.
        const auto& subs = cell->subviews();
        for (std::size_t i = before; i < subs.size(); ++i) {
            // A tag the decoration set itself is kept, so that it can find its view again; such a
            // tag must be in decorationTags_ for emptyCell to remove the view.
            if (subs[i]->tag() == 0) subs[i]->setTag(kRowDecorationTag);
        }
    }
    return cell;
}

std::optional<double> StaticTable::tableViewHeightForRowAtIndexPath(platform::TableView&,
                                                                    const platform::IndexPath& ip) {
    const StaticRow* row = rowAt(ip);
    // No number is given for a row without a height callback, which is different from 0: a 0 would
    // fold the row away.
    if (!row || !row->height) return std::nullopt;
    // A negative height counts as 0, matching the test that hides the cell.
    return std::max(0.0, row->height());
}

std::optional<double> StaticTable::tableViewHeightForHeaderInSection(platform::TableView&,
                                                                     std::size_t section) {
    // The same condition guards the header's view below; the two must change together, or a
    // section would get an empty gap or a view with no room.
    if (section >= sections_.size() || sections_[section].headerKey.empty()) return 0.0;
    return headerHeight_;
}

std::shared_ptr<platform::View> StaticTable::tableViewViewForHeaderInSection(platform::TableView& table,
                                                                             std::size_t section) {
    if (section >= sections_.size() || sections_[section].headerKey.empty()) return nullptr;
    const double width = table.bounds().width();
    auto header = std::make_shared<platform::View>(Rect::make(0, 0, width, headerHeight_));
    header->setBackgroundColor(std::nullopt);
    // The label starts kGap from the top and is 14 shorter than the header: a header of 40 gives a
    // label of 26.
    auto label = std::make_shared<platform::Label>(
        Rect::make(kRowInset, metrics::kGap, std::max(0.0, width - kRowInset), headerHeight_ - 14));
    label->setBold(true);
    label->setFontSize(14);
    label->setTextAlignment(platform::TextAlignment::Left);
    label->setTextColor(InterfaceHelper::mediumGrayColor());
    label->setBackgroundColor(std::nullopt);
    label->setText(platform::localizedString(sections_[section].headerKey));
    header->addSubview(label);
    return header;
}

void StaticTable::tableViewDidSelectRowAtIndexPath(platform::TableView& table,
                                                   const platform::IndexPath& ip) {
    const StaticRow* row = rowAt(ip);
    // Deselecting comes before the action, while the index path still fits the table that was
    // tapped; the action may reload it.
    table.deselectRowAtIndexPath(ip, true);
    // A tap on a row of another kind, or on an action row without a callback, ends with the
    // deselection.
    if (row && row->kind == StaticRow::Kind::Action && row->action) row->action();
}

}  // namespace lumora
