#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Platform/Store/StoreValue.h"

namespace platform {

// The values of an object's slots and which of them differ from the store,
// kept sparse: one entry per slot that holds a value or was changed, in
// slot order, in one array. Most rows leave most of their attributes empty
// (a job sets a handful of its forty), and a large insert makes tens of
// thousands of objects: an array of every slot cost each of them
// kilobytes of fresh memory, most of it empty values.
class SlotValues {
public:
    struct Entry {
        std::uint32_t slot = 0;
        bool changed = false;  // differs from the store
        Value value;
    };

    SlotValues() = default;
    explicit SlotValues(std::size_t count) : count_(static_cast<std::uint32_t>(count)) {}

    // The number of slots (those without an entry hold nothing).
    std::size_t size() const { return count_; }

    const Value& operator[](std::size_t slot) const {
        const Entry* e = find(slot);
        return e ? e->value : nothing();
    }
    // As [], but throws std::out_of_range past the last slot.
    const Value& at(std::size_t slot) const {
        if (slot >= count_) throw std::out_of_range("no such value slot");
        return (*this)[slot];
    }
    bool changed(std::size_t slot) const {
        const Entry* e = find(slot);
        return e && e->changed;
    }

    // Sets a slot's value and marks it as differing from the store.
    void setChanged(std::size_t slot, Value value) { put(slot, std::move(value), Mark::Changed); }
    // Sets a slot's value as the store holds it (its mark is cleared).
    void setStored(std::size_t slot, Value value) { put(slot, std::move(value), Mark::Stored); }
    // Sets a slot's value, its mark left as it is.
    void set(std::size_t slot, Value value) { put(slot, std::move(value), Mark::Keep); }

    // Every slot as the store now holds it: no marks, no empty entries.
    void clearChanges() {
        std::erase_if(entries_, [](const Entry& e) { return isNothing(e.value); });
        for (auto& e : entries_) e.changed = false;
    }

    // The slots with a value or a mark, in slot order.
    const std::vector<Entry>& entries() const { return entries_; }

    // For building from a row read in slot order: room for n values, then
    // each stored value after the last.
    void reserve(std::size_t n) { entries_.reserve(n); }
    void appendStored(std::size_t slot, Value value) {
        entries_.push_back(Entry{static_cast<std::uint32_t>(slot), false, std::move(value)});
    }

private:
    enum class Mark { Keep, Changed, Stored };

    static const Value& nothing() {
        static const Value kNothing;
        return kNothing;
    }
    // The entry of a slot, or where it would go.
    std::vector<Entry>::iterator place(std::size_t slot) {
        // Values are mostly set in slot order: try the end first.
        if (entries_.empty() || entries_.back().slot < slot) return entries_.end();
        return std::lower_bound(entries_.begin(), entries_.end(), slot,
                                [](const Entry& e, std::size_t s) { return e.slot < s; });
    }
    const Entry* find(std::size_t slot) const {
        auto it = std::lower_bound(entries_.begin(), entries_.end(), slot,
                                   [](const Entry& e, std::size_t s) { return e.slot < s; });
        return it != entries_.end() && it->slot == slot ? &*it : nullptr;
    }
    void put(std::size_t slot, Value value, Mark mark) {
        if (slot >= count_) throw std::out_of_range("no such value slot");
        auto it = place(slot);
        if (it != entries_.end() && it->slot == slot) {
            if (mark != Mark::Keep) it->changed = mark == Mark::Changed;
            if (isNothing(value) && !it->changed) {
                entries_.erase(it);
                return;
            }
            it->value = std::move(value);
            return;
        }
        const bool changed = mark == Mark::Changed;
        if (isNothing(value) && !changed) return;
        // A new object's first value: room for the few a row usually gets.
        if (entries_.capacity() == 0) {
            entries_.reserve(4);
            it = entries_.end();
        }
        entries_.insert(it, Entry{static_cast<std::uint32_t>(slot), changed, std::move(value)});
    }

    std::vector<Entry> entries_;
    std::uint32_t count_ = 0;
};

// One row of an entity's table as read: its key and its slots' values.
struct StoredRow {
    std::int64_t key = 0;
    SlotValues values;
};

}  // namespace platform
