/*
 * Checks the text helpers of StringHelper with tables of input and expected output, from URL
 * escapes, trimming and number parsing to dates, digests and MIME types. The helpers are called as
 * static functions and the tests share no state, so their order does not matter. Where two helpers
 * are inverses, the output of one is fed back through the other to show that the value survives.
 * Times enter through at(), which turns nanoseconds since 1970 into the platform's wall clock
 * type.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>

#include "Services/Helpers/StringHelper.h"

namespace lumora {
namespace {

using namespace std::chrono;
using S = StringHelper;

// The cast lets the tests write nanoseconds whatever tick WallTime has; a coarser tick would cut
// the rest off toward zero.
platform::WallTime at(std::int64_t nanosecondsSinceEpoch) {
    return platform::WallTime(
        duration_cast<platform::WallTime::duration>(nanoseconds(nanosecondsSinceEpoch)));
}

// Escaping works on bytes, so é, two bytes in UTF-8, becomes two escapes. Letters, digits and the
// four marks - . _ ~ pass unchanged.
TEST(StringHelperTest, UrlEncodingEscapesReservedCharactersAndUtf8) {
    const std::pair<std::string, std::string> cases[] = {
        {"a b", "a%20b"},
        {"a/b", "a%2Fb"},
        {"a,b", "a%2Cb"},
        {"!*'\"();:@&=+$,/?%#[]", "%21%2A%27%22%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
        {"<>{}|\\^`", "%3C%3E%7B%7D%7C%5C%5E%60"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"é", "%C3%A9"},
        {"\n", "%0A"},
        {"", ""},
        {"user@example.com", "user%40example.com"},
    };
    for (const auto& [text, encoded] : cases) EXPECT_EQ(S::stringUrlEncoded(text), encoded) << text;
}

TEST(StringHelperTest, UrlDecodingReadsNonLossyAscii) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"%41%42", "AB"},
        {"%C3%A9", std::nullopt},
        {"caf\xC3\xA9", std::nullopt},
        {"a+b%20c", "a+b c"},
        {"%2f%2F", "//"},
        {"\\u00e9t\\u00E9", "\xC3\xA9t\xC3\xA9"},
        {"%5Cu00e9", "\xC3\xA9"},
        {"\\ud83d\\ude00", "\xF0\x9F\x98\x80"},
        {"\\ud83d", std::nullopt},
        {"\\ude00", std::nullopt},
        {"\\u12", "\\u12"},
        {"C:\\path", "C:\\path"},
        {"%", std::nullopt},
        {"%4", std::nullopt},
        {"%G1", std::nullopt},
        {"", ""},
        {"http%3A%2F%2Fexample.com%2Ficon.png", "http://example.com/icon.png"},
    };
    for (const auto& [text, decoded] : cases) EXPECT_EQ(S::stringFromUrlDecode(text), decoded) << text;
    // Encoding then decoding gives back any 7-bit text.
    const std::string ascii = "Hello, World! /?#[]@ 100% ~";
    EXPECT_EQ(S::stringFromUrlDecode(S::stringUrlEncoded(ascii)), ascii);
}

TEST(StringHelperTest, TrimmingRemovesWhiteSpaceAndLineBreaksOnly) {
    // Blanks are matched as whole characters, including the multi-byte U+00A0, U+3000, U+2028 and
    // U+0085. A stray 0xFF byte is kept, and blanks inside the text stay.
    const std::pair<std::string, std::string> cases[] = {
        {"  abc \n", "abc"},
        {"\t\r\n a b \v\f", "a b"},
        {"\xC2\xA0x\xE3\x80\x80", "x"},
        {"\xE2\x80\xA8 y \xC2\x85", "y"},
        {"   ", ""},
        {"", ""},
        {"\xC3\xA9", "\xC3\xA9"},
        {" \xFF ", "\xFF"},
    };
    for (const auto& [text, trimmed] : cases)
        EXPECT_EQ(S::stringByTrimmingWhiteSpaces(text), trimmed) << text;
}

TEST(StringHelperTest, NumbersAreReadFromTheStartOfTheTrimmedText) {
    // The longest numeric start counts, so "1e" reads as 1 and "0x10" as 0. Words such as "inf"
    // give 0, as does 1e39, which is above the largest float of about 3.4e38. 16777217 is 2^24 +
    // 1, which a float cannot hold, and rounds to 16777216.
    const std::pair<std::string, float> cases[] = {
        {"42", 42.0f},
        {"  3.5 \n", 3.5f},
        {"-7", -7.0f},
        {"+2", 2.0f},
        {"12.5kg", 12.5f},
        {"1e3", 1000.0f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"1e", 1.0f},
        {"abc", 0.0f},
        {"", 0.0f},
        {"-", 0.0f},
        {".", 0.0f},
        {"inf", 0.0f},
        {"nan", 0.0f},
        {"0x10", 0.0f},
        {"1e39", 0.0f},
        {"0.1", 0.1f},
        {"16777217", 16777216.0f},
    };
    for (const auto& [text, number] : cases) EXPECT_EQ(S::numberFromTrimmedString(text), number) << text;
}

TEST(StringHelperTest, ValueOrEmptyString) {
    EXPECT_EQ(S::valueOrEmptyString(std::nullopt), "");
    EXPECT_EQ(S::valueOrEmptyString(std::string("x")), "x");
}

TEST(StringHelperTest, JavaTimestampsReadMillisecondsSince1970) {
    // Text without a number reads as 0 and so gives the start of 1970, whereas empty or missing
    // text gives no date. The longest row is about 10^23 nanoseconds, far over the 9.2 * 10^18 a
    // signed 64-bit count holds, and gives no date either.
    const std::pair<std::optional<std::string_view>, std::optional<std::int64_t>> cases[] = {
        {"0", 0},
        {"1001", 1'001'000'000},
        {"1400000000000", 1'400'000'000'000'000'000},
        {" 1500 ", 1'500'000'000},
        {"-1000", -1'000'000'000},
        {"2.5", 2'500'000},
        {"abc", 0},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
        {"99999999999999999", std::nullopt},
    };
    for (const auto& [text, nanos] : cases) {
        const auto date = S::dateFromJavaTimestampString(text);
        if (!nanos) {
            EXPECT_FALSE(date.has_value()) << text.value_or("(missing)");
        } else {
            ASSERT_TRUE(date.has_value()) << *text;
            EXPECT_EQ(date->time_since_epoch(),
                      duration_cast<platform::WallTime::duration>(nanoseconds(*nanos)))
                << *text;
        }
    }
}

TEST(StringHelperTest, JavaTimestampTextIsRoundedToTheNearestMillisecond) {
    // 1'000'600'000 ns are 1000.6 ms and become "1001". -400'000 ns are -0.4 ms and have to come
    // out as "0", without a minus sign.
    const std::pair<std::int64_t, std::string> cases[] = {
        {1'000'600'000, "1001"},  // 1970-01-01 00:00:01.0006
        {1'000'400'000, "1000"},
        {0, "0"},
        {-400'000, "0"},
        {-1'000'000'000, "-1000"},
        {1'400'000'000'123'000'000, "1400000000123"},
    };
    for (const auto& [nanos, text] : cases)
        EXPECT_EQ(S::stringForJavaTimestampFromDate(at(nanos)), text) << nanos;
    // Thirteen digits need more than a float's 24 significant bits, so the final 123 would be lost
    // if the text were read as one.
    const auto date = S::dateFromJavaTimestampString("1400000000123");
    ASSERT_TRUE(date.has_value());
    EXPECT_EQ(S::stringForJavaTimestampFromDate(*date), "1400000000123");
}

TEST(StringHelperTest, Rfc1123DatesAreInGmtWithEnglishNames) {
    const std::pair<std::int64_t, std::string> cases[] = {
        {784111777, "Sun, 06 Nov 1994 08:49:37 GMT"}, {0, "Thu, 01 Jan 1970 00:00:00 GMT"},
        {951782400, "Tue, 29 Feb 2000 00:00:00 GMT"}, {1704067199, "Sun, 31 Dec 2023 23:59:59 GMT"},
        {-1, "Wed, 31 Dec 1969 23:59:59 GMT"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(S::rfc1123StringForDate(at(seconds * 1'000'000'000)), text) << seconds;
    }
    // Fractions of a second are dropped, not rounded.
    EXPECT_EQ(S::rfc1123StringForDate(at(999'999'999)), "Thu, 01 Jan 1970 00:00:00 GMT");
    // One nanosecond before 1970 belongs to the second before it; cutting toward zero would give
    // midnight instead.
    EXPECT_EQ(S::rfc1123StringForDate(at(-1)), "Wed, 31 Dec 1969 23:59:59 GMT");
}

TEST(StringHelperTest, Base64PadsToWholeGroups) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"M", "TQ=="},
        {"Ma", "TWE="},
        {"Man", "TWFu"},
        {"user@example.com:1234", "dXNlckBleGFtcGxlLmNvbToxMjM0"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(S::base64StringFromData(bytes), text) << bytes;
    // 0xFF 0xFE splits into 63, 63 and 56, that is "/", "/" and "4", which shows the standard
    // alphabet and not the URL one.
    const std::uint8_t raw[] = {0xFF, 0xFE};
    EXPECT_EQ(S::base64StringFromData(std::span<const std::uint8_t>(raw)), "//4=");
}

TEST(StringHelperTest, Md5IsThirtyTwoUpperCaseHexDigits) {
    // The digest stops at the first zero byte: the seven bytes of "abc\0def" hash like "abc". The
    // explicit length keeps the literal from being cut while the row is built.
    const std::pair<std::string, std::string> cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"The quick brown fox jumps over the lazy dog", "9E107D9D372BB6826BD81D3542A419D6"},
        {std::string("abc\0def", 7), "900150983CD24FB0D6963F7D28E17F72"},
        {"\xC3\xA9", "66DDCD97CFDEABB2F6FB8A999B4BC76F"},
    };
    const std::regex form("[0-9A-F]{32}");
    for (const auto& [text, digest] : cases) {
        const auto md5 = S::MD5String(text);
        EXPECT_TRUE(std::regex_match(md5, form)) << md5;
        EXPECT_EQ(md5, digest) << text;
    }
}

TEST(StringHelperTest, UuidsAreNewEachTime) {
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const auto uuid = S::GetUUID();
        EXPECT_EQ(uuid.size(), 36u);
        EXPECT_TRUE(std::regex_match(uuid, form)) << uuid;
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(StringHelperTest, MimeTypesByExtension) {
    const std::pair<std::string, std::string> byExtension[] = {
        {"pdf", "application/pdf"},
        {".PDF", "application/pdf"},
        {"jpg", "image/jpeg"},
        {"JPEG", "image/jpeg"},
        {"png", "image/png"},
        {"txt", "text/plain"},
        {"doc", "application/msword"},
        {"xls", "application/vnd.ms-excel"},
        {"ppt", "application/vnd.ms-powerpoint"},
        {"rtf", "text/rtf"},
        {"htm", "text/html"},
        {"exe", "application/octet-stream"},
        {"", "application/octet-stream"},
    };
    for (const auto& [ext, mime] : byExtension) EXPECT_EQ(S::mimeTypeForExtension(ext), mime) << ext;
    // What follows the last dot of the last path part counts, and a leading dot does not start an
    // extension, so "dir.d/file" and ".profile" get the default type.
    const std::pair<std::string, std::string> byName[] = {
        {"report.PDF", "application/pdf"},          {"a.b.png", "image/png"},
        {"dir.d/file", "application/octet-stream"}, {".profile", "application/octet-stream"},
        {"noext", "application/octet-stream"},      {"/x/photo.jpeg", "image/jpeg"},
    };
    for (const auto& [name, mime] : byName) EXPECT_EQ(S::mimeTypeForFileName(name), mime) << name;
}

}  // namespace
}  // namespace lumora
