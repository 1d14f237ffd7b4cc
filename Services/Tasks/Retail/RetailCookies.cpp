/*
 * Decides which cookies of the shared store belong to a host, and either removes them or removes
 * them while writing them out as text. Both operations walk the whole store and rely on the same
 * matching rule, so a change to that rule affects the purge and the hand-over alike.
 */
#include "Services/Tasks/Retail/RetailCookies.h"

#include <cctype>

#include "Platform/Net/CookieStore.h"
#include "Platform/Net/Url.h"
#include "Services/Helpers/StringHelper.h"
#include "Services/Helpers/TextCompare.h"

namespace lumora {
namespace {

// The dot check keeps matches on label boundaries: "shop.retailer.example" is inside
// "retailer.example", while "myretailer.example" is not. Equal names are not inside each other.
bool isInside(const std::string& inner, const std::string& outer) {
    return inner.size() > outer.size() && inner.ends_with(outer) &&
           inner[inner.size() - outer.size() - 1] == '.';
}

}  // namespace

bool RetailCookies::cookieBelongsToHost(const platform::Cookie& cookie, const std::string& hostText) {
    std::string domain = lowercasedAscii(cookie.domain);
    // A leading dot is dropped so that ".retailer.example" and "retailer.example" compare alike.
    if (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
    const std::string host = lowercasedAscii(hostText);
    if (domain.empty() || host.empty()) return false;
    if (domain == host || isInside(domain, host)) return true;
    // A parent-domain cookie reaches the host too; a host-only one does not.
    return !cookie.hostOnly && isInside(host, domain);
}

std::optional<std::string> RetailCookies::takeSessionCookiesForCheckoutAddress(
    const std::string& checkoutAddress) {
    const auto url = platform::Url::parse(checkoutAddress);
    if (!url || url->host().empty()) return std::nullopt;
    auto& store = platform::CookieStore::shared();
    std::string text;
    for (const auto& cookie : store.allCookies()) {
        if (!cookieBelongsToHost(cookie, url->host())) continue;
        store.deleteCookie(cookie);
        text += cookie.name + "=" + cookie.value + "; Domain=" + cookie.domain + "; Path=" + cookie.path;
        if (cookie.secure) text += "; Secure";
        if (cookie.expires) text += "; Expires=" + StringHelper::rfc1123StringForDate(*cookie.expires);
        text += ",";
    }
    if (text.empty()) return std::nullopt;
    // Each cookie appended a comma, so the last one is removed; the empty check above guarantees
    // there is one.
    text.pop_back();
    return text;
}

std::size_t RetailCookies::purgeCookiesOfHost(const std::string& host) {
    auto& store = platform::CookieStore::shared();
    std::size_t removed = 0;
    for (const auto& cookie : store.allCookies()) {
        if (!cookieBelongsToHost(cookie, host)) continue;
        store.deleteCookie(cookie);
        ++removed;
    }
    return removed;
}

}  // namespace lumora
