/*
 * Stacks heights into positions and answers which sections and rows a stretch of the table meets.
 * A build runs in order: clear, table header, then beginSection, addRow and endSection for each
 * section, then table footer, each part starting at the bottom of the one before. Lookups search
 * those running positions by halving, which relies on heights never being negative.
 */
#include "Platform/UI/TableLayout.h"

#include <algorithm>

namespace platform {

void TableLayout::clear() {
    tableHeader_ = {};
    for (auto& section : sections_) {
        // Clearing a vector keeps its capacity, so beginSection can take it back without
        // allocating.
        section.offsets.clear();
        spareOffsets_.push_back(std::move(section.offsets));
    }
    sections_.clear();
    tableFooter_ = {};
    totalRows_ = 0;
}

void TableLayout::setTableHeaderHeight(double height) {
    tableHeader_ = {0, height};
    tableFooter_ = {tableHeader_.bottom(), 0};
}

void TableLayout::beginSection(double headerHeight, std::size_t rowsHint) {
    Section s;
    if (!spareOffsets_.empty()) {
        s.offsets = std::move(spareOffsets_.back());
        spareOffsets_.pop_back();
    }
    s.offsets.reserve(rowsHint + 1);
    // The leading 0 is the top of the first row, so a section holds one offset more than it has
    // rows, and an empty one still has a valid last offset.
    s.offsets.push_back(0);
    const double top = sections_.empty() ? tableHeader_.bottom() : sections_.back().bottom();
    s.header = {top, headerHeight};
    s.rowsTop = s.header.bottom();
    s.footer = {s.rowsTop, 0};
    s.rowsBefore = totalRows_;
    sections_.push_back(std::move(s));
}

void TableLayout::addRow(double height) {
    std::vector<double>& offsets = sections_.back().offsets;
    offsets.push_back(offsets.back() + height);
}

void TableLayout::endSection(double footerHeight) {
    Section& s = sections_.back();
    // With header 20 at top 0 and two rows of 44, the offsets are 0, 44, 88: two rows are added
    // and the footer starts at 108.
    totalRows_ += s.offsets.size() - 1;
    s.footer = {s.rowsTop + s.offsets.back(), footerHeight};
    tableFooter_ = {s.bottom(), 0};
}

void TableLayout::setTableFooterHeight(double height) {
    const double top = sections_.empty() ? tableHeader_.bottom() : sections_.back().bottom();
    tableFooter_ = {top, height};
}

std::size_t TableLayout::rowCount(std::size_t section) const {
    return section < sections_.size() ? sections_[section].offsets.size() - 1 : 0;
}

std::size_t TableLayout::flatIndex(const IndexPath& ip) const {
    // The row is not checked against its section; an unknown section gives the total, one past the
    // last row.
    return ip.section < sections_.size() ? sections_[ip.section].rowsBefore + ip.row : totalRows_;
}

TableLayout::Span TableLayout::sectionHeader(std::size_t section) const {
    return section < sections_.size() ? sections_[section].header : Span{};
}

TableLayout::Span TableLayout::sectionFooter(std::size_t section) const {
    return section < sections_.size() ? sections_[section].footer : Span{};
}

TableLayout::Span TableLayout::row(const IndexPath& ip) const {
    if (!contains(ip)) return {};
    const Section& s = sections_[ip.section];
    return {s.rowsTop + s.offsets[ip.row], s.offsets[ip.row + 1] - s.offsets[ip.row]};
}

std::pair<std::size_t, std::size_t> TableLayout::sectionsIn(double from, double to) const {
    // A section ending exactly at from is kept, since a row of height 0 at its end would still
    // meet the range.
    auto first = std::partition_point(sections_.begin(), sections_.end(),
                                      [&](const Section& s) { return s.bottom() < from; });
    auto end =
        std::partition_point(first, sections_.end(), [&](const Section& s) { return s.header.top < to; });
    return {static_cast<std::size_t>(first - sections_.begin()),
            static_cast<std::size_t>(end - sections_.begin())};
}

// With rowsTop 20 and offsets 0, 44, 88, the range 64 to 100 becomes 44 to 80 and yields {0, 2},
// although row 0 only touches 64.
std::pair<std::size_t, std::size_t> TableLayout::rowsIn(std::size_t section, double from, double to) const {
    if (section >= sections_.size()) return {0, 0};
    const Section& s = sections_[section];
    const double a = from - s.rowsTop;
    const double b = to - s.rowsTop;
    const auto& o = s.offsets;
    // Row i spans [o[i], o[i+1]): the first row ending at or below a, up to
    // the first row starting at or after b.
    const auto first =
        static_cast<std::size_t>(std::lower_bound(o.begin() + 1, o.end(), a) - (o.begin() + 1));
    const auto end = static_cast<std::size_t>(std::lower_bound(o.begin(), o.end() - 1, b) - o.begin());
    // If to lies above from, end can fall before first; the max makes that an empty range, so
    // subtracting the two cannot wrap.
    return {first, std::max(first, end)};
}

std::size_t TableLayout::countRowsIn(double from, double to) const {
    std::size_t count = 0;
    const auto [first, end] = sectionsIn(from, to);
    for (std::size_t s = first; s < end; ++s) {
        const auto [r0, r1] = rowsIn(s, from, to);
        count += r1 - r0;
        // Only the first row can merely touch from, as later ones start at or below it, so one
        // check per section is enough.
        if (r0 < r1 && !row({s, r0}).overlaps(from, to)) --count;
    }
    return count;
}

}  // namespace platform
