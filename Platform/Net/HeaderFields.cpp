/*
 * Keeps header fields as an ordered list of name and value pairs and answers lookups by scanning
 * it from the front. Lookup, replacement and removal share one case-blind name comparison, so
 * "etag" finds "ETag", while the stored spelling stays as it was given.
 */
#include "Platform/Net/HeaderFields.h"

#include <algorithm>
#include <cctype>

namespace platform {

// The size test comes first because std::equal would read past the end of a shorter `b`. The
// lambda takes unsigned char since std::tolower is undefined for negative char values.
bool HeaderFields::namesEqual(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// With A=1, B=2, a=3 held, setting "A" to 9 leaves A=9, B=2: the first match is overwritten in
// place and the later one is erased.
void HeaderFields::set(std::string name, std::string value) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return namesEqual(e.first, name); });
    if (it == entries_.end()) {
        entries_.emplace_back(std::move(name), std::move(value));
        return;
    }
    // Keep the position of the first field, drop any later duplicates.
    it->first = std::move(name);
    it->second = std::move(value);
    // The predicate below reads the kept name back through this index, because `name` has been
    // moved from by now.
    auto first = it - entries_.begin();
    entries_.erase(std::remove_if(entries_.begin() + first + 1, entries_.end(),
                                  [&](const Entry& e) { return namesEqual(e.first, entries_[first].first); }),
                   entries_.end());
}

void HeaderFields::add(std::string name, std::string value) {
    entries_.emplace_back(std::move(name), std::move(value));
}

void HeaderFields::remove(std::string_view name) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) { return namesEqual(e.first, name); }),
                   entries_.end());
}

std::optional<std::string> HeaderFields::value(std::string_view name) const {
    for (const auto& e : entries_) {
        if (namesEqual(e.first, name)) return e.second;
    }
    return std::nullopt;
}

std::vector<std::string> HeaderFields::values(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& e : entries_) {
        if (namesEqual(e.first, name)) out.push_back(e.second);
    }
    return out;
}

}  // namespace platform
