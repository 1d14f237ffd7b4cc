/*
 * Compares stored values for equality, order and sorting, and renders one as text. The three
 * comparisons share one core, which gives no result when a value is missing or the kinds cannot be
 * compared. Equality then holds only if both are missing, ordering passes the gap on, and sorting
 * falls back to a fixed order.
 */
#include "Platform/Store/ValueCompare.h"

#include <cctype>

namespace platform {

namespace {

std::optional<double> asNumber(const Value& v) {
    if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
    return std::nullopt;
}

int compareText(const std::string& a, const std::string& b, bool caseInsensitive) {
    if (!caseInsensitive) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // tolower is undefined for negative values, so a byte above 127 must go through unsigned
        // char first.
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // With equal common parts the shorter text comes first: "ab" before "ABC" gives -1.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::optional<int> compare(const Value& a, const Value& b, bool caseInsensitive) {
    if (isNothing(a) || isNothing(b)) return std::nullopt;
    auto* sa = std::get_if<std::string>(&a);
    auto* sb = std::get_if<std::string>(&b);
    if (sa && sb) return compareText(*sa, *sb, caseInsensitive);
    auto* da = std::get_if<StoreDate>(&a);
    auto* db = std::get_if<StoreDate>(&b);
    if (da && db) return *da < *db ? -1 : (*da == *db ? 0 : 1);
    auto* ia = std::get_if<std::int64_t>(&a);
    auto* ib = std::get_if<std::int64_t>(&b);
    // Must precede the numeric step: as doubles, 9007199254740993 and 9007199254740992 would
    // compare equal.
    if (ia && ib) return *ia < *ib ? -1 : (*ia == *ib ? 0 : 1);
    auto na = asNumber(a);
    auto nb = asNumber(b);
    // Mixed numeric kinds meet here as doubles, so integer 1, 1.0 and true are equal.
    if (na && nb) return *na < *nb ? -1 : (*na == *nb ? 0 : 1);
    return std::nullopt;
}

}  // namespace

bool valuesEqual(const Value& a, const Value& b, bool caseInsensitive) {
    if (isNothing(a) || isNothing(b)) return isNothing(a) && isNothing(b);
    auto order = compare(a, b, caseInsensitive);
    return order && *order == 0;
}

std::optional<int> compareValues(const Value& a, const Value& b) {
    return compare(a, b, false);
}

int sortOrder(const Value& a, const Value& b) {
    // Missing values sort before present ones and tie with each other.
    if (isNothing(a) || isNothing(b)) return isNothing(a) == isNothing(b) ? 0 : (isNothing(a) ? -1 : 1);
    if (auto order = compare(a, b, false)) return *order;
    // Kinds that cannot be compared sort by their position in Value: text (1) before integer (2),
    // dates (5) last.
    return a.index() < b.index() ? -1 : (a.index() == b.index() ? 0 : 1);
}

std::string describeValue(const Value& v) {
    if (isNothing(v)) return "nil";
    if (auto* s = std::get_if<std::string>(&v)) return "\"" + *s + "\"";
    if (auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v)) return std::to_string(*d);
    if (auto* b = std::get_if<bool>(&v)) return *b ? "YES" : "NO";
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::get<StoreDate>(v).time_since_epoch());
    return "date(" + std::to_string(ns.count()) + ")";
}

}  // namespace platform
