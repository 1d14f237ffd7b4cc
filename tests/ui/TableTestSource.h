#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/TableView.h"

namespace lumora::test {

// A list for table tests: rows are texts by section, every cell the table
// asks for is recorded, cells are dequeued by an identifier per row (one
// identifier unless told), and a confirmed deletion removes the row from the
// data and tells the table, as a screen's data source does.
class TableTestSource : public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    using IndexPath = platform::IndexPath;

    std::vector<std::vector<std::string>> sections;
    std::vector<std::optional<std::string>> titles;  // of the sections' headers; none past the end
    std::vector<IndexPath> asked;                    // every cell asked for, in order
    int made = 0;                                    // cells made because the pool had none
    std::function<std::string(const IndexPath&)> identifier = [](const IndexPath&) { return "Row"; };
    std::function<std::optional<double>(const IndexPath&)> height;  // unset: the table's
    std::function<bool(const IndexPath&)> editable;                 // unset: nothing can be edited
    std::vector<std::string> deleted;                               // the rows the user deleted

    static std::vector<std::string> numbered(std::size_t count, const std::string& prefix = "Row ") {
        std::vector<std::string> rows;
        rows.reserve(count);
        for (std::size_t i = 0; i < count; ++i) rows.push_back(prefix + std::to_string(i));
        return rows;
    }
    std::vector<IndexPath> takeAsked() {
        std::vector<IndexPath> out;
        out.swap(asked);
        return out;
    }

    std::size_t numberOfSectionsInTableView(platform::TableView&) override { return sections.size(); }
    std::size_t tableViewNumberOfRowsInSection(platform::TableView&, std::size_t s) override {
        return sections[s].size();
    }
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView& table,
                                                                            const IndexPath& ip) override {
        asked.push_back(ip);
        const std::string id = identifier(ip);
        auto cell = table.dequeueReusableCellWithIdentifier(id);
        if (!cell) {
            cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, id);
            ++made;
        }
        cell->textLabel().setText(sections[ip.section][ip.row]);
        return cell;
    }
    std::optional<std::string> tableViewTitleForHeaderInSection(platform::TableView&,
                                                                std::size_t s) override {
        return s < titles.size() ? titles[s] : std::nullopt;
    }
    std::optional<double> tableViewHeightForRowAtIndexPath(platform::TableView&,
                                                           const IndexPath& ip) override {
        return height ? height(ip) : std::nullopt;
    }
    bool tableViewCanEditRowAtIndexPath(platform::TableView&, const IndexPath& ip) override {
        return editable && editable(ip);
    }
    void tableViewCommitEditingStyleForRowAtIndexPath(platform::TableView& table,
                                                      platform::TableViewCellEditingStyle style,
                                                      const IndexPath& ip) override {
        if (style != platform::TableViewCellEditingStyle::Delete) return;
        auto& rows = sections[ip.section];
        deleted.push_back(rows[ip.row]);
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(ip.row));
        table.deleteRowsAtIndexPaths({ip});
    }
};

// The texts of the cells a table shows, top to bottom.
inline std::vector<std::string> shownTexts(platform::TableView& table) {
    std::vector<std::string> out;
    for (const auto& cell : table.visibleCells()) out.push_back(cell->textLabel().text());
    return out;
}

}  // namespace lumora::test
