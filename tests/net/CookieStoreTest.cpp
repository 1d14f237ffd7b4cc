/*
 * Checks which cookies a store accepts from a reply's Set-Cookie fields, and which it hands back
 * for a later request. Most checks take the same path: Set-Cookie lines go in with the URL they
 * came from, the store is asked for the cookies of a second URL, and these are turned into a
 * Cookie header that is compared as text. Expiry is judged on the clock held by the runtime, which
 * is shared by the whole process. A test therefore sets the clock it needs before it stores
 * anything.
 */
#include <gtest/gtest.h>

#include "Platform/Net/CookieStore.h"
#include "Platform/Net/HeaderFields.h"
#include "Platform/Runtime/Runtime.h"

using platform::CookieStore;
using platform::HeaderFields;
using platform::Url;

namespace {

struct CookieCase {
    const char* name;
    // The URL the reply came from: its host is what a Domain attribute is checked against, and its
    // scheme decides whether a Secure cookie may be stored.
    const char* setUrl;
    const char* setCookie;
    const char* askUrl;
    const char* expectedHeader;  // "" when no cookie goes out
};

class CookieStoreTest : public ::testing::TestWithParam<CookieCase> {
protected:
    // A case starts on real time and with an emptied store, because a cookie left from before
    // would show up in the header that is compared.
    void SetUp() override {
        platform::Runtime::setClock(std::make_shared<platform::SystemClock>());
        store.deleteAllCookies();
    }
    CookieStore store;
};

TEST_P(CookieStoreTest, SendsWhatTheRulesAllow) {
    const auto& c = GetParam();
    HeaderFields reply;
    reply.add("Set-Cookie", c.setCookie);
    store.setCookiesFromResponseHeaders(reply, *Url::parse(c.setUrl));
    auto fields = CookieStore::requestHeaderFieldsWithCookies(store.cookiesForUrl(*Url::parse(c.askUrl)));
    // With no cookie to send there is no Cookie field at all, so the missing value is turned into
    // an empty string to match the table.
    EXPECT_EQ(fields.value("Cookie").value_or(""), c.expectedHeader) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CookieStoreTest,
    ::testing::Values(
        CookieCase{"same host", "http://a.example.com/x", "s=1", "http://a.example.com/y", "s=1"},
        CookieCase{"host-only cookie stays on its host", "http://a.example.com/", "s=1",
                   "http://b.example.com/", ""},
        CookieCase{"host-only cookie not sent to subdomain", "http://example.com/", "s=1",
                   "http://a.example.com/", ""},
        CookieCase{"domain cookie reaches subdomain", "http://a.example.com/", "s=1; Domain=.example.com",
                   "http://b.example.com/", "s=1"},
        CookieCase{"domain not covering host is refused", "http://a.example.com/", "s=1; Domain=other.com",
                   "http://other.com/", ""},
        CookieCase{"single-label domain is refused", "http://a.example/", "s=1; Domain=example",
                   "http://b.example/", ""},
        CookieCase{"path limits", "http://h.com/", "s=1; Path=/docs", "http://h.com/other", ""},
        CookieCase{"path prefix matches", "http://h.com/", "s=1; Path=/docs", "http://h.com/docs/a", "s=1"},
        CookieCase{"secure cookie not over http", "https://h.com/", "s=1; Secure", "http://h.com/", ""},
        CookieCase{"secure cookie over https", "https://h.com/", "s=1; Secure", "https://h.com/", "s=1"},
        CookieCase{"secure cookie from http is refused", "http://h.com/", "s=1; Secure", "https://h.com/",
                   ""},
        CookieCase{"expired cookie not stored", "http://h.com/", "s=1; Expires=Thu, 01 Jan 1970 00:00:01 GMT",
                   "http://h.com/", ""},
        CookieCase{"max-age zero not stored", "http://h.com/", "s=1; Max-Age=0", "http://h.com/", ""},
        CookieCase{"ip host gets host cookie", "http://127.0.0.1:8080/", "s=1", "http://127.0.0.1:9090/",
                   "s=1"},
        CookieCase{"malformed value ignored", "http://h.com/", "novalue", "http://h.com/", ""},
        CookieCase{"control character in the value refuses the cookie", "http://h.com/", "s=a\rb",
                   "http://h.com/", ""},
        CookieCase{"control character in an attribute refuses the cookie", "http://h.com/",
                   "s=1; Comment=\x7f", "http://h.com/", ""},
        CookieCase{"tab is not a control character here", "http://h.com/", "s=a\tb", "http://h.com/",
                   "s=a\tb"}),
    [](const ::testing::TestParamInfo<CookieCase>& param) {
        // gtest allows just letters, digits and underscores in a test name, so "max-age zero not
        // stored" becomes max_age_zero_not_stored. Two case names must not become equal this way,
        // since names within a suite have to be unique.
        std::string n = param.param.name;
        for (auto& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(CookieStoreRules, ExpiredCookieDeletesStoredOne) {
    platform::Runtime::setClock(std::make_shared<platform::SystemClock>());
    CookieStore store;
    auto url = *Url::parse("http://h.com/");
    HeaderFields set;
    set.add("Set-Cookie", "s=1");
    set.add("Set-Cookie", "t=2");
    store.setCookiesFromResponseHeaders(set, url);
    HeaderFields del;
    // Name, host and default path match the stored s, so this line removes it although the value
    // differs. The new value is never stored, and t stays untouched.
    del.add("Set-Cookie", "s=gone; Max-Age=0");
    store.setCookiesFromResponseHeaders(del, url);
    auto fields = CookieStore::requestHeaderFieldsWithCookies(store.cookiesForUrl(url));
    EXPECT_EQ(fields.value("Cookie").value_or(""), "t=2");
}

TEST(CookieStoreRules, LongerPathFirstAndReplacementKeepsOneCookie) {
    platform::Runtime::setClock(std::make_shared<platform::SystemClock>());
    CookieStore store;
    HeaderFields set;
    set.add("Set-Cookie", "a=1; Path=/");
    set.add("Set-Cookie", "b=2; Path=/docs");
    // Same name, domain and path as the first line, so it replaces a=1 instead of standing beside
    // it.
    set.add("Set-Cookie", "a=3; Path=/");
    store.setCookiesFromResponseHeaders(set, *Url::parse("http://h.com/"));
    auto fields =
        CookieStore::requestHeaderFieldsWithCookies(store.cookiesForUrl(*Url::parse("http://h.com/docs/x")));
    // The request path /docs/x matches both paths. The cookie with the longer path /docs comes
    // first, although a was set before it.
    EXPECT_EQ(fields.value("Cookie").value_or(""), "b=2; a=3");
}

TEST(CookieStoreRules, CookiesExpireOnTheRuntimeClock) {
    auto clock = std::make_shared<platform::ManualClock>();
    platform::Runtime::setClock(clock);
    CookieStore store;
    auto url = *Url::parse("http://h.com/");
    HeaderFields set;
    set.add("Set-Cookie", "s=1; Max-Age=60");
    store.setCookiesFromResponseHeaders(set, url);
    EXPECT_EQ(store.cookiesForUrl(url).size(), 1u);
    // One second past the 60 second lifetime. The cookie must vanish from the answer by the clock
    // alone, with no further reply to trigger a clean-up.
    clock->advance(platform::seconds(61));
    EXPECT_TRUE(store.cookiesForUrl(url).empty());
    platform::Runtime::setClock(std::make_shared<platform::SystemClock>());
}

TEST(CookieStoreRules, LifetimeIsCappedAtFourHundredDays) {
    // Numbers and dates past what the clock can hold included.
    for (const char* field : {"s=1; Max-Age=9223372036854775807", "s=1; Max-Age=34560001",
                              "s=1; Expires=Fri, 31 Dec 9999 23:59:59 GMT"}) {
        // Names the field in a failure message, as the same checks run for all three.
        SCOPED_TRACE(field);
        auto clock = std::make_shared<platform::ManualClock>();
        platform::Runtime::setClock(clock);
        CookieStore store;
        auto url = *Url::parse("http://h.com/");
        HeaderFields set;
        set.add("Set-Cookie", field);
        store.setCookiesFromResponseHeaders(set, url);
        // The cap is 400 * 86400 = 34560000 seconds, so the second field asks for just one second
        // more. Day 399 lies inside the cap and day 401 beyond it, which leaves a day of room on
        // both sides.
        clock->advance(platform::seconds(399 * 24 * 3600));
        EXPECT_EQ(store.cookiesForUrl(url).size(), 1u);
        clock->advance(platform::seconds(2 * 24 * 3600));
        EXPECT_TRUE(store.cookiesForUrl(url).empty());
    }
    platform::Runtime::setClock(std::make_shared<platform::SystemClock>());
}

TEST(CookieStoreRules, StoreIsBoundedPerDomain) {
    platform::Runtime::setClock(std::make_shared<platform::SystemClock>());
    CookieStore store;
    auto url = *Url::parse("http://h.com/");
    // Ten more than the limit, stored one reply at a time, so the store has to drop cookies while
    // it goes on accepting new ones.
    for (std::size_t i = 0; i < CookieStore::kMaxCookiesPerDomain + 10; ++i) {
        HeaderFields set;
        set.add("Set-Cookie", "c" + std::to_string(i) + "=v");
        store.setCookiesFromResponseHeaders(set, url);
    }
    auto all = store.allCookies();
    EXPECT_EQ(all.size(), CookieStore::kMaxCookiesPerDomain);
    // The numbers run from 0 to the limit plus 9. Finding the highest one at the end shows that
    // the newest cookie was kept and an earlier one gave way.
    EXPECT_EQ(all.back().name, "c" + std::to_string(CookieStore::kMaxCookiesPerDomain + 9));
}

}  // namespace
