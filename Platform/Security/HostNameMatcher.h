#pragma once

#include <optional>
#include <string_view>

#include "Platform/Foundation/Data.h"
#include "Platform/Security/Certificate.h"

namespace platform {

// Whether a server's certificate names the host that was connected to
// (RFC 6125):
// - an IP address host matches only an IP address subject alternative name;
// - a DNS host matches the DNS subject alternative names, and the subject's
//   common name only when the certificate has no DNS alternative name;
// - names compare without regard to ASCII case, one trailing dot ignored;
// - a wildcard is allowed only as the whole left-most label ("*.example.com"),
//   stands for exactly one non-empty label, and needs at least two labels
//   after it, so "*.com" and "*" match nothing; "w*.example.com",
//   "*w.example.com" and "www.*.com" are not wildcards and match nothing.
// Only the server's own certificate is ever given to this matcher: names of
// issuing certificates never match a host.
class HostNameMatcher {
public:
    HostNameMatcher() = delete;

    static bool matchesCertificate(const Certificate& server, std::string_view host);
    // One presented DNS name against a host name.
    static bool matchesDnsName(std::string_view presented, std::string_view host);
    // The 4 or 16 bytes of an IPv4 or IPv6 literal ("[::1]" included);
    // nothing when the host is a name.
    static std::optional<Data> ipAddressBytes(std::string_view host);
};

}  // namespace platform
