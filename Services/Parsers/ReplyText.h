#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Runtime/Clock.h"

namespace lumora {

// How the reply parsers read element texts and attribute values. Numbers
// are read in double precision: a coordinate or a large identifier read
// through a float would lose digits.
class ReplyText {
public:
    ReplyText() = delete;

    // The leading decimal number of the trimmed text ("12.5kg" reads 12.5);
    // 0 when the text does not start with a number or the number is not
    // finite.
    static double number(std::string_view text);
    // The integer part of number(), held to the 64-bit range.
    static std::int64_t integer(std::string_view text);
    // The integer part, held to the int range (enumerations, small counts).
    static int smallInteger(std::string_view text);

    // An attribute read as a number: an absent attribute reads 0.
    static double numberAttribute(const std::optional<std::string_view>& attribute) {
        return attribute ? number(*attribute) : 0.0;
    }
    static std::int64_t integerAttribute(const std::optional<std::string_view>& attribute) {
        return attribute ? integer(*attribute) : 0;
    }

    // Percent escapes decoded; nothing for an absent value or one that does
    // not decode to ASCII.
    static std::optional<std::string> urlDecoded(std::string_view value);
    static std::optional<std::string> urlDecodedAttribute(const std::optional<std::string_view>& value) {
        return value ? urlDecoded(*value) : std::nullopt;
    }

    // Milliseconds since 1970 as a date; nothing for an absent or empty value.
    static std::optional<platform::WallTime> millisecondTime(const std::optional<std::string_view>& value);

    // The protocol's yes/no texts: exactly "yes" is yes, anything else no.
    static bool isYes(std::string_view text) { return text == "yes"; }
};

}  // namespace lumora
