#pragma once

#include <optional>
#include <string>

#include "Platform/Runtime/Clock.h"

namespace platform {

// One stored cookie (RFC 6265 storage model).
struct Cookie {
    std::string name;
    std::string value;
    // Lower case, without a leading dot.
    std::string domain;
    std::string path = "/";
    // Set when the reply gave no Domain attribute: only the exact host that
    // set the cookie gets it back.
    bool hostOnly = true;
    bool secure = false;
    bool httpOnly = false;
    // Nothing for a session cookie (kept for the life of the process).
    std::optional<WallTime> expires;
    WallTime created{};

    // Parses one Set-Cookie value received from `host` for a request whose
    // path is `requestPath`. Nothing when the value is malformed or its
    // Domain attribute does not cover the host, and for a value holding a
    // control character other than tab. Max-Age and Expires give a cookie at
    // most 400 days.
    static std::optional<Cookie> parseSetCookie(const std::string& headerValue, const std::string& host,
                                                const std::string& requestPath, bool hostIsIpAddress,
                                                WallTime now);
};

}  // namespace platform
