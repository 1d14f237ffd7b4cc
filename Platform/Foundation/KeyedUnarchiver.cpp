/*
 * Parses archive bytes into a JSON document and turns its parts back into archive values on
 * demand. The constructor checks nesting, syntax, format name and version, and only then sets
 * State::current; until that happens lookups find nothing, which is how a rejected archive reads
 * as empty. Object decoding goes through State::fromJson(), which hands tagged scalars and class
 * objects to objectFromJson(). There a registered factory runs with current pointing at the
 * object's keys and calls back into the same decode methods. The number and flag decoders skip
 * that path and read the JSON directly.
 */
#include "Platform/Foundation/KeyedUnarchiver.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/KeyedArchiveFormat.h"

namespace platform {

using Json = nlohmann::json;
namespace fmt_ = keyed_archive;

namespace {

// JSON nesting the format can produce: two levels per object (the object and
// its key space), one per list, plus the document's own two; with room for
// the reader to cut off what lies beyond the object limit.
constexpr int kMaxJsonNesting = 2 * fmt_::kMaxArchiveDepth + 8;

// Refuses documents nested deeper than any archive of ours before the JSON
// parser builds them, so that hostile input cannot exhaust the stack.
bool nestingWithinLimit(std::string_view text) {
    // Brackets inside strings must not count, so strings and their escapes are followed: in "a\"["
    // the backslash makes the next quote part of the text, and the bracket stays inside it.
    // Surplus closing brackets only take the count below zero here; the parser rejects such text
    // afterwards.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonNesting) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

std::optional<std::int64_t> integerOf(const Json& j) {
    // The parser stores non-negative integers as unsigned, and is_number_integer() is true for
    // those as well, so this case has to come first. 9223372036854775807 is returned; one more
    // gives nothing instead of wrapping to a negative number.
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (j.is_number_integer()) return j.get<std::int64_t>();
    return std::nullopt;
}

std::optional<double> realOf(const Json& j) {
    if (j.is_number()) return j.get<double>();
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
        if (s == "inf") return std::numeric_limits<double>::infinity();
        if (s == "-inf") return -std::numeric_limits<double>::infinity();
    }
    return std::nullopt;
}

// The tagged scalar objects: exactly one member, the tag.
const Json* tagged(const Json& j, const char* tag) {
    // The size test keeps class objects, which need two members, from being taken for a scalar,
    // even if one of their members carries a scalar tag's name.
    if (j.size() != 1) return nullptr;
    const auto it = j.find(tag);
    return it != j.end() ? &*it : nullptr;
}

}  // namespace

// The registry is held by reference and must outlive the unarchiver. current points into document,
// so document must not be replaced or changed while decode calls can still run.
struct KeyedUnarchiver::State {
    const ArchiveClassRegistry& registry;
    Json document;
    bool valid = false;
    // The key space decode calls read: the top, or the keys of the object
    // whose factory is running.
    const Json* current = nullptr;
    int depth = 0;
    KeyedUnarchiver* owner = nullptr;

    explicit State(const ArchiveClassRegistry& r) : registry(r) {}

    const Json* valueForKey(std::string_view key) const {
        if (current == nullptr) return nullptr;
        const auto it = current->find(key);
        return it != current->end() ? &*it : nullptr;
    }

    std::optional<ArchiveValue> fromJson(const Json& j);
    std::optional<ArchiveValue> objectFromJson(const Json& j);
    // The scalar under the key as a number, for the typed decoders.
    std::optional<double> scalarAsReal(std::string_view key) const;
};

std::optional<ArchiveValue> KeyedUnarchiver::State::fromJson(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return std::nullopt;
        case Json::value_t::boolean:
            return ArchiveValue(j.get<bool>());
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: {
            const auto n = integerOf(j);
            if (!n) return std::nullopt;
            return ArchiveValue(*n);
        }
        case Json::value_t::number_float:
            return ArchiveValue(j.get<double>());
        case Json::value_t::string:
            return ArchiveValue(j.get<std::string>());
        case Json::value_t::array: {
            if (depth >= fmt_::kMaxArchiveDepth) return std::nullopt;
            ++depth;
            ArchiveList list;
            list.reserve(j.size());
            // An element that cannot be read is left out; the rest stays.
            for (const auto& element : j) {
                // Positions are therefore not kept: [1, null, 2] reads as a list of two values.
                if (auto value = fromJson(element)) list.push_back(std::move(*value));
            }
            --depth;
            return ArchiveValue(std::move(list));
        }
        case Json::value_t::object:
            return objectFromJson(j);
        default:
            return std::nullopt;
    }
}

std::optional<ArchiveValue> KeyedUnarchiver::State::objectFromJson(const Json& j) {
    // Scalar tags are tried before the class form. Once a tag matches, a bad value under it ends
    // the read with nothing; it is not tried as another kind.
    if (const Json* real = tagged(j, fmt_::kRealTag)) {
        const auto r = realOf(*real);
        if (!r) return std::nullopt;
        return ArchiveValue(*r);
    }
    if (const Json* date = tagged(j, fmt_::kDateTag)) {
        const auto ns = integerOf(*date);
        if (!ns) return std::nullopt;
        return ArchiveValue(
            ArchiveDate(std::chrono::duration_cast<ArchiveDate::duration>(std::chrono::nanoseconds(*ns))));
    }
    if (const Json* data = tagged(j, fmt_::kDataTag)) {
        if (!data->is_string()) return std::nullopt;
        auto bytes = Base64::decode(data->get_ref<const std::string&>());
        if (!bytes) return std::nullopt;
        return ArchiveValue(std::move(*bytes));
    }
    const auto cls = j.find(fmt_::kClassTag);
    const auto keys = j.find(fmt_::kKeysTag);
    if (cls == j.end() || keys == j.end() || !cls->is_string() || !keys->is_object()) return std::nullopt;
    if (depth >= fmt_::kMaxArchiveDepth) return std::nullopt;
    const auto factory = registry.factoryFor(cls->get_ref<const std::string&>());
    if (!factory) return std::nullopt;

    // The factory decodes through the owner, so it sees this object's keys only while current
    // points at them. Nested objects come through here again, each saving the space of the one
    // around it. The catch below lets the two restoring lines run after a failure too, so that the
    // outer object goes on reading its own keys.
    const Json* const saved = current;
    current = &*keys;
    ++depth;
    std::shared_ptr<ArchivedObject> object;
    try {
        object = factory(*owner);
    } catch (...) {
        // A factory that cannot make sense of the keys spoils only its object.
        object = nullptr;
    }
    --depth;
    current = saved;
    if (!object) return std::nullopt;
    return ArchiveValue(std::move(object));
}

// Flags become 1 or 0, and numbers are accepted with or without the real tag. A text such as "5",
// a date, a list or null gives nothing.
std::optional<double> KeyedUnarchiver::State::scalarAsReal(std::string_view key) const {
    const Json* j = valueForKey(key);
    if (j == nullptr) return std::nullopt;
    if (j->is_boolean()) return j->get<bool>() ? 1.0 : 0.0;
    if (j->is_number()) return j->get<double>();
    if (j->is_object()) {
        if (const Json* real = tagged(*j, fmt_::kRealTag)) return realOf(*real);
    }
    return std::nullopt;
}

KeyedUnarchiver::KeyedUnarchiver(std::string_view bytes, const ArchiveClassRegistry& registry)
    : state_(std::make_unique<State>(registry)) {
    state_->owner = this;
    // Each early return leaves valid false and current null, so later decode calls are allowed and
    // simply find nothing.
    if (!nestingWithinLimit(bytes)) return;
    Json document = Json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded() || !document.is_object()) return;
    const auto archiver = document.find(fmt_::kArchiverKey);
    const auto version = document.find(fmt_::kVersionKey);
    const auto top = document.find(fmt_::kTopKey);
    if (archiver == document.end() || *archiver != fmt_::kArchiverName) return;
    // The library compares numbers across kinds, so a float equal to the version would pass the
    // comparison; the integer test turns it away.
    if (version == document.end() || !version->is_number_integer() || *version != fmt_::kVersion) return;
    if (top == document.end() || !top->is_object()) return;
    state_->document = std::move(document);
    // Looked up again after the move, because current has to point into the stored document and
    // not into the local one.
    state_->current = &state_->document[fmt_::kTopKey];
    state_->valid = true;
}

KeyedUnarchiver::~KeyedUnarchiver() = default;

std::optional<ArchiveValue> KeyedUnarchiver::unarchiveObjectWithData(const Data& bytes,
                                                                     const ArchiveClassRegistry& registry) {
    return unarchiveObjectWithData(viewOfData(bytes), registry);
}

std::optional<ArchiveValue> KeyedUnarchiver::unarchiveObjectWithData(std::string_view bytes,
                                                                     const ArchiveClassRegistry& registry) {
    KeyedUnarchiver unarchiver(bytes, registry);
    if (!unarchiver.valid()) return std::nullopt;
    return unarchiver.decodeObjectForKey(fmt_::kRootKey);
}

bool KeyedUnarchiver::valid() const {
    return state_->valid;
}

bool KeyedUnarchiver::containsValueForKey(std::string_view key) const {
    return state_->valueForKey(key) != nullptr;
}

std::optional<ArchiveValue> KeyedUnarchiver::decodeObjectForKey(std::string_view key) {
    const Json* j = state_->valueForKey(key);
    if (j == nullptr) return std::nullopt;
    try {
        return state_->fromJson(*j);
    } catch (const std::exception&) {
        // Only resource exhaustion gets here; the value reads as nothing.
        return std::nullopt;
    }
}

std::optional<std::string> KeyedUnarchiver::decodeStringForKey(std::string_view key) {
    auto value = decodeObjectForKey(key);
    if (!value) return std::nullopt;
    // The decoded value belongs to this call, so its text can be moved out without touching the
    // document; the key can be decoded again.
    if (auto* text = value->as<std::string>()) return std::move(*text);
    return std::nullopt;
}

std::optional<ArchiveDate> KeyedUnarchiver::decodeDateForKey(std::string_view key) {
    const auto value = decodeObjectForKey(key);
    if (!value) return std::nullopt;
    if (const auto* date = value->as<ArchiveDate>()) return *date;
    return std::nullopt;
}

bool KeyedUnarchiver::decodeBoolForKey(std::string_view key) const {
    const auto r = state_->scalarAsReal(key);
    // NaN compares unequal to 0, so it needs its own test to read as false. Other non-zero
    // numbers, such as 0.5, are true.
    return r && *r != 0.0 && !std::isnan(*r);
}

std::int32_t KeyedUnarchiver::decodeInt32ForKey(std::string_view key) const {
    const auto n = decodeInt64ForKey(key);
    // An out-of-range number is not wrapped or clamped: 3000000000 reads as 0.
    if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(n);
}

std::int64_t KeyedUnarchiver::decodeInt64ForKey(std::string_view key) const {
    // Stored integers are read directly because a double holds only 53 bits exactly:
    // 9007199254740993 would come back as 9007199254740992. An unsigned number too large for the
    // type becomes 0.
    if (const Json* j = state_->valueForKey(key); j != nullptr && j->is_number_integer()) {
        return integerOf(*j).value_or(0);
    }
    const auto r = state_->scalarAsReal(key);
    // 2^63 is exactly representable; anything at or above it is out of range.
    constexpr double kLimit = 9223372036854775808.0;
    // Converting an out-of-range double to an integer is undefined behaviour, so the range is
    // tested first. The lower bound itself is allowed, since -2^63 fits. The cast drops the
    // fraction: 2.9 gives 2 and -2.9 gives -2.
    if (!r || !std::isfinite(*r) || *r >= kLimit || *r < -kLimit) return 0;
    return static_cast<std::int64_t>(*r);
}

double KeyedUnarchiver::decodeDoubleForKey(std::string_view key) const {
    return state_->scalarAsReal(key).value_or(0.0);
}

}  // namespace platform
