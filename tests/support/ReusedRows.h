#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/TableView.h"
#include "Platform/UI/ViewSnapshot.h"

namespace lumora::test {

// The rows a table shows that differ from the rows its data source makes
// for the same places in a table of their own, which has no row to hand out
// again: a row reused for another kind must describe and draw as a fresh
// one of that kind does. One line a differing row ("row 3: drawn
// otherwise", with both descriptions when they differ); none when all
// match.
inline std::vector<std::string> rowsUnlikeFresh(platform::TableView& table) {
    table.layoutVisibleRowsIfNeeded();
    // As wide as the table and high enough to show every row at once.
    const auto frame = table.frame();
    auto fresh = std::make_shared<platform::TableView>(
        platform::Rect::make(0, 0, frame.width(), table.contentSize().height + frame.height()),
        table.style());
    fresh->setRowHeight(table.rowHeight());
    fresh->setSectionHeaderHeight(table.sectionHeaderHeight());
    fresh->setDataSource(table.dataSource());
    fresh->setDelegate(table.delegate());
    fresh->reloadData();

    std::vector<std::string> unlike;
    for (const auto& ip : table.indexPathsForVisibleRows()) {
        const std::string row = "row " + std::to_string(ip.row) + " of section " + std::to_string(ip.section);
        auto shown = table.cellForRowAtIndexPath(ip);
        auto made = fresh->cellForRowAtIndexPath(ip);
        if (!shown || !made) {
            unlike.push_back(row + ": not shown afresh");
            continue;
        }
        if (shown->frame().size != made->frame().size) {
            unlike.push_back(row + ": sized otherwise");
            continue;
        }
        shown->layoutIfNeeded();
        made->layoutIfNeeded();
        const auto shownText = shown->describe();
        const auto madeText = made->describe();
        if (shownText != madeText) {
            unlike.push_back(row + ": described otherwise\n" + shownText + "fresh:\n" + madeText);
            continue;
        }
        const auto size = shown->bounds().size;
        const auto shownPicture = platform::snapshotView(*shown, size, 1);
        const auto madePicture = platform::snapshotView(*made, size, 1);
        if (!shownPicture || !madePicture || shownPicture->rgba() != madePicture->rgba())
            unlike.push_back(row + ": drawn otherwise\n" + shownText);
    }
    fresh->setDataSource({});
    fresh->setDelegate({});
    return unlike;
}

}  // namespace lumora::test
