/*
 * Checks MD5 digests against published vectors and the shape and uniqueness of random UUID
 * strings. Digests come back as raw bytes in an optional, so they are unwrapped and turned into
 * lower-case hex before they are compared.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "Platform/Foundation/Digest.h"
#include "Platform/Foundation/Uuid.h"

namespace platform {
namespace {

std::string hex(const Data& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        // The high four bits come first: 0xd4 gives d from 13, then 4.
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

TEST(DigestTest, Md5MatchesTheRfc1321Vectors) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    };
    for (const auto& [text, digest] : cases) {
        const auto md5 = Digest::md5(text);
        ASSERT_TRUE(md5.has_value());
        EXPECT_EQ(hex(*md5), digest) << text;
    }
}

TEST(UuidTest, IsARandomVersion4UuidInUpperCase) {
    // The fixed 4 is the version digit; 8, 9, A or B are the digits whose top two bits are 10, the
    // variant of RFC 4122.
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const auto uuid = Uuid::randomString();
        EXPECT_TRUE(std::regex_match(uuid, form)) << uuid;
        seen.insert(uuid);
    }
    // The set drops duplicates, so a size below 200 would mean that a UUID came up twice.
    EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
}  // namespace platform
