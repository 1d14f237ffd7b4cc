/*
 * Checks the formatter that takes printf's conversions plus %@, which prints an argument of
 * whatever kind. One table holds well-formed strings with their exact output, a second one holds
 * broken strings, and both run through formatStringWithArguments. The last test calls the variadic
 * formatString with mixed C++ types.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Platform/Foundation/FormatString.h"

namespace platform {
namespace {

struct FormatCase {
    const char* format;
    // Arguments carry their own type, so a conversion can meet another kind: %d with 2.9 cuts to
    // 2, %.f with 3 prints 3, and %d with 1e300, beyond any integer, gives 0.
    std::vector<FormatArg> args;
    // A null pointer means that the exact text is left open and only the length of the output is
    // checked.
    const char* expected;
};

// The format strings the system's texts use, and printf's rules around them.
const FormatCase kFormatCases[] = {
    {"%@ m", {"120"}, "120 m"},
    {"%@+ km", {999}, "999+ km"},
    {"%@ and %@", {"a", "b"}, "a and b"},
    {"%@", {2.5}, "2.5"},
    {"%@", {3.0}, "3"},
    {"%@", {std::int64_t{-7}}, "-7"},
    {"%d", {42}, "42"},
    {"%i", {-42}, "-42"},
    {"%ld files", {std::int64_t{1} << 40}, "1099511627776 files"},
    {"%lu", {18446744073709551615ull}, "18446744073709551615"},
    {"%u", {-1}, "4294967295"},
    {"%lu", {-1}, "18446744073709551615"},
    {"%hhu", {-1}, "255"},
    {"%02d:%02d", {5, 7}, "05:07"},
    {"%02d", {123}, "123"},
    {"%02d", {-5}, "-5"},
    {"%03d", {-5}, "-05"},
    {"%5d|%-5d|", {42, 42}, "   42|42   |"},
    {"%+d % d", {3, 3}, "+3  3"},
    {"%.3d", {7}, "007"},
    {"%.0d", {0}, ""},
    {"%x %X %#x %o %#o", {255, 255, 255, 8, 8}, "ff FF 0xff 10 010"},
    {"%#.0o|%#.0x|%#o|%#3.0o", {0, 0, 0, 0}, "0||0|  0"},
    {"%.f bytes", {512.0}, "512 bytes"},
    {"%.f bytes", {0.5}, "0 bytes"},
    {"%.f bytes", {1.5}, "2 bytes"},
    {"%1.1f KB", {1.25}, "1.2 KB"},
    {"%1.1f MB", {1023.96}, "1024.0 MB"},
    {"%0.0f", {1000.6}, "1001"},
    {"%f", {1.5}, "1.500000"},
    {"%8.2f|%-8.2f|%08.2f", {3.14159, 3.14159, -3.14159}, "    3.14|3.14    |-0003.14"},
    {"%+.1f", {2.0}, "+2.0"},
    {"%e", {12345.678}, "1.234568e+04"},
    {"%g", {0.0001}, "0.0001"},
    {"%.f", {3}, "3"},
    {"%d", {2.9}, "2"},
    {"%d", {-2.9}, "-2"},
    {"%d", {1e300}, "0"},
    {"%f", {std::numeric_limits<double>::infinity()}, "inf"},
    {"100%%", {}, "100%"},
    {"%s", {"text"}, "text"},
    {"%5s|%-5s|", {"ab", "ab"}, "   ab|ab   |"},
    {"%.2@", {"héllo"}, "hé"},
    {"%c%c", {72, 0xE9}, "Hé"},
    {"%2$@ %1$@", {"world", "hello"}, "hello world"},
    {"%1$d-%1$d", {4}, "4-4"},
    {"%*d|%-*d|", {4, 7, 3, 7}, "   7|7  |"},
    {"%.*f", {2, 1.0}, "1.00"},
    {"no placeholders", {1, 2}, "no placeholders"},
};

TEST(FormatStringTest, FormatsLikeThePlatform) {
    for (const auto& c : kFormatCases) {
        // Some rows pin down finer rules. Ties round to even, so %.f turns 0.5 into 0 and 1.5 into
        // 2. The length sets the width of unsigned values: -1 is 255 with %hhu and 4294967295 with
        // %u. A star takes its number from the arguments, so %*d with 4 and 7 prints 7 in four
        // columns. Precision on %@ counts characters, not bytes: %.2@ keeps the two-byte é whole.
        EXPECT_EQ(formatStringWithArguments(c.format, c.args), c.expected) << c.format;
    }
}

// Wrong format strings must not crash nor read past the arguments.
const FormatCase kBrokenCases[] = {
    {"%@ and %@", {"a"}, "a and "},
    {"%d", {}, ""},
    {"%d items", {"many"}, "many items"},
    {"%.1f", {"x"}, "x"},
    {"50%", {}, "50%"},
    {"%n", {1}, "%n"},
    {"%k%@", {"v"}, "%kv"},
    {"%5$@", {"a"}, ""},
    {"%99999999999d", {1}, nullptr},
    {"%l", {1}, "%l"},
};

TEST(FormatStringTest, ABrokenFormatNeverCrashes) {
    for (const auto& c : kBrokenCases) {
        // An argument that is absent prints as nothing, a text given to a number conversion prints
        // as it is, and an unknown conversion such as %k stays in the output without using up an
        // argument.
        const auto out = formatStringWithArguments(c.format, c.args);
        // The row without an expected text asks for a width of 99999999999; the bound shows that
        // the padding is capped.
        if (c.expected != nullptr)
            EXPECT_EQ(out, c.expected) << c.format;
        else
            EXPECT_LE(out.size(), 5000u) << c.format;
    }
}

TEST(FormatStringTest, TheVariadicFormTakesEveryArgumentKind) {
    const std::string name = "Office";
    const std::string_view view = "B";
    // The float 0.25 is an exact tie at one decimal and rounds to the even digit, giving 0.2.
    EXPECT_EQ(
        formatString("%@ %@ %@ %d %lu %.1f %.1f", name, view, "C", short{-1}, std::size_t{2}, 0.25f, 1.0),
        "Office B C -1 2 0.2 1.0");
    // The typed null pointer selects the C string form, which must print (null) instead of reading
    // through it.
    const char* null = nullptr;
    EXPECT_EQ(formatString("%@", null), "(null)");
}

}  // namespace
}  // namespace platform
