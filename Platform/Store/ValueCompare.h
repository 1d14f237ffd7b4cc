#pragma once

#include <optional>
#include <string>

#include "Platform/Store/StoreValue.h"

namespace platform {

// Comparison of attribute values the way the store's SQL compares them:
// numbers (integers, decimals, booleans) with each other, texts (optionally
// ignoring ASCII case) and dates; nothing equals only nothing and has no order.
bool valuesEqual(const Value& a, const Value& b, bool caseInsensitive = false);
// Negative, zero or positive; nothing when the two cannot be ordered.
std::optional<int> compareValues(const Value& a, const Value& b);
// For sorting: nothing first, then by compareValues, unlike kinds by kind.
int sortOrder(const Value& a, const Value& b);
std::string describeValue(const Value& v);

}  // namespace platform
