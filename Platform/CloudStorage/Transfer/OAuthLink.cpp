/*
 * Provides the string handling of an OAuth sign-in. Bytes from OpenSSL's generator go through the
 * base64url encoder to become a token, and the query of a redirect link is split into decoded name
 * and value pairs. A separate comparison checks two secrets of equal length byte by byte to the
 * end. No function keeps state between calls.
 */
#include "Platform/CloudStorage/Transfer/OAuthLink.h"

#include <openssl/rand.h>

#include <stdexcept>

#include "Platform/Foundation/AsciiText.h"

namespace platform {

std::string oauthBase64Url(const unsigned char* bytes, std::size_t n) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < n because n is unsigned: n - 2 would wrap for inputs shorter than two
    // bytes.
    for (; i + 2 < n; i += 3) {
        const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    // A single left-over byte becomes two characters with no padding: 0xFF gives v = 0xFF0000,
    // indexes 63 and 48, hence "_w".
    if (n - i == 1) {
        const unsigned v = bytes[i] << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
    } else if (n - i == 2) {
        const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
    }
    return out;
}

// The query of a callback link ("db-key://2/token?code=..&state=..") as
// decoded pairs; the first of a repeated name counts.
std::map<std::string, std::string> oauthRedirectQuery(const std::string& url) {
    std::map<std::string, std::string> items;
    const auto q = url.find('?');
    if (q == std::string::npos) return items;
    std::string query = url.substr(q + 1);
    if (const auto hash = query.find('#'); hash != std::string::npos) query.resize(hash);
    std::size_t start = 0;
    while (start <= query.size()) {
        auto end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        const auto eq = pair.find('=');
        // Splitting comes before decoding, so an encoded '&' or '=' stays inside its value.
        // Without '=', eq is npos and the whole pair becomes the name.
        const std::string name = percentDecoded(pair.substr(0, eq), true);
        const std::string value = eq == std::string::npos ? "" : percentDecoded(pair.substr(eq + 1), true);
        if (!name.empty()) items.emplace(name, value);
        start = end + 1;
    }
    return items;
}

// Compares without stopping at the first difference, so that the time taken
// tells nothing of how much of a guessed state was right.
bool oauthSameSecret(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::string oauthRandomToken(std::size_t bytes) {
    std::string raw(bytes, '\0');
    // Failure throws, so the zero-filled buffer is never returned as a token. On success 32 bytes
    // give 43 characters: ten groups of four, then three.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) {
        throw std::runtime_error("no random bytes for the sign-in");
    }
    return oauthBase64Url(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

}  // namespace platform
