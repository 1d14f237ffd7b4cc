/*
 * Decides, from the text alone, whether an address named by a reply may be used. serviceAddress()
 * builds a full address from a network host and passes it to mayReplace(), which first demands a
 * well-formed http(s) address and then compares the two schemes. The form check goes from scheme
 * to blanks to authority, and a failure at any step refuses the address. Nothing is resolved or
 * contacted, and no state is kept.
 */
#include "Services/Connectivity/ServerAddressPolicy.h"

#include <cctype>

#include "Services/Helpers/TextCompare.h"

namespace lumora {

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
    return isWellFormedAuthority(rest.substr(0, rest.find_first_of("/?#")));
}

bool ServerAddressPolicy::isWellFormedAuthority(std::string_view authority) {
    // "user@host" can make an address read as one host and reach another,
    // so only a host name or an address literal and a decimal port pass.
    std::string_view host = authority;
    std::string_view port;
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        // Refuses a missing closing bracket and the empty literal "[]", where that bracket is at
        // index 1.
        if (close == std::string_view::npos || close == 1) return false;
        for (const char c : authority.substr(1, close - 1)) {
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
        }
        host = authority.substr(0, close + 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') return false;
        port = after.empty() ? after : after.substr(1);
        if (!after.empty() && port.empty()) return false;
    } else {
        const auto colon = authority.find(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            if (port.empty()) return false;
        }
        if (host.empty() || host.front() == '.' || host.front() == '-') return false;
        for (const char c : host) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
        }
    }
    // Five digits keep the number at 99999 or below, so it cannot overflow before the range check.
    if (port.size() > 5) return false;
    int number = 0;
    for (const char c : port) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        number = number * 10 + (c - '0');
    }
    // No port is fine, while "0" and "65536" are refused.
    return port.empty() || (number > 0 && number <= 65535);
}

std::optional<std::string> ServerAddressPolicy::serviceAddress(std::string_view directoryAddress,
                                                               std::string_view networkHost) {
    if (networkHost.empty()) return std::nullopt;
    std::string candidate;
    if (networkHost.find("://") != std::string_view::npos) {
        candidate = std::string(networkHost);
    } else {
        // A bare host takes the directory's scheme: the directory decides
        // whether the user tag travels protected.
        const std::string scheme = httpSchemeOf(directoryAddress);
        if (scheme.empty()) return std::nullopt;
        candidate = scheme + "://" + std::string(networkHost);
    }
    if (!mayReplace(directoryAddress, candidate, true)) return std::nullopt;
    return candidate;
}

bool ServerAddressPolicy::mayReplace(std::string_view current, std::string_view candidate,
                                     bool carriesUserTag) {
    if (!isAbsoluteHttpAddress(candidate)) {
        return false;
    }
    // Only https to http counts: a current address with another scheme or none has no protection
    // to lose.
    const bool downgrade = httpSchemeOf(current) == "https" && httpSchemeOf(candidate) == "http";
    return !(carriesUserTag && downgrade);
}

}  // namespace lumora
