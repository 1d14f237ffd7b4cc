// The text readers of the cloud protocol on any text: percent encoding and
// decoding, trimming, the number readers and the Java millisecond timestamps.
//
// What must hold: an encoded text holds only unreserved characters and
// escapes, and decodes back to the text when the text is plain ASCII; a
// decoded text is well-formed UTF-8 and, re-encoded, decodes to itself;
// trimming is idempotent; numbers are finite and the integer readers agree
// with the real one; a timestamp written out reads back to the same text.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "Services/Helpers/StringHelper.h"
#include "Services/Parsers/ReplyText.h"
#include "fuzz/FuzzSupport.h"

namespace lumora::fuzz {
namespace {

// Picks the texts for which an exact round trip can be demanded. A backslash opens an escape in
// non-lossy ASCII, so a text holding one may decode to something else.
bool isAsciiWithoutBackslash(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) > 0x7F || c == '\\') return false;
    }
    return true;
}

// A strict check made apart from the helpers under test: it rebuilds the code point of each
// sequence and refuses truncated, overlong, surrogate and out-of-range forms. An empty text
// passes.
bool isWellFormedUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        std::size_t more = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            // Leads C0 and C1 could only begin overlong forms of values below 0x80. Starting the
            // range at C2 shuts them out, so the test after the loop needs no two-byte case.
            more = 1, cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            more = 2, cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            more = 3, cp = lead & 0x07;
        } else {
            return false;
        }
        // i is below the size here, so the subtraction cannot wrap. With E2 82 at the end of the
        // text, 2 bytes remain and more is 2, so the sequence is cut short and refused.
        if (s.size() - i <= more) return false;
        for (std::size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (next & 0x3F);
        }
        // E0 80 80 gives 0, an overlong form; ED A0 80 gives 0xD800, a surrogate; F4 90 80 80
        // gives 0x110000, past the last code point. Their bytes all pass the tests above, so only
        // the finished value shows the error.
        if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += more + 1;
    }
    return true;
}

// Scans the encoded form byte by byte, counting escapes, then uses the count to tie its length to
// the input's before trying the way back.
void checkEncoding(std::string_view text) {
    const std::string encoded = StringHelper::stringUrlEncoded(text);
    std::size_t escapes = 0;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) continue;
        require(c == '%' && i + 2 < encoded.size(),
                "an encoded text holds only unreserved characters and escapes", encoded);
        for (const char h : {encoded[i + 1], encoded[i + 2]}) {
            require((h >= '0' && h <= '9') || (h >= 'A' && h <= 'F'), "escapes are upper-case hex", encoded);
        }
        ++escapes;
        i += 2;
    }
    // An escape turns one byte into three. "a b" becomes "a%20b": 3 bytes plus 2 for one escape
    // makes 5. A dropped or doubled byte breaks the sum even when the characters themselves are
    // allowed.
    require(encoded.size() == text.size() + 2 * escapes, "one escape per reserved byte", encoded);

    const auto decoded = StringHelper::stringFromUrlDecode(encoded);
    if (isAsciiWithoutBackslash(text)) {
        require(decoded && *decoded == text, "an ASCII text encodes and decodes back to itself", text);
    }
    // The decoder reads non-lossy ASCII only.
    for (const char c : text) {
        // One such byte anywhere must make the whole decode give nothing, not a partial text.
        if (static_cast<unsigned char>(c) > 0x7F) require(!decoded, "bytes past 7 bits do not decode", text);
    }
}

// Takes the raw input as already encoded text, so it reaches malformed and unusual escapes that
// checkEncoding, which decodes only the encoder's output, does not. Giving no text is an accepted
// answer.
void checkDecoding(std::string_view text) {
    const auto decoded = StringHelper::stringFromUrlDecode(text);
    if (!decoded) return;
    require(isWellFormedUtf8(*decoded), "a decoded text is well-formed UTF-8", *decoded);
    const std::string again = StringHelper::stringUrlEncoded(*decoded);
    const auto redecoded = StringHelper::stringFromUrlDecode(again);
    // A decoded text may hold characters past ASCII. Their UTF-8 bytes would be escaped again and
    // then refused by the decoder, so the round trip is asked of plain ASCII only.
    if (isAsciiWithoutBackslash(*decoded)) {
        require(redecoded && *redecoded == *decoded, "a decoded text re-encoded decodes to itself", *decoded);
        require(StringHelper::stringUrlEncoded(*redecoded) == again, "re-encoding is stable", again);
    }
    require(ReplyText::urlDecoded(text) == decoded, "the reply reader decodes as the helper does", text);
}

void checkTrimming(std::string_view text) {
    const std::string trimmed = StringHelper::stringByTrimmingWhiteSpaces(text);
    // An all-blank text may trim to nothing; find places an empty text at 0, so that passes.
    require(text.find(trimmed) != std::string_view::npos, "a trimmed text is part of the text", trimmed);
    require(StringHelper::stringByTrimmingWhiteSpaces(trimmed) == trimmed, "trimming is idempotent", trimmed);
}

// Takes the real-number reader as the reference and holds the 64-bit reader to it, then the int
// reader to the 64-bit one. Finiteness comes first because the comparisons below mean nothing for
// NaN or infinity.
void checkNumbers(std::string_view text) {
    const double number = ReplyText::number(text);
    require(std::isfinite(number), "a reply number is finite", text);
    require(ReplyText::number(StringHelper::stringByTrimmingWhiteSpaces(text)) == number,
            "a number reads the same trimmed", text);
    const std::int64_t integer = ReplyText::integer(text);
    // Truncation is toward zero, so -2.7 must read as -2, not -3.
    const double whole = std::trunc(number);
    // 9.0e18 lies a little under 2^63, about 9.22e18, so below it the whole part fits 64 bits and
    // converts back to the same double. From there on only the sign and a magnitude of at least
    // 9.0e18 are required, which admits both exact values and ones held at the limit.
    if (std::fabs(whole) < 9.0e18) {
        require(static_cast<double>(integer) == whole, "the integer is the number's whole part", text);
    } else {
        require((integer > 0) == (whole > 0) && std::fabs(static_cast<double>(integer)) >= 9.0e18,
                "a huge number holds to the 64-bit range on its own side", text);
    }
    const int small = ReplyText::smallInteger(text);
    if (integer >= std::numeric_limits<int>::min() && integer <= std::numeric_limits<int>::max()) {
        require(small == integer, "a small integer is the integer", text);
    } else {
        // 3000000000 must read as 2147483647 and -3000000000 as -2147483648, not wrap round.
        // integer cannot be 0 in this branch, so its sign picks the limit.
        require(small == (integer > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min()),
                "a small integer holds to the int range", text);
    }

    // Needs its own check: a value near 1e39 is finite as a double but past the largest float,
    // about 3.4e38.
    const float single = StringHelper::numberFromTrimmedString(text);
    require(std::isfinite(single), "a single-precision number is finite", text);
}

// Reads a date, writes it, reads that text and writes it once more. The first writing may round to
// a whole millisecond; after that nothing may change.
void checkTimestamp(std::string_view text) {
    const auto date = StringHelper::dateFromJavaTimestampString(text);
    require(!text.empty() || !date, "an empty timestamp is no date");
    require(ReplyText::millisecondTime(text) == date, "the reply reader reads timestamps as the helper does",
            text);
    if (!date) return;
    const std::string written = StringHelper::stringForJavaTimestampFromDate(*date);
    for (std::size_t i = 0; i < written.size(); ++i) {
        // A minus is allowed only in front of something: "-5" passes, "-" alone does not.
        require(
            (written[i] >= '0' && written[i] <= '9') || (i == 0 && written[i] == '-' && written.size() > 1),
            "a timestamp is written as a whole number", written);
    }
    const auto reread = StringHelper::dateFromJavaTimestampString(written);
    require(reread.has_value(), "a written timestamp reads back", written);
    // Rounding to the nearest millisecond moves a date by at most 500 microseconds. 1.6 ms written
    // as "2" is 400 off and passes; cut down to "1" it would be 600 off and fail.
    require(std::chrono::abs(*reread - *date) <= std::chrono::microseconds(500),
            "a written timestamp is the date", written);
    require(StringHelper::stringForJavaTimestampFromDate(*reread) == written,
            "a timestamp written again is stable", written);
}

}  // namespace
}  // namespace lumora::fuzz

// The same bytes go to all five checks. None keeps state for another, so their order matters only
// for which broken property is reported first.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumora::fuzz;
    const std::string_view text = textOf(data, size);
    checkEncoding(text);
    checkDecoding(text);
    checkTrimming(text);
    checkNumbers(text);
    checkTimestamp(text);
    return 0;
}
