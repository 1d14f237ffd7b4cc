#include "Services/Connectivity/ServerAddressPolicy.h"

#include <cctype>

namespace lumora {

namespace {

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string ServerAddressPolicy::httpSchemeOf(std::string_view address) {
    if (startsWithIgnoringCase(address, "https://")) {
        return "https";
    }
    if (startsWithIgnoringCase(address, "http://")) {
        return "http";
    }
    return {};
}

bool ServerAddressPolicy::isAbsoluteHttpAddress(std::string_view address) {
    const std::string scheme = httpSchemeOf(address);
    if (scheme.empty()) {
        return false;
    }
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) {
            return false;
        }
    }
    const std::string_view rest = address.substr(scheme.size() + 3);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // "user@host" can make an address read as one host and reach another.
    return !authority.empty() && authority.find('@') == std::string_view::npos && authority.front() != ':';
}

bool ServerAddressPolicy::mayReplace(std::string_view current, std::string_view candidate, bool carriesUserTag) {
    if (!isAbsoluteHttpAddress(candidate)) {
        return false;
    }
    const bool downgrade = httpSchemeOf(current) == "https" && httpSchemeOf(candidate) == "http";
    return !(carriesUserTag && downgrade);
}

}  // namespace lumora
