#include "Platform/Net/Cookie.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>

#include "Platform/Net/Url.h"

namespace platform {
namespace {

std::string trim(std::string_view s) {
    auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

// The directory of the request path (RFC 6265 5.1.4).
std::string defaultPath(const std::string& requestPath) {
    if (requestPath.empty() || requestPath.front() != '/') return "/";
    auto slash = requestPath.rfind('/');
    if (slash == 0) return "/";
    return requestPath.substr(0, slash);
}

// The longest life a reply can give a cookie (RFC 6265bis: 400 days). It
// also keeps the expiry within what the clock can hold, whatever number or
// date a peer writes.
constexpr std::chrono::seconds kMaxLifetime = std::chrono::hours(24 * 400);

bool domainCovers(const std::string& domain, const std::string& host) {
    if (host == domain) return true;
    return host.size() > domain.size() && host.ends_with(domain) &&
           host[host.size() - domain.size() - 1] == '.';
}

}  // namespace

std::optional<Cookie> Cookie::parseSetCookie(const std::string& headerValue, const std::string& host,
                                             const std::string& requestPath, bool hostIsIpAddress,
                                             WallTime now) {
    // A field holding a control character (other than tab) is ignored as a
    // whole (RFC 6265bis 5.6): what a cookie holds goes back out in a
    // request header, where such a byte could end the line.
    if (std::any_of(headerValue.begin(), headerValue.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return (byte < 0x20 && byte != '\t') || byte == 0x7F;
        })) {
        return std::nullopt;
    }
    std::string_view rest(headerValue);
    auto semi = rest.find(';');
    std::string_view pair = rest.substr(0, semi);
    auto eq = pair.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    Cookie cookie;
    cookie.name = trim(pair.substr(0, eq));
    cookie.value = trim(pair.substr(eq + 1));
    if (cookie.name.empty()) return std::nullopt;
    cookie.domain = host;
    cookie.path = defaultPath(requestPath);
    cookie.created = now;

    std::optional<WallTime> fromExpires;
    std::optional<WallTime> fromMaxAge;
    rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
    while (!rest.empty()) {
        auto next = rest.find(';');
        std::string_view attr = rest.substr(0, next);
        rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
        auto aeq = attr.find('=');
        std::string key = asciiLowercased(trim(attr.substr(0, aeq)));
        std::string val = aeq == std::string_view::npos ? std::string{} : trim(attr.substr(aeq + 1));
        if (key == "domain" && !val.empty()) {
            if (val.front() == '.') val.erase(0, 1);
            val = asciiLowercased(val);
            // A domain must cover the host that set it; an IP literal
            // host and single-label domains only ever get host cookies.
            if (!domainCovers(val, host)) return std::nullopt;
            if (val != host && (hostIsIpAddress || val.find('.') == std::string::npos)) return std::nullopt;
            cookie.domain = val;
            cookie.hostOnly = false;
        } else if (key == "path") {
            cookie.path = (!val.empty() && val.front() == '/') ? val : defaultPath(requestPath);
        } else if (key == "secure") {
            cookie.secure = true;
        } else if (key == "httponly") {
            cookie.httpOnly = true;
        } else if (key == "max-age" && !val.empty()) {
            long long seconds = 0;
            auto [p, ec] = std::from_chars(val.data(), val.data() + val.size(), seconds);
            if (ec == std::errc() && p == val.data() + val.size()) {
                fromMaxAge =
                    seconds <= 0 ? WallTime{} : now + std::min(std::chrono::seconds(seconds), kMaxLifetime);
            }
        } else if (key == "expires" && !val.empty()) {
            const time_t t = curl_getdate(val.c_str(), nullptr);
            if (t != -1) {
                // Compared in seconds: a far date would overflow the clock's
                // nanoseconds before it could be capped.
                const auto latest =
                    std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()) + kMaxLifetime;
                const auto when = std::clamp<long long>(t, 0, latest.count());
                fromExpires = WallTime{} + std::chrono::seconds(when);
            }
        }
    }
    // Max-Age wins over Expires (RFC 6265 5.3 step 3).
    cookie.expires = fromMaxAge ? fromMaxAge : fromExpires;
    return cookie;
}

}  // namespace platform
