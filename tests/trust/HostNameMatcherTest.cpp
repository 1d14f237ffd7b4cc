/*
 * Checks when a name or address in a certificate counts as the host that was asked for. One table
 * compares bare DNS names, a second sends issued certificates through matchesCertificate(), where
 * the choice between DNS names, common name and IP addresses comes in. IP hosts are kept apart
 * from DNS names throughout, which rests on ipAddressBytes() telling the two apart.
 */
#include <gtest/gtest.h>

#include "Platform/Security/Certificate.h"
#include "Platform/Security/HostNameMatcher.h"
#include "Simulator/Peers/TestCertificates.h"

using platform::Certificate;
using platform::HostNameMatcher;

namespace {

// The sides are not interchangeable: `presented` comes from the certificate and may hold a
// wildcard, while `host` is the name asked for, where a star has no meaning.
struct NameCase {
    const char* presented;
    const char* host;
    bool matches;
};

// For "*.example.com" the star takes exactly one non-empty label: "print" fits, "a.b" does not. At
// least two labels must follow it, so "*.com" covers nothing. A single trailing dot on either side
// is ignored, but an empty label inside a name spoils the match even when both sides are equal.
const NameCase kNameCases[] = {
    {"print.example.com", "print.example.com", true},
    {"PRINT.Example.COM", "print.example.com", true},
    {"print.example.com.", "print.example.com", true},
    {"print.example.com", "print.example.com.", true},
    {"print.example.com", "xprint.example.com", false},
    // No substring matching: the name must be the host, label for label.
    {"example.com", "print.example.com", false},
    {"print.example.com", "print.example.com.evil.net", false},
    {"*.example.com", "print.example.com", true},
    {"*.EXAMPLE.com", "Print.example.COM", true},
    {"*.example.com", "example.com", false},
    {"*.example.com", "a.b.example.com", false},  // never across dots
    {"*.example.com", ".example.com", false},
    {"*.example.com", "print.example.com.evil.net", false},
    {"*.example.com", "evilexample.com", false},
    {"*.com", "example.com", false},  // public-suffix-like single label
    {"*", "localhost", false},
    {"*.", "localhost", false},
    {"w*.example.com", "www.example.com", false},  // partial wildcards are not wildcards
    {"*w.example.com", "www.example.com", false},
    {"www.*.com", "www.example.com", false},
    {"*.*.example.com", "a.b.example.com", false},
    {"*.example.com", "*.example.com", false},
    {"localhost", "localhost", true},
    {"", "localhost", false},
    {"localhost", "", false},
    {"a..example.com", "a..example.com", false},
    {"127.0.0.1", "127.0.0.1", false},  // an IP host never matches a DNS name
    {"*.0.0.1", "127.0.0.1", false},
};

TEST(HostNameMatcherTest, PresentedNamesFollowRfc6125) {
    for (const NameCase& c : kNameCases) {
        EXPECT_EQ(HostNameMatcher::matchesDnsName(c.presented, c.host), c.matches)
            << "presented \"" << c.presented << "\" host \"" << c.host << "\"";
    }
}

TEST(HostNameMatcherTest, EmbeddedNulNeverMatches) {
    using namespace std::string_literals;
    // The s suffix keeps all 27 characters, including the NUL. Code that treated the name as a C
    // string would stop after 17 and find it equal to the host.
    EXPECT_FALSE(HostNameMatcher::matchesDnsName("print.example.com\0.evil.net"s, "print.example.com"));
}

struct CertificateCase {
    const char* label;
    lumora::peers::CertificateRequest request;
    const char* host;
    bool matches;
};

// The common name counts only when there are no DNS names; IP addresses alone do not rule it out.
// An IP host is compared with the IP addresses only, so the same digits as common name or DNS name
// do not help.
TEST(HostNameMatcherTest, CertificateNamesAndAddresses) {
    lumora::peers::TestCertificateAuthority ca;
    const CertificateCase cases[] = {
        {"DNS SAN",
         {.commonName = "other.example", .dnsNames = {"print.example.com"}},
         "print.example.com",
         true},
        {"CN ignored when DNS SANs exist",
         {.commonName = "print.example.com", .dnsNames = {"other.example"}},
         "print.example.com",
         false},
        {"CN used without DNS SANs", {.commonName = "print.example.com"}, "print.example.com", true},
        {"CN used with only IP SANs",
         {.commonName = "print.example.com", .ipAddresses = {"10.1.2.3"}},
         "print.example.com",
         true},
        {"wildcard CN", {.commonName = "*.example.com"}, "print.example.com", true},
        {"wildcard CN is no substring", {.commonName = "*.example.com"}, "print.example.com.evil.net", false},
        {"IP SAN", {.commonName = "x", .ipAddresses = {"127.0.0.1"}}, "127.0.0.1", true},
        {"IP host against other IP SAN",
         {.commonName = "x", .ipAddresses = {"127.0.0.2"}},
         "127.0.0.1",
         false},
        {"IP host never matches CN", {.commonName = "127.0.0.1"}, "127.0.0.1", false},
        {"IP host never matches DNS SAN", {.commonName = "x", .dnsNames = {"127.0.0.1"}}, "127.0.0.1", false},
        {"IPv6 SAN, bracketed host", {.commonName = "x", .ipAddresses = {"::1"}}, "[::1]", true},
        {"no names at all", {.organisation = "Nobody"}, "print.example.com", false},
    };
    for (const CertificateCase& c : cases) {
        auto certificate = Certificate::fromDer(ca.issue(c.request).der);
        ASSERT_TRUE(certificate) << c.label;
        EXPECT_EQ(HostNameMatcher::matchesCertificate(*certificate, c.host), c.matches) << c.label;
    }
}

TEST(HostNameMatcherTest, IpAddressBytes) {
    EXPECT_EQ(HostNameMatcher::ipAddressBytes("127.0.0.1"), (platform::Data{127, 0, 0, 1}));
    // The brackets of a URL host are removed before parsing, and IPv6 gives 16 bytes.
    EXPECT_EQ(HostNameMatcher::ipAddressBytes("[::1]")->size(), 16u);
    EXPECT_FALSE(HostNameMatcher::ipAddressBytes("localhost"));
    // The whole text must be an address. Accepting the leading digits would turn a DNS name into
    // an IP host.
    EXPECT_FALSE(HostNameMatcher::ipAddressBytes("127.0.0.1.example.com"));
}

}  // namespace
