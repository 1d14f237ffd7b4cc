#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Platform/Foundation/Data.h"

namespace platform {

// Base64 with the standard alphabet and "=" padding (RFC 4648, section 4).
class Base64 {
public:
    Base64() = delete;

    static std::string encode(std::span<const std::uint8_t> bytes);
    static std::string encode(std::string_view bytes);

    // Nothing for text that is not canonical padded Base64 (wrong length,
    // characters outside the alphabet, padding in the middle). White space is
    // not skipped: callers that read wrapped Base64 unwrap it first.
    static std::optional<Data> decode(std::string_view text);
};

}  // namespace platform
