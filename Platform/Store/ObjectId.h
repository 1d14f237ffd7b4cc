#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Identifies one row across every data context of a coordinator. Keys are
// handed out when an object is inserted, so an identifier never changes,
// not even when the object is saved; only its row must have been saved
// before another context can fetch it.
struct ObjectId {
    std::uint32_t entity = 0;  // index of the entity in the model
    std::int64_t key = 0;      // primary key of the row; 0 is "no object"

    bool isNull() const { return key == 0; }
    explicit operator bool() const { return key != 0; }
    friend bool operator==(const ObjectId&, const ObjectId&) = default;
    friend auto operator<=>(const ObjectId&, const ObjectId&) = default;
    std::string description() const { return std::to_string(entity) + "/" + std::to_string(key); }
};

struct ObjectIdHash {
    std::size_t operator()(const ObjectId& id) const noexcept {
        return std::hash<std::int64_t>()(id.key) ^ (static_cast<std::size_t>(id.entity) << 48);
    }
};

}  // namespace platform
