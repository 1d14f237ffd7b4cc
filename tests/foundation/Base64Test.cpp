/*
 * Checks Base64 in both directions against a table of known pairs, then against text that must be
 * refused, and last by a round trip over all 256 byte values. Decoding gives an optional, empty
 * for malformed text, so each test checks it before using the bytes.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/Base64.h"

namespace platform {
namespace {

struct Base64Case {
    // A std::string with a length can hold a zero byte, as the three bytes of the last case need.
    std::string bytes;
    std::string encoded;
};

// RFC 4648 section 10 test vectors, plus bytes that use the last two letters
// of the alphabet and a zero byte.
const Base64Case kBase64Cases[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {"\xfb\xff", "+/8="},
    {std::string("a\0b", 3), "YQBi"},
};

TEST(Base64Test, EncodesAndDecodesTheStandardVectors) {
    for (const auto& c : kBase64Cases) {
        EXPECT_EQ(Base64::encode(c.bytes), c.encoded) << c.encoded;
        const auto decoded = Base64::decode(c.encoded);
        ASSERT_TRUE(decoded.has_value()) << c.encoded;
        EXPECT_EQ(stringFromData(*decoded), c.bytes) << c.encoded;
    }
}

TEST(Base64Test, RefusesMalformedText) {
    // In order: padding one short, padding absent, a lone letter whose 6 bits cannot fill a byte,
    // a foreign character, data after the padding, padding between letters, and a blank.
    for (const std::string bad : {"Zg=", "Zg", "Z===", "Zm9v!A==", "Zg==Zg==", "Z=g=", "Zm9 v"}) {
        EXPECT_FALSE(Base64::decode(bad).has_value()) << bad;
    }
}

TEST(Base64Test, RoundTripsEveryByteValue) {
    Data all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
    const auto decoded = Base64::decode(Base64::encode(all));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, all);
}

}  // namespace
}  // namespace platform
