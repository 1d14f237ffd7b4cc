/*
 * Keeps cookies in one vector guarded by one mutex, with new ones appended, so the front is the
 * longest stored. Whatever is set, from a reply, directly or through update(), passes through
 * storeLocked(), which replaces, deletes or appends and keeps the size bounds. Lookups hand out
 * copies, so callers work on them without the lock. The "Locked" members expect the mutex to be
 * held already; it is not recursive.
 */
#include "Platform/Net/CookieStore.h"

#include <algorithm>

#include "Platform/Runtime/Runtime.h"

namespace platform {
namespace {

// The comparison is exact, and hostOnly is not part of it: a host cookie and a domain cookie of
// equal name, domain and path replace each other.
bool sameIdentity(const Cookie& a, const Cookie& b) {
    return a.name == b.name && a.domain == b.domain && a.path == b.path;
}

bool isExpired(const Cookie& c, WallTime now) {
    // A session cookie has no expiry and never counts as expired. An expiry equal to `now` does,
    // and so does the clock's zero that a Max-Age of 0 produces.
    return c.expires && *c.expires <= now;
}

bool domainMatches(const Cookie& c, const Url& url) {
    const std::string& host = url.host();
    if (c.hostOnly || url.hostIsIpAddress()) return host == c.domain;
    if (host == c.domain) return true;
    return host.size() > c.domain.size() && host.ends_with(c.domain) &&
           host[host.size() - c.domain.size() - 1] == '.';
}

// RFC 6265 5.1.4 path-match.
bool pathMatches(const Cookie& c, const std::string& requestPath) {
    if (requestPath == c.path) return true;
    if (!requestPath.starts_with(c.path)) return false;
    // "/docs" covers "/docs/a" but not "/docsite". The index is in range because equal paths
    // returned above; the cookie's path must not be empty.
    return c.path.back() == '/' || requestPath[c.path.size()] == '/';
}

}  // namespace

CookieStore& CookieStore::shared() {
    static CookieStore store;
    return store;
}

void CookieStore::setCookiesFromResponseHeaders(const HeaderFields& headers, const Url& url) {
    const WallTime now = Runtime::wallNow();
    // Parsing needs no shared state, so it is done before the lock is taken.
    std::vector<Cookie> parsed;
    for (const auto& value : headers.values("Set-Cookie")) {
        if (auto c = Cookie::parseSetCookie(value, url.host(), url.path(), url.hostIsIpAddress(), now)) {
            // A secure cookie may only be set over a secure connection.
            if (c->secure && !url.isSecure()) continue;
            parsed.push_back(std::move(*c));
        }
    }
    if (parsed.empty()) return;
    std::lock_guard lock(mutex_);
    // Stored in the order of the fields, so of two with the same identity the later one wins.
    for (auto& c : parsed) storeLocked(std::move(c), now);
}

void CookieStore::setCookie(Cookie cookie) {
    const WallTime now = Runtime::wallNow();
    std::lock_guard lock(mutex_);
    storeLocked(std::move(cookie), now);
}

void CookieStore::storeLocked(Cookie cookie, WallTime now) {
    auto same = std::find_if(cookies_.begin(), cookies_.end(),
                             [&](const Cookie& c) { return sameIdentity(c, cookie); });
    if (isExpired(cookie, now)) {
        if (same != cookies_.end()) cookies_.erase(same);
        return;
    }
    if (same != cookies_.end()) {
        // A replaced cookie keeps its creation time (RFC 6265 5.3 step 11).
        cookie.created = same->created;
        *same = std::move(cookie);
        return;
    }
    // Expired cookies go first, so they do not count towards the bounds and push out live ones.
    // This invalidates `same`, which is not used below.
    dropExpiredLocked(now);
    auto inDomain = std::count_if(cookies_.begin(), cookies_.end(),
                                  [&](const Cookie& c) { return c.domain == cookie.domain; });
    // At 50 cookies the domain's first one goes, leaving 49 before the new one is added. Being
    // first in the vector makes it the longest stored.
    if (static_cast<std::size_t>(inDomain) >= kMaxCookiesPerDomain) {
        auto oldest = std::find_if(cookies_.begin(), cookies_.end(),
                                   [&](const Cookie& c) { return c.domain == cookie.domain; });
        cookies_.erase(oldest);
    }
    if (cookies_.size() >= kMaxCookies) cookies_.erase(cookies_.begin());
    cookies_.push_back(std::move(cookie));
}

void CookieStore::dropExpiredLocked(WallTime now) {
    cookies_.erase(
        std::remove_if(cookies_.begin(), cookies_.end(), [&](const Cookie& c) { return isExpired(c, now); }),
        cookies_.end());
}

std::vector<Cookie> CookieStore::cookiesForUrl(const Url& url) const {
    const WallTime now = Runtime::wallNow();
    std::vector<Cookie> out;
    {
        std::lock_guard lock(mutex_);
        for (const auto& c : cookies_) {
            // Expired cookies are only passed over here; they are removed when a new cookie is
            // stored.
            if (isExpired(c, now) || (c.secure && !url.isSecure())) continue;
            if (domainMatches(c, url) && pathMatches(c, url.path())) out.push_back(c);
        }
    }
    // Equal path lengths go by creation time, and equal times keep the store's order because the
    // sort is stable.
    std::stable_sort(out.begin(), out.end(), [](const Cookie& a, const Cookie& b) {
        if (a.path.size() != b.path.size()) return a.path.size() > b.path.size();
        return a.created < b.created;
    });
    return out;
}

HeaderFields CookieStore::requestHeaderFieldsWithCookies(const std::vector<Cookie>& cookies) {
    HeaderFields fields;
    if (cookies.empty()) return fields;
    std::string value;
    for (const auto& c : cookies) {
        // Gives "a=1; b=2". Each pair holds at least "=", so an empty value means the first
        // cookie.
        if (!value.empty()) value += "; ";
        value += c.name + "=" + c.value;
    }
    fields.set("Cookie", std::move(value));
    return fields;
}

// The copy can include expired cookies that have not been dropped yet.
std::vector<Cookie> CookieStore::allCookies() const {
    std::lock_guard lock(mutex_);
    return cookies_;
}

void CookieStore::update(const std::function<Changes(const std::vector<Cookie>&)>& decide) {
    const WallTime now = Runtime::wallNow();
    std::lock_guard lock(mutex_);
    // If `decide` throws, nothing has been changed and the lock is released.
    auto changes = decide(cookies_);
    // Deletions come first, so a cookie named in both lists ends up stored, with its own creation
    // time.
    for (const auto& gone : changes.deleted) {
        cookies_.erase(std::remove_if(cookies_.begin(), cookies_.end(),
                                      [&](const Cookie& c) { return sameIdentity(c, gone); }),
                       cookies_.end());
    }
    for (auto& c : changes.set) storeLocked(std::move(c), now);
}

void CookieStore::deleteCookie(const Cookie& cookie) {
    std::lock_guard lock(mutex_);
    cookies_.erase(std::remove_if(cookies_.begin(), cookies_.end(),
                                  [&](const Cookie& c) { return sameIdentity(c, cookie); }),
                   cookies_.end());
}

void CookieStore::deleteAllCookies() {
    std::lock_guard lock(mutex_);
    cookies_.clear();
}

}  // namespace platform
