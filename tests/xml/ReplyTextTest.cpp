/*
 * Checks how reply text becomes numbers, flags, decoded strings and times, with accepted and
 * refused spellings next to each other. An unreadable number becomes 0, while undecodable text or
 * an absent time gives no value at all.
 */
#include <gtest/gtest.h>

#include "Services/Parsers/ReplyText.h"

namespace lumora::test {
namespace {

TEST(ReplyText, ReadsTheLeadingDecimalNumberInDoublePrecision) {
    struct Case {
        const char* text;
        double value;
    };
    // Reading stops at the first character that does not fit, so "12.5kg" gives 12.5. Text without
    // a leading number gives 0, and so does "1e999", which is too large for a double, rather than
    // infinity.
    for (const Case& c :
         {Case{"14", 14}, Case{" \n 14 \t", 14}, Case{"2.9", 2.9}, Case{"-0.5", -0.5}, Case{"+3", 3},
          Case{".25", 0.25}, Case{"12.5kg", 12.5}, Case{"1e3", 1000}, Case{"48.8566142", 48.8566142},
          Case{"1700000000123", 1700000000123.0}, Case{"abc", 0}, Case{"", 0}, Case{"-", 0}, Case{".", 0},
          Case{"inf", 0}, Case{"nan", 0}, Case{"1e999", 0}, Case{"--1", 0}}) {
        EXPECT_EQ(ReplyText::number(c.text), c.value) << c.text;
    }
}

TEST(ReplyText, IntegersAreTheIntegerPartHeldToTheirRange) {
    EXPECT_EQ(ReplyText::integer("2.9"), 2);
    EXPECT_EQ(ReplyText::integer("-2.9"), -2);
    // Held a little below the 64-bit maximum of 9223372036854775807; the narrower type below stops
    // exactly at its own limits.
    EXPECT_EQ(ReplyText::integer("1e30"), 9200000000000000000LL);
    EXPECT_EQ(ReplyText::smallInteger("99999999999"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int.
    EXPECT_EQ(ReplyText::smallInteger("-99999999999"), -2147483647 - 1);
    EXPECT_EQ(ReplyText::integerAttribute(std::nullopt), 0);
    EXPECT_EQ(ReplyText::numberAttribute(std::optional<std::string_view>("7.5")), 7.5);
}

TEST(ReplyText, DecodesAttributesAndTimes) {
    EXPECT_EQ(ReplyText::urlDecoded("a%20b%2Fc"), "a b/c");
    EXPECT_EQ(ReplyText::urlDecodedAttribute(std::nullopt), std::nullopt);
    EXPECT_EQ(ReplyText::urlDecoded("%C3%A9"), std::nullopt);  // not 7-bit
    EXPECT_EQ(ReplyText::millisecondTime(std::optional<std::string_view>("1500")),
              platform::WallTime(std::chrono::milliseconds(1500)));
    EXPECT_EQ(ReplyText::millisecondTime(std::optional<std::string_view>("")), std::nullopt);
    EXPECT_EQ(ReplyText::millisecondTime(std::nullopt), std::nullopt);
    EXPECT_TRUE(ReplyText::isYes("yes"));
    EXPECT_FALSE(ReplyText::isYes("Yes"));
    EXPECT_FALSE(ReplyText::isYes(" yes"));
}

}  // namespace
}  // namespace lumora::test
