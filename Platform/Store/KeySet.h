#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// A set of row keys kept as one sorted array: the lists of a relationship
// hold a handful of keys each, and a context holds tens of thousands of
// them, where a node per key costs an allocation to make and to free.
class KeySet {
public:
    using const_iterator = std::vector<std::int64_t>::const_iterator;

    KeySet() = default;
    // Takes keys in any order, repeats allowed.
    explicit KeySet(std::vector<std::int64_t> keys) : keys_(std::move(keys)) {
        std::sort(keys_.begin(), keys_.end());
        keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
    }

    bool insert(std::int64_t key) {
        // A list mostly holds a handful: room for them at once rather than
        // growing one by one.
        if (keys_.capacity() == 0) keys_.reserve(4);
        // New rows get ever larger keys: most inserts go at the end.
        if (keys_.empty() || keys_.back() < key) {
            keys_.push_back(key);
            return true;
        }
        auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
        if (it != keys_.end() && *it == key) return false;
        keys_.insert(it, key);
        return true;
    }
    bool erase(std::int64_t key) {
        auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
        if (it == keys_.end() || *it != key) return false;
        keys_.erase(it);
        return true;
    }
    std::size_t count(std::int64_t key) const {
        return std::binary_search(keys_.begin(), keys_.end(), key) ? 1 : 0;
    }
    std::size_t size() const { return keys_.size(); }
    bool empty() const { return keys_.empty(); }
    void clear() { keys_.clear(); }
    const_iterator begin() const { return keys_.begin(); }
    const_iterator end() const { return keys_.end(); }

private:
    std::vector<std::int64_t> keys_;
};

}  // namespace platform
