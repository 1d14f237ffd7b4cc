/*
 * Turns archive values into a JSON document held in memory and serialises it to bytes on request.
 * The typed encode calls go through encodeObjectForKey(), which converts the value with
 * State::toJson() and stores it in the key space that State::current points at. An archived object
 * is converted by pointing current at its own keys and running its encodeWithCoder(), which comes
 * back in through the same encode calls. encodedData() wraps the top-level keys with the format's
 * name and version.
 */
#include "Platform/Foundation/KeyedArchiver.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <span>
#include <stdexcept>
#include <string>

#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/KeyedArchiveFormat.h"

namespace platform {

using Json = nlohmann::json;
namespace fmt_ = keyed_archive;

// Both pointers are raw, and current starts out pointing into this same struct, so a State must
// keep its address; the archiver's unique_ptr holds it in place.
struct KeyedArchiver::State {
    // Handed to the objects' encoders.
    KeyedArchiver* owner = nullptr;
    Json top = Json::object();
    // The key space encode calls write into: the top, or the keys of the
    // object whose encodeWithCoder() is running.
    Json* current = &top;
    int depth = 0;

    Json toJson(const ArchiveValue& value);
};

Json KeyedArchiver::State::toJson(const ArchiveValue& value) {
    // Checked before the kind of value is looked at, so scalars count too: the root is at depth 0,
    // and a value inside kMaxArchiveDepth lists or objects is refused.
    if (depth >= fmt_::kMaxArchiveDepth) {
        throw std::invalid_argument("Objects nested too deeply for a keyed archive.");
    }
    return std::visit(
        [this](const auto& v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::int64_t> ||
                          std::is_same_v<T, bool>) {
                return Json(v);
            } else if constexpr (std::is_same_v<T, double>) {
                // JSON has no number for NaN or infinity, so these are stored as texts under the
                // tag; realOf() in the unarchiver turns them back.
                if (std::isnan(v)) return Json{{fmt_::kRealTag, "nan"}};
                if (std::isinf(v)) return Json{{fmt_::kRealTag, v > 0 ? "inf" : "-inf"}};
                return Json{{fmt_::kRealTag, v}};
            } else if constexpr (std::is_same_v<T, ArchiveDate>) {
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(v.time_since_epoch());
                return Json{{fmt_::kDateTag, static_cast<std::int64_t>(ns.count())}};
            } else if constexpr (std::is_same_v<T, Data>) {
                return Json{{fmt_::kDataTag, Base64::encode(std::span<const std::uint8_t>(v))}};
            } else if constexpr (std::is_same_v<T, ArchiveList>) {
                ++depth;
                Json list = Json::array();
                for (const auto& element : v) list.push_back(toJson(element));
                --depth;
                return list;
            } else {
                static_assert(std::is_same_v<T, std::shared_ptr<ArchivedObject>>);
                if (!v) throw std::invalid_argument("A null object cannot be archived.");
                Json object{{fmt_::kClassTag, v->archiveClassName()}, {fmt_::kKeysTag, Json::object()}};
                // The object's encoder writes through the owner, so its keys must be the current
                // space while it runs, and the outer space must be back before
                // encodeObjectForKey() stores the finished object.
                Json* const saved = current;
                current = &object[fmt_::kKeysTag];
                ++depth;
                // Restore the key space even when the object's encoder throws,
                // so that the archiver stays usable for the caller.
                struct Restore {
                    State& s;
                    Json* saved;
                    ~Restore() {
                        s.current = saved;
                        --s.depth;
                    }
                } restore{*this, saved};
                v->encodeWithCoder(*owner);
                return object;
            }
        },
        value.value);
}

KeyedArchiver::KeyedArchiver() : state_(std::make_unique<State>()) {
    state_->owner = this;
}

KeyedArchiver::~KeyedArchiver() = default;

Data KeyedArchiver::archivedDataWithRootObject(const ArchiveValue& root) {
    KeyedArchiver archiver;
    archiver.encodeObjectForKey(root, fmt_::kRootKey);
    return archiver.encodedData();
}

void KeyedArchiver::encodeObjectForKey(const std::optional<ArchiveValue>& object, std::string_view key) {
    // The value is converted in full before the key is touched, so nothing is stored under it if
    // toJson() throws. An earlier value under the same key is replaced.
    Json value = object ? state_->toJson(*object) : Json(nullptr);
    (*state_->current)[std::string(key)] = std::move(value);
}

void KeyedArchiver::encodeBoolForKey(bool flag, std::string_view key) {
    encodeObjectForKey(ArchiveValue(flag), key);
}

void KeyedArchiver::encodeInt32ForKey(std::int32_t number, std::string_view key) {
    encodeObjectForKey(ArchiveValue(static_cast<std::int64_t>(number)), key);
}

void KeyedArchiver::encodeInt64ForKey(std::int64_t number, std::string_view key) {
    encodeObjectForKey(ArchiveValue(number), key);
}

void KeyedArchiver::encodeDoubleForKey(double number, std::string_view key) {
    encodeObjectForKey(ArchiveValue(number), key);
}

Data KeyedArchiver::encodedData() const {
    const Json document{{fmt_::kArchiverKey, fmt_::kArchiverName},
                        {fmt_::kVersionKey, fmt_::kVersion},
                        {fmt_::kTopKey, state_->top}};
    std::string text;
    try {
        // dump() is where the library checks UTF-8, so a malformed text or key passes its encode
        // call and is reported here.
        text = document.dump();
    } catch (const Json::exception&) {
        throw std::invalid_argument("A text in the archive is not valid UTF-8.");
    }
    return dataFromString(text);
}

}  // namespace platform
