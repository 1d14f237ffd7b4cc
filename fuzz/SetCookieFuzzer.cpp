// The cookie store reading the Set-Cookie fields of a reply: each line of
// the input is one field, received from one of a few addresses.
//
// What must hold: a stored cookie has a name, no control character in its
// name or value (nothing a peer sends can add a line to a later request), a
// lower-case domain without a leading dot that covers the host that set it,
// a path starting with "/", and an expiry the clock can hold; the store stays
// within its bounds; a stored cookie goes out again to its own address, in a
// Cookie field of one line.
#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Net/CookieStore.h"
#include "Platform/Net/HeaderFields.h"
#include "Platform/Net/Url.h"
#include "Platform/Runtime/Runtime.h"
#include "fuzz/FuzzSupport.h"

namespace lumora::fuzz {
namespace {

constexpr const char* kAddresses[] = {"https://www.example.com/app/list", "http://Shop.Example.org/",
                                      "https://192.0.2.7/a/b", "https://localhost/"};

bool holdsControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7F;
    });
}

bool covers(const std::string& domain, const std::string& host) {
    return host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                              host[host.size() - domain.size() - 1] == '.');
}

void checkStored(const platform::Cookie& cookie, const platform::Url& from) {
    require(!cookie.name.empty(), "a stored cookie has a name");
    require(!holdsControl(cookie.name) && !holdsControl(cookie.value), "a cookie holds no control character",
            cookie.name + "=" + cookie.value);
    require(cookie.name.find(';') == std::string::npos && cookie.value.find(';') == std::string::npos,
            "a cookie holds no separator", cookie.name + "=" + cookie.value);
    std::string lower = cookie.domain;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    require(lower == cookie.domain && !cookie.domain.starts_with('.'), "a domain is lower case without a dot",
            cookie.domain);
    require(covers(cookie.domain, from.host()), "a domain covers the host that set it", cookie.domain);
    require(!cookie.hostOnly || cookie.domain == from.host(), "a host cookie is the host's", cookie.domain);
    require(cookie.path.starts_with('/') && !holdsControl(cookie.path), "a path starts with a slash",
            cookie.path);
}

}  // namespace
}  // namespace lumora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumora::fuzz;
    if (size == 0) return 0;
    const auto from = platform::Url::parse(kAddresses[data[0] % std::size(kAddresses)]);
    require(from.has_value(), "the sender's address parses");
    std::string_view rest = textOf(data + 1, size - 1);

    platform::HeaderFields headers;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        headers.add("Set-Cookie", std::string(rest.substr(0, end)));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    // A store of its own per input: the shared one would carry cookies over.
    platform::CookieStore store;
    store.setCookiesFromResponseHeaders(headers, *from);

    const auto now = platform::Runtime::wallNow();
    const auto stored = store.allCookies();
    require(stored.size() <= platform::CookieStore::kMaxCookies, "the store stays within its bound");
    for (const auto& cookie : stored) {
        checkStored(cookie, *from);
        const auto sameDomain = std::count_if(stored.begin(), stored.end(), [&](const platform::Cookie& c) {
            return c.domain == cookie.domain;
        });
        require(static_cast<std::size_t>(sameDomain) <= platform::CookieStore::kMaxCookiesPerDomain,
                "a domain stays within its bound");
    }

    const auto sent = store.cookiesForUrl(*from);
    const auto fields = platform::CookieStore::requestHeaderFieldsWithCookies(sent);
    for (const auto& [field, value] : fields.entries()) {
        require(value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos,
                "a Cookie field is one line", value);
    }
    for (const auto& cookie : stored) {
        if (cookie.expires && *cookie.expires <= now) continue;
        const auto back = platform::Url::parse(from->scheme() + "://" + from->host() + cookie.path);
        if (!back || back->path() != cookie.path || back->host() != from->host()) continue;
        const auto out = store.cookiesForUrl(*back);
        require(std::any_of(out.begin(), out.end(),
                            [&](const platform::Cookie& c) {
                                return c.name == cookie.name && c.path == cookie.path;
                            }),
                "a stored cookie goes back to its own address", cookie.name);
    }
    return 0;
}
