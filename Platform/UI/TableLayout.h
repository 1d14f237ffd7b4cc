#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "Platform/UI/IndexPath.h"

namespace platform {

// Where each part of a table lies along its height, worked out from the
// heights alone: a table knows its content size and which rows a viewport
// shows without making a single cell. Rows keep running offsets per
// section, so finding the rows of a viewport is a binary search whatever the
// number of rows.
//
// Built top to bottom: the table's header, then each section (its header,
// its rows, its footer), then the table's footer; a section's answers hold
// once it has ended. A rebuild reuses the storage of the last one, since a
// table rebuilds at every reload and every batch update.
class TableLayout {
public:
    // A stretch along the table's height. An empty one lies at its top:
    // a row of height 0 still has a cell (screens hide rows that way).
    struct Span {
        double top = 0;
        double height = 0;
        double bottom() const { return top + height; }
        // Whether the span meets [from, to).
        bool overlaps(double from, double to) const {
            return height > 0 ? top < to && bottom() > from : top >= from && top < to;
        }
    };

    void clear();
    void setTableHeaderHeight(double height);
    // rowsHint: how many rows will follow (to reserve room).
    void beginSection(double headerHeight, std::size_t rowsHint = 0);
    void addRow(double height);
    void endSection(double footerHeight);
    void setTableFooterHeight(double height);

    double height() const { return tableFooter_.bottom(); }
    std::size_t sectionCount() const { return sections_.size(); }
    std::size_t rowCount(std::size_t section) const;
    std::size_t totalRows() const { return totalRows_; }
    bool contains(const IndexPath& ip) const { return ip.row < rowCount(ip.section); }
    // The position of a row counted through every section, from 0.
    std::size_t flatIndex(const IndexPath& ip) const;

    Span tableHeader() const { return tableHeader_; }
    Span tableFooter() const { return tableFooter_; }
    Span sectionHeader(std::size_t section) const;
    Span sectionFooter(std::size_t section) const;
    Span row(const IndexPath& ip) const;

    // The sections, and the rows of one section, that may meet [from, to),
    // as half-open ranges of indexes: the first may only touch `from`, so
    // callers check each with overlaps().
    std::pair<std::size_t, std::size_t> sectionsIn(double from, double to) const;
    std::pair<std::size_t, std::size_t> rowsIn(std::size_t section, double from, double to) const;
    // How many rows meet [from, to).
    std::size_t countRowsIn(double from, double to) const;

private:
    struct Section {
        Span header;
        double rowsTop = 0;
        // offsets[i] is the top of row i below rowsTop; the last entry is
        // the rows' total height.
        std::vector<double> offsets;
        Span footer;
        std::size_t rowsBefore = 0;
        double bottom() const { return footer.bottom(); }
    };

    Span tableHeader_;
    std::vector<Section> sections_;
    std::vector<std::vector<double>> spareOffsets_;  // of the last build, emptied
    Span tableFooter_;
    std::size_t totalRows_ = 0;
};

}  // namespace platform
