#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumora {

// Which addresses a reply may send the client to. A reply can name a new
// server for a directory or a host for a print service; the client follows
// such a name only when it is a well-formed http(s) address, and never lets it
// move requests that carry a user tag from https to plain http, where the
// tag would travel in clear.
class ServerAddressPolicy {
public:
    // "http://host..." or "https://host..." (scheme in any case) with a
    // non-empty host, no user information and no blank or control character.
    static bool isAbsoluteHttpAddress(std::string_view address);
    // Whether `candidate` may replace `current` as the address of requests
    // that carry (or do not carry) a user tag.
    static bool mayReplace(std::string_view current, std::string_view candidate, bool carriesUserTag);
    // "host", "host:port", "[v6 literal]:port" with a letter, digit, dot
    // or dash host name and a port of 1 to 65535; nothing else.
    static bool isWellFormedAuthority(std::string_view authority);
    // The address job requests for a print service go to: its network host
    // ("host[:port][/path]", which takes the directory's scheme, or an
    // absolute http(s) address), when it is well formed and keeps an https
    // directory on https. Nothing when the directory's own address is used.
    static std::optional<std::string> serviceAddress(std::string_view directoryAddress,
                                                     std::string_view networkHost);
    // "http", "https" (lower case) or "" for any other address.
    static std::string httpSchemeOf(std::string_view address);
};

}  // namespace lumora
