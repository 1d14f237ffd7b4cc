#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace platform {

// The value kinds an attribute of an entity can hold. Dates are kept as
// nanoseconds since 1970 in the store so that they read back exactly.
enum class AttributeType { String, Integer, Double, Boolean, Date };

using StoreDate = std::chrono::system_clock::time_point;

// One attribute value; std::monostate is "nothing" (a missing value).
using Value = std::variant<std::monostate, std::string, std::int64_t, double, bool, StoreDate>;

inline bool isNothing(const Value& v) {
    return std::holds_alternative<std::monostate>(v);
}

// An entity or attribute name as SQL names it.
inline std::string sqlName(const std::string& name) {
    return "\"" + name + "\"";
}

// The row key a value holds (keys and to-one links are integers).
inline std::optional<std::int64_t> keyIn(const Value& v) {
    if (auto* k = std::get_if<std::int64_t>(&v)) return *k;
    return std::nullopt;
}

}  // namespace platform
