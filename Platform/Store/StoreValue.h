#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <variant>

namespace platform {

// The value kinds an attribute of an entity can hold. Dates are kept as
// nanoseconds since 1970 in the store so that they read back exactly.
enum class AttributeType { String, Integer, Double, Boolean, Date };

using StoreDate = std::chrono::system_clock::time_point;

// One attribute value; std::monostate is "nothing" (a missing value).
using Value = std::variant<std::monostate, std::string, std::int64_t, double, bool, StoreDate>;

inline bool isNothing(const Value& v) { return std::holds_alternative<std::monostate>(v); }

}  // namespace platform
