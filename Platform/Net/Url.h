#pragma once

#include <optional>
#include <string>

#include "Platform/Foundation/AsciiText.h"

namespace platform {

// A parsed absolute http(s) address. Parsing goes through libcurl's URL
// parser so that what the cookie store and the trust hook see is exactly
// what the transfer will use.
class Url {
public:
    // Nothing for text that is not an absolute URL with a scheme and a host.
    static std::optional<Url> parse(const std::string& text);

    const std::string& text() const { return text_; }
    // Lower case, as the parser normalises it.
    const std::string& scheme() const { return scheme_; }
    // Lower case, without brackets for IPv6 literals.
    const std::string& host() const { return host_; }
    // "/" when the address has no path.
    const std::string& path() const { return path_; }
    const std::string& query() const { return query_; }
    // The explicit port, or the scheme's default (80, 443), or 0 when unknown.
    int port() const { return port_; }
    bool isSecure() const { return scheme_ == "https"; }
    // True when the host is an IPv4 or IPv6 literal (cookies never domain-match those).
    bool hostIsIpAddress() const;

private:
    std::string text_;
    std::string scheme_;
    std::string host_;
    std::string path_;
    std::string query_;
    int port_ = 0;
};

// The scheme an address starts with ("https" of "HTTPS://host/ppl"), lower
// case, or "" when it has none of the form RFC 3986 gives a scheme (a letter,
// then letters, digits, "+", "-" or ".", before "://").
std::string schemeOf(const std::string& address);

}  // namespace platform
