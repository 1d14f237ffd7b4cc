/*
 * Converts text for the cloud protocol: percent escapes, trimming, numbers, dates, Base64, MD5,
 * UUIDs and MIME types. The functions keep no state and can be called in any order. Number and
 * timestamp reading share one path: the text is trimmed by Unicode white space, its leading
 * decimal is cut out, and that piece is converted. Base64, digests and UUIDs are delegated to the
 * platform classes, while the escaping, date layout and MIME tables are worked out here.
 */
#include "Services/Helpers/StringHelper.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <ctime>

#include "Platform/Foundation/AsciiText.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/Digest.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Foundation/Uuid.h"

namespace lumora {

namespace {

constexpr char kHexUpper[] = "0123456789ABCDEF";

// The four hex digits of a "\uXXXX" escape starting at `pos` (the backslash).
std::optional<char32_t> unicodeEscapeAt(std::string_view s, std::size_t pos) {
    // The length test comes first because a caller may pass a position at the very end of the
    // text, where s[pos] must not be read.
    if (pos + 6 > s.size() || s[pos] != '\\' || s[pos + 1] != 'u') return std::nullopt;
    char32_t value = 0;
    for (std::size_t k = pos + 2; k < pos + 6; ++k) {
        const int h = platform::hexDigitValue(s[k]);
        if (h < 0) return std::nullopt;
        // Each digit shifts the earlier ones up by four bits: "00E9" runs through 0, 0, 14 and 14
        // * 16 + 9 = 233.
        value = value * 16 + static_cast<char32_t>(h);
    }
    return value;
}

bool isUnicodeSpace(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

// Decodes the UTF-8 character starting at `pos`; `length` receives its size.
// Bytes that are not well-formed UTF-8 read as U+FFFD of length 1, which is
// never white space, so trimming stops there.
char32_t decodeAt(std::string_view s, std::size_t pos, std::size_t& length) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    length = 1;
    if (b0 < 0x80) return b0;
    // The lead byte tells the length. A continuation byte (0x80 to 0xBF) can't start a character
    // and gives 0.
    const std::size_t need = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (need == 0 || pos + need > s.size()) return 0xFFFD;
    // The mask keeps the lead byte's payload bits, and each further byte adds six. For E2 80 83
    // the value goes from 2 to 0x80 to 0x2003, an em space.
    char32_t cp = b0 & (0x7F >> need);
    for (std::size_t k = 1; k < need; ++k) {
        const auto b = static_cast<unsigned char>(s[pos + k]);
        if ((b & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (b & 0x3F);
    }
    length = need;
    return cp;
}

// The leading decimal number of `s` ("-12.5e3"), or empty when `s` does not
// start with one. A leading '+' is dropped (from_chars refuses it).
std::string_view leadingDecimal(std::string_view s) {
    std::size_t start = 0;
    if (!s.empty() && s[0] == '+') start = 1;
    std::size_t p = start;
    // A minus is accepted only without a plus before it, so "+-5" has no digits here and counts as
    // no number.
    if (p < s.size() && s[p] == '-' && start == 0) ++p;
    std::size_t digits = 0;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p, ++digits;
    if (p < s.size() && s[p] == '.') {
        ++p;
        while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p, ++digits;
    }
    // Digits on either side of the point are enough: ".5" and "5." are numbers, "." and "-" are
    // not.
    if (digits == 0) return {};
    if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
        // The exponent is tried with a second index and taken only if a digit follows, so "12em"
        // still reads as "12".
        std::size_t q = p + 1;
        if (q < s.size() && (s[q] == '+' || s[q] == '-')) ++q;
        if (q < s.size() && s[q] >= '0' && s[q] <= '9') {
            while (q < s.size() && s[q] >= '0' && s[q] <= '9') ++q;
            p = q;
        }
    }
    // For "+12.5kg" start is 1 and p is 5, which leaves "12.5".
    return s.substr(start, p - start);
}

template <typename T>
T readLeadingNumber(std::string_view text) {
    // The trimmed text needs its own variable, because number is a view into it and must not
    // outlive it.
    const std::string trimmed = StringHelper::stringByTrimmingWhiteSpaces(text);
    const std::string_view number = leadingDecimal(trimmed);
    if (number.empty()) return 0;
    T value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    // A value outside T's range is reported as an error and reads 0: "1e50" gives 0 as a float but
    // is kept as a double.
    if (result.ec != std::errc()) return 0;
    return value;
}

}  // namespace

std::string StringHelper::stringUrlEncoded(std::string_view text) {
    std::string out;
    // The worst case is three output characters for each byte.
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        // Without the unsigned cast a byte above 0x7F could be negative, and the shift below would
        // index outside the digit table.
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += kHexUpper[c >> 4];
            out += kHexUpper[c & 0x0F];
        }
    }
    return out;
}

std::optional<std::string> StringHelper::stringFromUrlDecode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        // Both digits must lie inside the text. For "%4" i + 2 equals the size, so decoding fails.
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = platform::hexDigitValue(text[i + 1]);
        const int lo = platform::hexDigitValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
    }

    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // This also rejects raw non-ASCII bytes that were not percent-encoded in the input.
        if (static_cast<unsigned char>(bytes[i]) > 0x7F) return std::nullopt;
        const auto unit = unicodeEscapeAt(bytes, i);
        if (!unit) {
            out += bytes[i];
            continue;
        }
        char32_t cp = *unit;
        // Five here and one from the loop skip the six characters of the escape.
        i += 5;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            const auto low = unicodeEscapeAt(bytes, i + 1);
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
            // Each half carries ten bits. For D83D and DE00 this is 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
            i += 6;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return std::nullopt;
        }
        platform::appendUtf8(out, cp);
    }
    return out;
}

std::string StringHelper::stringByTrimmingWhiteSpaces(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = 0;
        if (!isUnicodeSpace(decodeAt(text, begin, length))) break;
        begin += length;
    }
    std::size_t end = text.size();
    // A text of white space only has already moved begin to the end, so this loop doesn't run and
    // the result is empty.
    while (end > begin) {
        // Step back to the first byte of the last character.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4)
            --start;
        std::size_t length = 0;
        const char32_t cp = decodeAt(text, start, length);
        // The decoded character must end exactly at end. Stray continuation bytes fail this test
        // and stop the trimming, so they are kept.
        if (start + length != end || !isUnicodeSpace(cp)) break;
        end = start;
    }
    return std::string(text.substr(begin, end - begin));
}

float StringHelper::numberFromTrimmedString(std::string_view text) {
    return readLeadingNumber<float>(text);
}

std::optional<platform::WallTime> StringHelper::dateFromJavaTimestampString(
    const std::optional<std::string_view>& text) {
    if (!text || text->empty()) return std::nullopt;
    const double milliseconds = readLeadingNumber<double>(*text);
    // system_clock counts nanoseconds in 64 bits: about 9.2e12 ms either way.
    if (!std::isfinite(milliseconds) || std::fabs(milliseconds) >= 9.2e12) return std::nullopt;
    // Whole milliseconds are exact in a double; scaling the whole value by 1e6
    // would not be (it passes 2^53), so only the fraction goes through floating point.
    const double whole = std::trunc(milliseconds);
    // trunc rounds toward zero, so the fraction has the sign of the whole: -1.5 ms gives -1000000
    // - 500000 = -1500000 ns.
    const auto nanoseconds =
        static_cast<long long>(whole) * 1000000LL + std::llround((milliseconds - whole) * 1e6);
    return platform::WallTime(
        std::chrono::duration_cast<platform::WallTime::duration>(std::chrono::nanoseconds(nanoseconds)));
}

// The part below a millisecond is lost, so reading the text back with dateFromJavaTimestampString
// gives the rounded date: 1.6 ms is written as "2".
std::string StringHelper::stringForJavaTimestampFromDate(platform::WallTime date) {
    const double milliseconds = std::chrono::duration<double, std::milli>(date.time_since_epoch()).count();
    std::string text = fmt::format("{:.0f}", milliseconds);
    // "%0.0f" writes "-0" for a date a fraction of a millisecond before 1970.
    if (text == "-0") text = "0";
    return text;
}

std::string StringHelper::rfc1123StringForDate(platform::WallTime date) {
    // Fixed tables keep the names English whatever the locale. Their order matters, because
    // tm_wday counts from Sunday and tm_mon from January, both starting at 0.
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // floor rounds down before 1970 too: half a second before the epoch becomes -1, shown as
    // 23:59:59 on 31 December 1969, where a plain cast would give 0.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(date.time_since_epoch()).count();
    const auto time = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // gmtime_r fills the local tm, so concurrent calls share no buffer. It fails when the year
    // doesn't fit, and the result is then empty.
    if (::gmtime_r(&time, &tm) == nullptr) return "";
    return fmt::format("{}, {:02} {} {:04} {:02}:{:02}:{:02} GMT", kDays[tm.tm_wday], tm.tm_mday,
                       kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::string StringHelper::base64StringFromData(std::span<const std::uint8_t> bytes) {
    return platform::Base64::encode(bytes);
}

std::string StringHelper::base64StringFromData(std::string_view bytes) {
    return platform::Base64::encode(bytes);
}

std::string StringHelper::MD5String(std::string_view text) {
    // The digest was taken over a C string, so it ends at the first zero byte.
    if (const auto zero = text.find('\0'); zero != std::string_view::npos) text = text.substr(0, zero);
    const auto digest = platform::Digest::md5(text);
    if (!digest) return "";
    std::string hex;
    hex.reserve(digest->size() * 2);
    // Each byte gives two digits, leading zero included, so 10 is written "0A" and the length
    // stays fixed.
    for (const auto byte : *digest) {
        hex += kHexUpper[byte >> 4];
        hex += kHexUpper[byte & 0x0F];
    }
    return hex;
}

std::string StringHelper::GetUUID() {
    return platform::Uuid::randomString();
}

std::string StringHelper::mimeTypeForExtension(std::string_view extension) {
    struct Entry {
        std::string_view extension;
        std::string_view mimeType;
    };
    // The kinds of file the system prints or receives, and their common relatives.
    static constexpr Entry kTypes[] = {
        {"pdf", "application/pdf"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"jpe", "image/jpeg"},
        {"jfif", "image/jpeg"},
        {"png", "image/png"},
        {"gif", "image/gif"},
        {"bmp", "image/bmp"},
        {"tif", "image/tiff"},
        {"tiff", "image/tiff"},
        {"heic", "image/heic"},
        {"txt", "text/plain"},
        {"text", "text/plain"},
        {"csv", "text/csv"},
        {"rtf", "text/rtf"},
        {"htm", "text/html"},
        {"html", "text/html"},
        {"xml", "text/xml"},
        {"mht", "message/rfc822"},
        {"mhtml", "message/rfc822"},
        {"eml", "message/rfc822"},
        {"doc", "application/msword"},
        {"dot", "application/msword"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xls", "application/vnd.ms-excel"},
        {"xlt", "application/vnd.ms-excel"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"ppt", "application/vnd.ms-powerpoint"},
        {"pps", "application/vnd.ms-powerpoint"},
        {"pot", "application/vnd.ms-powerpoint"},
        {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {"zip", "application/zip"},
        {"json", "application/json"},
    };
    // Only one leading dot is dropped.
    if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
    std::string lower(extension);
    for (auto& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    // Only the argument was lowered, so table entries must be lower-case and without a dot to be
    // found. An empty extension matches none and gets the default.
    for (const auto& entry : kTypes) {
        if (entry.extension == lower) return std::string(entry.mimeType);
    }
    return "application/octet-stream";
}

std::string StringHelper::mimeTypeForFileName(std::string_view fileName) {
    const auto slash = fileName.find_last_of('/');
    // The directories must go before the dot is looked for, or "docs.v2/readme" would yield the
    // extension "v2/readme".
    if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
    const auto dot = fileName.find_last_of('.');
    // A name that is all extension (".profile") has none.
    if (dot == std::string_view::npos || dot == 0) return mimeTypeForExtension("");
    // The last dot counts, so "archive.tar.zip" is looked up as "zip". A name ending in a dot
    // passes an empty extension.
    return mimeTypeForExtension(fileName.substr(dot + 1));
}

}  // namespace lumora
