#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewDataSource.h"
#include "Platform/UI/TableViewDelegate.h"

namespace lumora {

// One row of a table written as data. The getters are asked each time the
// row comes into view, so a row always shows the stored state; the setters
// run when the person changes the row's control.
struct StaticRow {
    enum class Kind {
        Switch,    // a label and a switch (get/set)
        Action,    // a label that runs `action` when the row is tapped
        Segments,  // a segmented control across the row (selected/select)
        Plain,     // what `decorate` puts there, nothing else
    };
    Kind kind = Kind::Plain;
    // The label's localisation key (its text through the table); empty: none.
    std::string labelKey;
    // The switch's or the segments' accessibility label, which people and
    // scripts find it by.
    std::string controlLabel;
    std::function<bool()> isOn;
    std::function<void(bool)> setOn;
    // A switch stands at the row's right edge, in the row's accessory, when
    // true; else it is placed at the row's top right among the row's views.
    bool switchAsAccessory = true;
    std::function<bool()> isEnabled;
    std::function<void()> action;
    std::vector<std::string> segmentKeys;
    std::function<int()> selectedSegment;
    std::function<void(int)> selectSegment;
    // The row's height: the table's own when not given; 0 hides the row.
    std::function<double()> height;
    // Adds the rest of the row's look to a cell emptied for it (labels,
    // pictures, descriptions); runs after the label and the control.
    std::function<void(platform::TableViewCell&)> decorate;

    // The rows as a screen writes them.
    static StaticRow switchRow(std::string labelKey, std::string controlLabel, std::function<bool()> isOn,
                               std::function<void(bool)> setOn) {
        StaticRow row;
        row.kind = Kind::Switch;
        row.labelKey = std::move(labelKey);
        row.controlLabel = std::move(controlLabel);
        row.isOn = std::move(isOn);
        row.setOn = std::move(setOn);
        return row;
    }
    static StaticRow actionRow(std::string labelKey, std::function<void()> action) {
        StaticRow row;
        row.kind = Kind::Action;
        row.labelKey = std::move(labelKey);
        row.action = std::move(action);
        return row;
    }
    static StaticRow segmentsRow(std::string controlLabel, std::vector<std::string> segmentKeys,
                                 std::function<int()> selected, std::function<void(int)> select) {
        StaticRow row;
        row.kind = Kind::Segments;
        row.controlLabel = std::move(controlLabel);
        row.segmentKeys = std::move(segmentKeys);
        row.selectedSegment = std::move(selected);
        row.selectSegment = std::move(select);
        return row;
    }
    static StaticRow plainRow(std::string labelKey = {}) {
        StaticRow row;
        row.labelKey = std::move(labelKey);
        return row;
    }
    StaticRow& withHeight(std::function<double()> h) {
        height = std::move(h);
        return *this;
    }
    StaticRow& withDecoration(std::function<void(platform::TableViewCell&)> d) {
        decorate = std::move(d);
        return *this;
    }
    StaticRow& enabledWhen(std::function<bool()> e) {
        isEnabled = std::move(e);
        return *this;
    }
    // The switch among the row's views at its top right (a row with more
    // below its label), not in the accessory.
    StaticRow& switchInRow() {
        switchAsAccessory = false;
        return *this;
    }
};

struct StaticSection {
    std::string headerKey;  // localised; empty: no header
    std::vector<StaticRow> rows;
};

// Serves a table from rows written as data: the data source and delegate a
// static screen (the settings) hands its table, in place of a cell builder
// of its own. Rows are built on a cell emptied of the previous row's views,
// so a reused cell never keeps another row's switch. Main thread only.
class StaticTable : public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    // Tags of the views the table adds to a row (a screen finds them by tag).
    static constexpr int kRowLabelTag = 5001;
    static constexpr int kRowControlTag = 5003;
    // Every view a row's decoration adds carries this tag, so the next use
    // of the cell removes it.
    static constexpr int kRowDecorationTag = 5010;

    explicit StaticTable(std::vector<StaticSection> sections);

    const std::vector<StaticSection>& sections() const { return sections_; }
    const StaticRow* rowAt(const platform::IndexPath& ip) const;

    // The section headers' look: a bold grey title, this high.
    void setHeaderHeight(double height) { headerHeight_ = height; }
    // The font size of the rows' labels.
    void setLabelFontSize(double size) { labelFontSize_ = size; }
    // Tags a screen's decorations give their views (to find them): views of
    // these tags also go when a cell is reused.
    void setDecorationTags(std::vector<int> tags) { decorationTags_ = std::move(tags); }

    std::size_t numberOfSectionsInTableView(platform::TableView&) override { return sections_.size(); }
    std::size_t tableViewNumberOfRowsInSection(platform::TableView&, std::size_t section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& table, const platform::IndexPath& ip) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&,
                                                           const platform::IndexPath& ip) override;
    std::optional<double> tableViewHeightForHeaderInSection(platform::TableView&,
                                                            std::size_t section) override;
    std::shared_ptr<platform::View> tableViewViewForHeaderInSection(platform::TableView& table,
                                                                    std::size_t section) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView& table, const platform::IndexPath& ip) override;

private:
    std::vector<StaticSection> sections_;
    double headerHeight_ = 30;
    double labelFontSize_ = 14;
    std::vector<int> decorationTags_;
};

}  // namespace lumora
