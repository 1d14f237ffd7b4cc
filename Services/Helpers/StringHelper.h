#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Platform/Runtime/Clock.h"

namespace lumora {

// Text conversions of the cloud protocol. Class operations only.
class StringHelper {
public:
    StringHelper() = delete;

    // Percent-encoding (UTF-8, upper-case hex) of every byte except the
    // unreserved ASCII letters, digits and "-._~": path elements, query
    // values and form values are encoded with it.
    static std::string stringUrlEncoded(std::string_view text);

    // Percent escapes replaced by their bytes, and the result read as
    // non-lossy ASCII: 7-bit characters stay, "\uXXXX" escapes (surrogate
    // pairs included) become the characters they name, in UTF-8. Nothing when
    // a decoded byte is not 7-bit, an escape is malformed ("%4", "%G1"), or a
    // "\u" escape names a lone surrogate. A backslash not starting such an
    // escape stays as it is.
    static std::optional<std::string> stringFromUrlDecode(std::string_view text);

    // The text without leading and trailing white space and line breaks
    // (ASCII and the Unicode spaces and separators).
    static std::string stringByTrimmingWhiteSpaces(std::string_view text);

    // The single-precision value of the trimmed text's leading decimal number
    // ("12.5kg" reads 12.5); 0 when the text does not start with a number or
    // the number does not fit a float.
    static float numberFromTrimmedString(std::string_view text);

    static std::string valueOrEmptyString(const std::optional<std::string>& text) {
        return text.value_or("");
    }

    // The date lying the text's decimal value of milliseconds after
    // 1970-01-01 00:00 UTC. Nothing for a missing or empty text, and for a
    // value beyond the dates the system clock can hold (about the years 1678
    // to 2262); a text that is not a number reads 0, the epoch itself.
    static std::optional<platform::WallTime> dateFromJavaTimestampString(
        const std::optional<std::string_view>& text);

    // Milliseconds since 1970-01-01 00:00 UTC, rounded to the nearest whole
    // millisecond ("%0.0f").
    static std::string stringForJavaTimestampFromDate(platform::WallTime date);

    // "Sun, 06 Nov 1994 08:49:37 GMT" (English names, GMT, whole seconds).
    static std::string rfc1123StringForDate(platform::WallTime date);

    // RFC 4648 Base64 with "=" padding; "" for no bytes.
    static std::string base64StringFromData(std::span<const std::uint8_t> bytes);
    static std::string base64StringFromData(std::string_view bytes);

    // MD5 of the text's bytes up to the first zero byte, as 32 upper-case hex
    // digits; "" when the digest cannot be made.
    static std::string MD5String(std::string_view text);

    // A new random UUID: 36 upper-case hex digits and hyphens.
    static std::string GetUUID();

    // The MIME type of a file extension ("pdf", ".JPG"), compared without
    // regard to case; "application/octet-stream" for extensions not known.
    static std::string mimeTypeForExtension(std::string_view extension);
    // The MIME type by the extension of a file name ("report.PDF").
    static std::string mimeTypeForFileName(std::string_view fileName);
};

}  // namespace lumora
