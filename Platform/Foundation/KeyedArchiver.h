#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "Platform/Foundation/ArchiveValue.h"
#include "Platform/Foundation/Data.h"

namespace platform {

// Writes objects into a keyed archive (byte form: KeyedArchiveFormat.h).
// Each encode call writes one value under a text key of the object being
// encoded: at the top level the archive's own keys, inside an
// encodeWithCoder() the keys of that object.
//
// Encoding throws std::invalid_argument for what no archive can hold: a text
// that is not valid UTF-8, or objects nested deeper than the format allows
// (which is also what a cycle of objects ends in).
class KeyedArchiver {
public:
    KeyedArchiver();
    ~KeyedArchiver();
    KeyedArchiver(const KeyedArchiver&) = delete;
    KeyedArchiver& operator=(const KeyedArchiver&) = delete;

    // The archive of one root object.
    static Data archivedDataWithRootObject(const ArchiveValue& root);

    // Nothing is written as the key holding nothing (the key is present).
    void encodeObjectForKey(const std::optional<ArchiveValue>& object, std::string_view key);
    void encodeBoolForKey(bool flag, std::string_view key);
    void encodeInt32ForKey(std::int32_t number, std::string_view key);
    void encodeInt64ForKey(std::int64_t number, std::string_view key);
    void encodeDoubleForKey(double number, std::string_view key);

    // The archive of everything encoded at the top level so far.
    Data encodedData() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
