#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Net/Cookie.h"
#include "Platform/Net/HeaderFields.h"
#include "Platform/Net/Url.h"

namespace platform {

// The one cookie store of the process, shared by every connection on every
// thread: cookies that one reply sets go out with the next request to the
// same host. Nothing is written to disk. All members may be called from any
// thread.
class CookieStore {
public:
    // Bounds so that a peer cannot grow the store without limit; the oldest
    // cookies give way first.
    static constexpr std::size_t kMaxCookiesPerDomain = 50;
    static constexpr std::size_t kMaxCookies = 1000;

    static CookieStore& shared();

    // Stores the cookies of every "Set-Cookie" field of a reply from `url`.
    // A cookie that is already expired deletes the stored one of the same
    // name, domain and path.
    void setCookiesFromResponseHeaders(const HeaderFields& headers, const Url& url);
    void setCookie(Cookie cookie);

    // The unexpired cookies to send to `url`, longest path first.
    std::vector<Cookie> cookiesForUrl(const Url& url) const;
    // The "Cookie" header fields for a set of cookies (empty set: none).
    static HeaderFields requestHeaderFieldsWithCookies(const std::vector<Cookie>& cookies);

    std::vector<Cookie> allCookies() const;

    // What a change of the store as a whole sets and deletes.
    struct Changes {
        std::vector<Cookie> set;
        std::vector<Cookie> deleted;  // by name, domain and path
    };
    // Reads the store and changes it in one step: `decide` is given every
    // stored cookie and answers what to delete and what to set, which is
    // done before any other call reaches the store, so that no change made
    // meanwhile is overwritten by one decided on an older reading. `decide`
    // runs under the store's lock: it must not call the store.
    void update(const std::function<Changes(const std::vector<Cookie>&)>& decide);
    // Deletes the stored cookie of the same name, domain and path.
    void deleteCookie(const Cookie& cookie);
    void deleteAllCookies();

private:
    void storeLocked(Cookie cookie, WallTime now);
    void dropExpiredLocked(WallTime now);

    mutable std::mutex mutex_;
    std::vector<Cookie> cookies_;
};

}  // namespace platform
