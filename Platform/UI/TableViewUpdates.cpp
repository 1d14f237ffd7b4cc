// Batch updates of a table: the checks against the data source's new counts
// and the moves of the selection and of the cells in view.
#include <stdexcept>
#include <string>

#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/TableView.h"

namespace platform {

namespace {

std::string updateRowName(const IndexPath& ip) {
    return std::to_string(ip.section) + "." + std::to_string(ip.row);
}

// Where an item of the old state lands: its index less the deletions before
// it, then pushed down by each insertion at or above where it got to
// (insertions name places after the batch, in ascending order).
template <class Inserted>
std::size_t shiftedIndex(std::size_t index, std::size_t deletedBefore, const Inserted& insertedAscending) {
    // Old index 3 with one deletion before it starts at 2. Insertions at 0, 3 and 5 then take it
    // to 3, to 4, and stop, as 5 lies below it. The order matters: the first insertion past the
    // item ends the loop. The subtraction can't wrap, as deletedBefore counts only items ahead of
    // index.
    std::size_t at = index - deletedBefore;
    for (std::size_t i : insertedAscending) {
        if (i > at) break;
        ++at;
    }
    return at;
}

}  // namespace

void TableView::beginUpdates() {
    assertMainThread();
    ++pending_.depth;
}

void TableView::endUpdates() {
    assertMainThread();
    if (pending_.depth == 0) throw std::logic_error("endUpdates without beginUpdates");
    if (--pending_.depth > 0) return;
    // The batch is taken out and the member reset before anything is applied, so updates noted by
    // callbacks start a fresh batch, and a refused batch leaves nothing behind for the next one.
    PendingUpdates updates = std::move(pending_);
    pending_ = PendingUpdates{};
    applyUpdates(std::move(updates));
}

void TableView::performBatchUpdates(const std::function<void()>& updates) {
    beginUpdates();
    try {
        if (updates) updates();
    } catch (...) {
        // The batch is dropped whole; an outer batch goes on.
        if (--pending_.depth == 0) pending_ = PendingUpdates{};
        throw;
    }
    // Outside the try on purpose: endUpdates has already lowered the depth when a check throws,
    // and the handler above would lower it a second time.
    endUpdates();
}

// A lone call is a batch of its own and is applied at once. Inside an open batch the depth goes
// from 1 to 2 and back to 1, so the change is only noted until the outermost endUpdates.
void TableView::noteUpdate(const std::function<void(PendingUpdates&)>& change) {
    beginUpdates();
    change(pending_);
    endUpdates();
}

// Inserted rows are named by their place after the batch, deleted and reloaded ones by their place
// before it, whatever the order of the calls.
void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& rows, TableViewRowAnimation) {
    noteUpdate([&](PendingUpdates& p) { p.insertedRows.insert(rows.begin(), rows.end()); });
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& rows, TableViewRowAnimation) {
    noteUpdate([&](PendingUpdates& p) { p.deletedRows.insert(rows.begin(), rows.end()); });
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& rows, TableViewRowAnimation) {
    noteUpdate([&](PendingUpdates& p) { p.reloadedRows.insert(rows.begin(), rows.end()); });
}

void TableView::insertSections(const std::set<std::size_t>& sections, TableViewRowAnimation) {
    noteUpdate([&](PendingUpdates& p) { p.insertedSections.insert(sections.begin(), sections.end()); });
}

void TableView::deleteSections(const std::set<std::size_t>& sections, TableViewRowAnimation) {
    noteUpdate([&](PendingUpdates& p) { p.deletedSections.insert(sections.begin(), sections.end()); });
}

// Every check comes before the first change, so a refused batch leaves the
// table as it was (showing the old rows) for the program to reload.
void TableView::applyUpdates(PendingUpdates u) {
    // Holds the table until the end, as the data source and delegate called on the way may let go
    // of its last other owner.
    auto self = weak_from_this().lock();
    // With nothing loaded there are no old rows to check or move, so the batch is dropped and the
    // current data read whole.
    if (!loaded_) {
        reloadData();
        return;
    }
    const std::size_t oldSections = layout_.sectionCount();
    for (const auto* rows : {&u.deletedRows, &u.reloadedRows}) {
        for (const IndexPath& ip : *rows) {
            if (!layout_.contains(ip))
                throw std::logic_error("Invalid update: row " + updateRowName(ip) +
                                       " does not exist before the update (section " +
                                       std::to_string(ip.section) + " has " +
                                       std::to_string(layout_.rowCount(ip.section)) + " rows)");
        }
    }
    for (std::size_t s : u.deletedSections) {
        if (s >= oldSections)
            throw std::logic_error("Invalid update: section " + std::to_string(s) +
                                   " does not exist before the update (" + std::to_string(oldSections) +
                                   " sections)");
    }
    // The data source must hold its new data by now, while layout_ still describes the old rows;
    // the checks below compare the two.
    const std::vector<std::size_t> counts = askRowCounts();
    const std::size_t expectedSections = oldSections + u.insertedSections.size() - u.deletedSections.size();
    if (counts.size() != expectedSections)
        throw std::logic_error(
            "Invalid update: invalid number of sections. The number of sections after the update (" +
            std::to_string(counts.size()) + ") must be equal to the number before the update (" +
            std::to_string(oldSections) + "), plus or minus the sections inserted or deleted (" +
            std::to_string(u.insertedSections.size()) + " inserted, " +
            std::to_string(u.deletedSections.size()) + " deleted)");
    for (std::size_t s : u.insertedSections) {
        if (s >= counts.size())
            throw std::logic_error("Invalid update: section " + std::to_string(s) +
                                   " cannot be inserted: there are " + std::to_string(counts.size()) +
                                   " sections after the update");
    }
    for (const IndexPath& ip : u.insertedRows) {
        if (ip.section >= counts.size() || ip.row >= counts[ip.section])
            throw std::logic_error("Invalid update: row " + updateRowName(ip) +
                                   " cannot be inserted: it does not exist after the update");
    }

    // Old section to new section; nothing for a deleted one.
    std::vector<std::optional<std::size_t>> sectionMap(oldSections);
    // With three old sections, section 0 deleted and section 1 inserted, the map becomes nothing,
    // 0, 2: old section 1 moves up to 0, and old section 2 moves up to 1 and is pushed back to 2.
    std::size_t deletedBefore = 0;
    for (std::size_t s = 0; s < oldSections; ++s) {
        if (u.deletedSections.count(s)) {
            ++deletedBefore;
            continue;
        }
        sectionMap[s] = shiftedIndex(s, deletedBefore, u.insertedSections);
    }
    // Relies on paths being ordered by section, then row: the rows come out ascending, as
    // shiftedIndex needs them.
    auto insertedRowsIn = [&](std::size_t section) {
        std::vector<std::size_t> rows;
        for (auto it = u.insertedRows.lower_bound({section, 0});
             it != u.insertedRows.end() && it->section == section; ++it)
            rows.push_back(it->row);
        return rows;
    };
    // Counts the deletions above beforeRow; given the section's old row count, it counts them all.
    auto deletedRowsIn = [&](std::size_t section, std::size_t beforeRow) {
        std::size_t n = 0;
        for (auto it = u.deletedRows.lower_bound({section, 0});
             it != u.deletedRows.end() && it->section == section && it->row < beforeRow; ++it)
            ++n;
        return n;
    };
    for (std::size_t s = 0; s < oldSections; ++s) {
        if (!sectionMap[s]) continue;
        const std::size_t t = *sectionMap[s];
        const std::size_t before = layout_.rowCount(s);
        // Insertions are looked up under the new section number and deletions under the old one,
        // as each set names its own side of the batch.
        const std::size_t inserted = insertedRowsIn(t).size();
        const std::size_t deleted = deletedRowsIn(s, before);
        // Written as two sums so that no unsigned subtraction can wrap: 5 rows before, 2 deleted
        // and 1 inserted need 4 after, as 4 + 2 equals 5 + 1.
        if (counts[t] + deleted != before + inserted)
            throw std::logic_error(
                "Invalid update: invalid number of rows in section " + std::to_string(t) +
                ". The number of rows contained in an existing section after the update (" +
                std::to_string(counts[t]) +
                ") must be equal to the number of rows contained in that section "
                "before the update (" +
                std::to_string(before) +
                "), plus or minus the number of rows inserted or deleted from that section (" +
                std::to_string(inserted) + " inserted, " + std::to_string(deleted) + " deleted)");
    }

    // Where an old row is after the batch, or nothing if it or its section was deleted. With row 1
    // deleted and row 0 inserted in the same section, old row 3 moves up to 2 and back down to 3.
    auto moved = [&](const IndexPath& old) -> std::optional<IndexPath> {
        const auto& t = sectionMap[old.section];
        if (!t || u.deletedRows.count(old)) return std::nullopt;
        return IndexPath{*t, shiftedIndex(old.row, deletedRowsIn(old.section, old.row), insertedRowsIn(*t))};
    };
    // Must come before cells_ gets its new keys: the offer is withdrawn from its cell, and
    // reported to the delegate, under the old path.
    showDeleteConfirmation(std::nullopt);
    // A second map is needed because one row's new path may be another's old one. Kept cells
    // change only their key; those of deleted or reloaded rows are recycled.
    std::map<IndexPath, std::shared_ptr<TableViewCell>> kept;
    for (auto& [ip, cell] : cells_) {
        auto to = moved(ip);
        if (to && !u.reloadedRows.count(ip))
            kept.emplace(*to, cell);
        else
            recycle(cell);
    }
    cells_ = std::move(kept);
    if (selected_) {
        auto to = moved(*selected_);
        // The selection follows its row to the new place, and is lost when the row is deleted or
        // reloaded.
        selected_ = to && !u.reloadedRows.count(*selected_) ? to : std::nullopt;
    }
    // Only now may the old layout go, since the checks above read it.
    buildLayout(counts);
    tiledSize_.reset();
    // Fewer rows can leave the scroll offset past the end of the content, so it is corrected
    // before the visible rows are laid out.
    keepOffsetWithinContent();
    layoutVisibleRows();
}

}  // namespace platform
