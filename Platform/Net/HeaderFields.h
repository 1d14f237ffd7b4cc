#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// HTTP header fields in the order given. Names compare without regard to
// case, as HTTP wants; a response may carry a name more than once
// ("Set-Cookie"), a request built with set() carries each name once.
class HeaderFields {
public:
    using Entry = std::pair<std::string, std::string>;

    // Replaces every field of the same name (any case) by this one.
    void set(std::string name, std::string value);
    // Appends without replacing (for responses).
    void add(std::string name, std::string value);
    void remove(std::string_view name);

    // The first value of the name, nothing when absent.
    std::optional<std::string> value(std::string_view name) const;
    std::vector<std::string> values(std::string_view name) const;
    bool contains(std::string_view name) const { return value(name).has_value(); }

    const std::vector<Entry>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }

    static bool namesEqual(std::string_view a, std::string_view b);

private:
    std::vector<Entry> entries_;
};

}  // namespace platform
