#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "Platform/Foundation/Data.h"

namespace platform {

class KeyedArchiver;
struct ArchiveValue;

using ArchiveList = std::vector<ArchiveValue>;
using ArchiveDate = std::chrono::system_clock::time_point;

// An object that can be written into a keyed archive. A class that can also
// be read back registers a factory under its archiveClassName() with the
// ArchiveClassRegistry; the factory reads the keys that encodeWithCoder()
// wrote.
class ArchivedObject {
public:
    virtual ~ArchivedObject() = default;

    // The name the archive records for the object's class.
    virtual std::string archiveClassName() const = 0;
    virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
};

// One object of a keyed archive: a text, a number, a flag, a date, bytes, a
// list of such objects, or an archived object of a registered class.
// "Nothing" is never a value: callers use std::optional<ArchiveValue>.
struct ArchiveValue {
    using Variant = std::variant<std::string, std::int64_t, double, bool, ArchiveDate, Data, ArchiveList,
                                 std::shared_ptr<ArchivedObject>>;

    Variant value;

    ArchiveValue(std::string text) : value(std::move(text)) {}
    ArchiveValue(const char* text) : value(std::string(text)) {}
    ArchiveValue(std::int64_t number) : value(number) {}
    ArchiveValue(int number) : value(static_cast<std::int64_t>(number)) {}
    ArchiveValue(double number) : value(number) {}
    ArchiveValue(bool flag) : value(flag) {}
    ArchiveValue(ArchiveDate date) : value(date) {}
    ArchiveValue(Data bytes) : value(std::move(bytes)) {}
    ArchiveValue(ArchiveList list) : value(std::move(list)) {}
    template <class T, std::enable_if_t<std::is_base_of_v<ArchivedObject, T>, int> = 0>
    ArchiveValue(std::shared_ptr<T> object) : value(std::shared_ptr<ArchivedObject>(std::move(object))) {}

    // The alternative T, or null when the value holds another one.
    template <class T>
    const T* as() const {
        return std::get_if<T>(&value);
    }
    template <class T>
    T* as() {
        return std::get_if<T>(&value);
    }

    // The archived object when it is of class T (or derived from it).
    template <class T>
    std::shared_ptr<T> objectAs() const {
        const auto* object = std::get_if<std::shared_ptr<ArchivedObject>>(&value);
        return object != nullptr ? std::dynamic_pointer_cast<T>(*object) : nullptr;
    }
};

// Nothing stays nothing; a value becomes the archive object holding it.
template <class T>
std::optional<ArchiveValue> optionalArchiveValue(const std::optional<T>& value) {
    if (!value) return std::nullopt;
    return ArchiveValue(*value);
}

}  // namespace platform
