#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "Platform/Net/Cookie.h"

namespace lumora {

// The retailer's cookies in the process's shared cookie store: handed on to
// the cloud service with a retail job's close, and purged before the next
// retail order. Only the retailer's cookies are touched; every other
// cookie (cloud service, cloud storage, enterprise servers) stays.
class RetailCookies {
public:
    // Whether a cookie belongs to the host: its domain is the host or lies
    // inside it ("shop.retailer.example" for the host "retailer.example"),
    // or the cookie is a domain cookie of a parent of the host (one the
    // store would send there). A cookie without a domain belongs to no
    // host, and an empty host has no cookies.
    static bool cookieBelongsToHost(const platform::Cookie& cookie, const std::string& host);

    // After a successful cart post: takes the cookies of the checkout
    // address's host out of the shared store (store order) and answers them
    // as one text, "name=value; Domain=d; Path=p[; Secure][; Expires=date]"
    // per cookie, joined by ",". Nothing when there is none (or the address
    // has no host).
    static std::optional<std::string> takeSessionCookiesForCheckoutAddress(
        const std::string& checkoutAddress);

    // Deletes the cookies that belong to the host; answers how many.
    static std::size_t purgeCookiesOfHost(const std::string& host);
};

}  // namespace lumora
