/*
 * Runs the cookie splitter over a table of texts and compares the whole returned list with the
 * expected one, so order, blanks and repeats count as much as the cookies themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Jobs/Checkout/CookieParser.h"

namespace lumora::test {
namespace {

struct CookieSplitCase {
    const char* name;
    std::string text;
    // For "a=1,x,y" the raw pieces are a=1, x and y. x joins a=1 into "a=1x"; y joins the raw x,
    // not that result, and gives "xy".
    std::vector<std::string> cookies;
};

// The service joins its cookies with "," and dates hold one too: a piece
// without "=" is the rest of the piece before it.
const CookieSplitCase kCookieSplitCases[] = {
    {"empty text", "", {}},
    {"one cookie", "a=1", {"a=1"}},
    {"attributes stay as they are", "a=1; Path=/pay; Secure; HttpOnly", {"a=1; Path=/pay; Secure; HttpOnly"}},
    {"two cookies, blanks kept", "a=1, b=2", {"a=1", " b=2"}},
    {"a dated cookie, then another",
     "A=1; Path=/; Expires=Wed, 21 Oct 2037 07:28:00 GMT, B=2",
     {"A=1; Path=/; Expires=Wed", "A=1; Path=/; Expires=Wed 21 Oct 2037 07:28:00 GMT", " B=2"}},
    {"a first piece without = is dropped", "junk,a=1", {"a=1"}},
    {"an empty first piece is dropped", ",a=1", {"a=1"}},
    {"a trailing comma repeats the last piece", "a=1,", {"a=1", "a=1"}},
    {"each rest joins the raw piece before it", "a=1,x,y", {"a=1", "a=1x", "xy"}},
    {"only commas: empty texts, no cookie", ",,", {"", ""}},
    {"value with = inside", "t=a=b,c", {"t=a=b", "t=a=bc"}},
};

TEST(CookieParserTest, SplitsTheServicesCookieTextAsItWritesIt) {
    for (const auto& c : kCookieSplitCases) {
        // EXPECT_EQ lets the loop go on after a mismatch, so the row's name has to be in the
        // message.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CookieParser::cookiesInString(c.text), c.cookies);
    }
}

}  // namespace
}  // namespace lumora::test
