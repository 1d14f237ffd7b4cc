// The retailer's cookies: which belong to a host, what a retail job hands to
// the cloud service after the cart post, and what the purge before a retail
// print removes (the retailer's only).
#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/Net/CookieStore.h"
#include "Services/Tasks/Retail/RetailCookies.h"

namespace lumora {
namespace {

using platform::Cookie;
using platform::CookieStore;

// The value is made from the name, so "session" holds "v-session" and the expected texts can be
// written out by hand. It reads c.name because name has been moved from by then. hostOnly true
// ties the cookie to exactly that host; false lets it cover the hosts below its domain.
Cookie cookie(std::string name, std::string domain, bool hostOnly = true, std::string path = "/") {
    Cookie c;
    c.name = std::move(name);
    c.value = "v-" + c.name;
    c.domain = std::move(domain);
    c.hostOnly = hostOnly;
    c.path = std::move(path);
    return c;
}

// Looks by name alone, whatever the host, so the tests give each cookie a name of its own. The
// list is held in a local so that both iterators come from the same container.
bool stored(const std::string& name) {
    auto all = CookieStore::shared().allCookies();
    return std::any_of(all.begin(), all.end(), [&](const Cookie& c) { return c.name == name; });
}

// The store is shared by the whole process. It is emptied before each test so that counts start
// from zero, and after it so that nothing reaches other tests.
class RetailCookiesTest : public ::testing::Test {
protected:
    void SetUp() override { CookieStore::shared().deleteAllCookies(); }
    void TearDown() override { CookieStore::shared().deleteAllCookies(); }
};

TEST_F(RetailCookiesTest, CookieBelongsToHostOnlyByItsDomain) {
    struct Case {
        Cookie cookie;
        std::string host;
        bool belongs;
    };
    // Each row differs from a plain match in one respect. Case does not matter, and a cookie of a
    // host below the given one ("inside") belongs too. A parent's cookie belongs only when it is
    // not host-only.
    const Case cases[] = {
        {cookie("same", "photo.retailer.example"), "photo.retailer.example", true},
        {cookie("case", "Photo.Retailer.Example"), "photo.retailer.example", true},
        {cookie("inside", "cart.photo.retailer.example"), "photo.retailer.example", true},
        {cookie("parent", "retailer.example", false), "photo.retailer.example", true},
        // A host-only cookie of the parent is never sent to the host.
        {cookie("parentHostOnly", "retailer.example", true), "photo.retailer.example", false},
        // No domain: it matches no host at all.
        {cookie("nodomain", ""), "photo.retailer.example", false},
        {cookie("nodomainNoHost", ""), "", false},
        // Text that merely contains the host, or ends like it, is another site.
        {cookie("lookalike", "evilphoto.retailer.example"), "photo.retailer.example", false},
        {cookie("suffix", "photo.retailer.example.evil"), "photo.retailer.example", false},
        {cookie("other", "cloud.lumora-print.net"), "photo.retailer.example", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RetailCookies::cookieBelongsToHost(c.cookie, c.host), c.belongs) << c.cookie.name;
    }
}

TEST_F(RetailCookiesTest, CartPostHandsOverTheCheckoutHostsCookiesAndRemovesThem) {
    auto secure = cookie("session", "shop.retailer.example", true, "/cart");
    // Set on this one cookie only, as is the expiry, so the text below shows that Secure and
    // Expires are written when present and left out for "basket".
    secure.secure = true;
    // 2030-01-02 03:04:05 GMT.
    secure.expires = std::chrono::system_clock::from_time_t(1893553445);
    CookieStore::shared().setCookie(secure);
    CookieStore::shared().setCookie(cookie("cloud", "cloud.lumora-print.net"));
    CookieStore::shared().setCookie(cookie("nodomain", ""));
    CookieStore::shared().setCookie(cookie("basket", "shop.retailer.example", true, "/"));

    // The address's path is /checkout, yet the cookie for /cart is expected as well: the choice
    // goes by host and not by path.
    const auto session =
        RetailCookies::takeSessionCookiesForCheckoutAddress("https://shop.retailer.example/checkout?cart=C1");
    ASSERT_TRUE(session);
    // The text is compared whole. Attributes are joined by "; " and cookies by a bare comma,
    // without a space. The date has a comma of its own after the weekday, so splitting this text
    // at each comma would cut it in the wrong place.
    EXPECT_EQ(*session,
              "session=v-session; Domain=shop.retailer.example; Path=/cart; Secure; "
              "Expires=Wed, 02 Jan 2030 03:04:05 GMT,"
              "basket=v-basket; Domain=shop.retailer.example; Path=/");
    // Taking is not reading: a cookie that was handed over is gone from the store afterwards.
    EXPECT_FALSE(stored("session"));
    EXPECT_FALSE(stored("basket"));
    // Cookies of other hosts, and one without a domain, stay where they were.
    EXPECT_TRUE(stored("cloud"));
    EXPECT_TRUE(stored("nodomain"));
}

TEST_F(RetailCookiesTest, CartPostWithoutRetailerCookiesHandsOverNothing) {
    CookieStore::shared().setCookie(cookie("cloud", "cloud.lumora-print.net"));
    CookieStore::shared().setCookie(cookie("nodomain", ""));
    // With nothing to hand over the answer is no value at all, not an empty text, so a caller can
    // tell by testing the optional.
    EXPECT_FALSE(
        RetailCookies::takeSessionCookiesForCheckoutAddress("https://shop.retailer.example/checkout"));
    // Text that does not parse as an address gives the same answer as a host without cookies, and
    // the count below shows that neither call removed anything.
    EXPECT_FALSE(RetailCookies::takeSessionCookiesForCheckoutAddress("not an address"));
    EXPECT_EQ(CookieStore::shared().allCookies().size(), 2u);
}

TEST_F(RetailCookiesTest, PurgeBeforeARetailPrintRemovesOnlyTheRetailersCookies) {
    CookieStore::shared().setCookie(cookie("retailSession", "shop.retailer.example"));
    CookieStore::shared().setCookie(cookie("retailParent", "retailer.example", false));
    CookieStore::shared().setCookie(cookie("cloud", "cloud.lumora-print.net"));
    CookieStore::shared().setCookie(cookie("box", "app.box.example", false));
    CookieStore::shared().setCookie(cookie("enterprise", "print.corp.example"));
    CookieStore::shared().setCookie(cookie("nodomain", ""));

    // The answer is the number removed: the host's own cookie and the parent's, which is not
    // host-only and so would be sent to this host as well.
    EXPECT_EQ(RetailCookies::purgeCookiesOfHost("shop.retailer.example"), 2u);
    EXPECT_FALSE(stored("retailSession"));
    EXPECT_FALSE(stored("retailParent"));
    for (const char* kept : {"cloud", "box", "enterprise", "nodomain"}) EXPECT_TRUE(stored(kept)) << kept;

    // No retailer configured: nothing is purged.
    EXPECT_EQ(RetailCookies::purgeCookiesOfHost(""), 0u);
    // Six were stored and two purged, so four remain. An empty host does not match the cookie
    // whose domain is empty either.
    EXPECT_EQ(CookieStore::shared().allCookies().size(), 4u);
}

}  // namespace
}  // namespace lumora
