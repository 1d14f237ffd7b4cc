/*
 * Decides whether a certificate speaks for a host. The host is first tried as an IP literal, and
 * the answer picks the path: raw bytes against the certificate's addresses, or labels against its
 * DNS names. Both the host and the presented name pass through labelsOf, so case and a trailing
 * dot are levelled out before anything is compared.
 */
#include "Platform/Security/HostNameMatcher.h"

#include <arpa/inet.h>

#include <algorithm>
#include <string>
#include <vector>

namespace platform {
namespace {

// Changes only A to Z, whatever the locale, which std::tolower would not promise.
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Lower case without one trailing dot; nothing for text that cannot be a
// DNS name at all (empty, an empty label, a NUL hidden in an ASN.1 string).
std::optional<std::vector<std::string>> labelsOf(std::string_view name) {
    // Only one dot goes: "example.com.." still ends in an empty label and is refused at the end.
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);
    if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
    std::vector<std::string> labels(1);
    for (char c : name) {
        if (c == '.') {
            // An empty label at a dot means a leading dot or two dots in a row.
            if (labels.back().empty()) return std::nullopt;
            labels.emplace_back();
        } else {
            labels.back().push_back(lowerAscii(c));
        }
    }
    if (labels.back().empty()) return std::nullopt;
    return labels;
}

}  // namespace

std::optional<Data> HostNameMatcher::ipAddressBytes(std::string_view host) {
    // IPv6 hosts taken from a URL carry brackets, which inet_pton does not accept.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    std::string text(host);
    unsigned char buffer[16];
    if (inet_pton(AF_INET, text.c_str(), buffer) == 1) return Data(buffer, buffer + 4);
    if (inet_pton(AF_INET6, text.c_str(), buffer) == 1) return Data(buffer, buffer + 16);
    return std::nullopt;
}

bool HostNameMatcher::matchesDnsName(std::string_view presented, std::string_view host) {
    // An address written out as a DNS name in a certificate must not vouch for that address.
    if (ipAddressBytes(host)) return false;
    auto hostLabels = labelsOf(host);
    auto patternLabels = labelsOf(presented);
    // Equal label counts are what limit an asterisk to one label: "*.example.com" has three, so
    // "a.b.example.com" with four fails here.
    if (!hostLabels || !patternLabels || hostLabels->size() != patternLabels->size()) return false;
    for (const std::string& label : *hostLabels) {
        if (label.find('*') != std::string::npos) return false;
    }
    // With a wildcard, both loops start at the second label; labelsOf has already made sure that
    // the host's first label is not empty.
    const bool wildcard = patternLabels->front() == "*";
    for (std::size_t i = wildcard ? 1 : 0; i < patternLabels->size(); ++i) {
        // An asterisk anywhere else makes the name unusable, not a pattern.
        if ((*patternLabels)[i].find('*') != std::string::npos) return false;
    }
    if (wildcard && patternLabels->size() < 3) return false;
    return std::equal(patternLabels->begin() + (wildcard ? 1 : 0), patternLabels->end(),
                      hostLabels->begin() + (wildcard ? 1 : 0));
}

bool HostNameMatcher::matchesCertificate(const Certificate& server, std::string_view host) {
    if (std::optional<Data> address = ipAddressBytes(host)) {
        const std::vector<Data> addresses = server.ipAddresses();
        return std::find(addresses.begin(), addresses.end(), *address) != addresses.end();
    }
    const std::vector<std::string> names = server.dnsNames();
    // One DNS name is enough to settle the matter here: when none of them matches, the answer is
    // no and the common name is not tried.
    if (!names.empty()) {
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string& name) { return matchesDnsName(name, host); });
    }
    std::optional<std::string> commonName = server.subjectCommonName();
    return commonName && matchesDnsName(*commonName, host);
}

}  // namespace platform
