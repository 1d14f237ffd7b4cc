#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/ArchiveClassRegistry.h"
#include "Platform/Foundation/ArchiveValue.h"
#include "Platform/Foundation/Data.h"

namespace platform {

// Reads a keyed archive written by KeyedArchiver. Archives are input from
// disk and are treated as untrusted: bytes that are not an archive of ours
// read as nothing, a value that cannot be read (an unknown class, a broken
// tag, nesting beyond the format's limit) reads as nothing, and no input
// makes a call throw.
//
// Inside an initWithCoder() factory the decode calls read the keys of the
// object being read; elsewhere they read the archive's top-level keys.
class KeyedUnarchiver {
public:
    // Nothing (valid() false) when the bytes are not an archive of ours.
    explicit KeyedUnarchiver(std::string_view bytes,
                             const ArchiveClassRegistry& registry = ArchiveClassRegistry::shared());
    ~KeyedUnarchiver();
    KeyedUnarchiver(const KeyedUnarchiver&) = delete;
    KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

    // The root object of an archive; nothing for malformed bytes, a foreign
    // document, or a root that cannot be read.
    static std::optional<ArchiveValue> unarchiveObjectWithData(
        const Data& bytes, const ArchiveClassRegistry& registry = ArchiveClassRegistry::shared());
    static std::optional<ArchiveValue> unarchiveObjectWithData(
        std::string_view bytes, const ArchiveClassRegistry& registry = ArchiveClassRegistry::shared());

    bool valid() const;

    // The key is present (also when it was written holding nothing).
    bool containsValueForKey(std::string_view key) const;

    // Nothing when the key is absent, holds nothing, or cannot be read.
    std::optional<ArchiveValue> decodeObjectForKey(std::string_view key);
    // The object under the key when it is a text / a date / an object of
    // class T; nothing otherwise.
    std::optional<std::string> decodeStringForKey(std::string_view key);
    std::optional<ArchiveDate> decodeDateForKey(std::string_view key);
    template <class T>
    std::shared_ptr<T> decodeObjectOfClassForKey(std::string_view key) {
        const auto object = decodeObjectForKey(key);
        return object ? object->objectAs<T>() : nullptr;
    }

    // Scalars convert between flags and numbers the way the platform's coder
    // does; an absent key, a value of another kind, or a number outside the
    // type's range reads as false or 0.
    bool decodeBoolForKey(std::string_view key) const;
    std::int32_t decodeInt32ForKey(std::string_view key) const;
    std::int64_t decodeInt64ForKey(std::string_view key) const;
    double decodeDoubleForKey(std::string_view key) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
