/*
 * Splits an address into its parts with libcurl's URL parser and normalises them for comparison.
 * parse() fills a Url in one go or answers nothing, so callers do not meet a half-filled one.
 * schemeOf() works on the bare text without the parser, so it can name the scheme of an address
 * that would not parse.
 */
#include "Platform/Net/Url.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace platform {
namespace {

struct UrlHandleDeleter {
    void operator()(CURLU* h) const { curl_url_cleanup(h); }
};

// curl_url_get allocates the string, so it is copied and released with curl_free. A part the
// address lacks is reported as an error code and becomes nothing here.
std::optional<std::string> part(CURLU* h, CURLUPart which, unsigned flags = 0) {
    char* out = nullptr;
    if (curl_url_get(h, which, &out, flags) != CURLUE_OK || out == nullptr) return std::nullopt;
    std::string value(out);
    curl_free(out);
    return value;
}

}  // namespace

// CURLU_NON_SUPPORT_SCHEME lets schemes through that libcurl cannot transfer, so a caller can tell
// an unsupported scheme from a malformed address.
std::optional<Url> Url::parse(const std::string& text) {
    std::unique_ptr<CURLU, UrlHandleDeleter> h(curl_url());
    if (!h) return std::nullopt;
    // Addresses from replies and settings may hold spaces; the transfer
    // would refuse them, so the parse does too.
    if (curl_url_set(h.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return std::nullopt;
    }
    Url url;
    url.text_ = text;
    auto scheme = part(h.get(), CURLUPART_SCHEME);
    auto host = part(h.get(), CURLUPART_HOST);
    if (!scheme || !host || host->empty()) return std::nullopt;
    url.scheme_ = asciiLowercased(*scheme);
    url.host_ = asciiLowercased(*host);
    // "[::1]" becomes "::1", the form inet_pton and certificate checks expect. The size test
    // leaves a bare "[]" alone.
    if (url.host_.size() > 2 && url.host_.front() == '[' && url.host_.back() == ']') {
        url.host_ = url.host_.substr(1, url.host_.size() - 2);
    }
    url.path_ = part(h.get(), CURLUPART_PATH).value_or("/");
    if (url.path_.empty()) url.path_ = "/";
    url.query_ = part(h.get(), CURLUPART_QUERY).value_or("");
    if (auto port = part(h.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)) {
        try {
            url.port_ = std::stoi(*port);
        } catch (...) {
            url.port_ = 0;
        }
    }
    return url;
}

bool Url::hostIsIpAddress() const {
    unsigned char buf[sizeof(in6_addr)];
    return inet_pton(AF_INET, host_.c_str(), buf) == 1 || inet_pton(AF_INET6, host_.c_str(), buf) == 1;
}

std::string schemeOf(const std::string& address) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const auto end = address.find("://");
    if (end == std::string::npos || end == 0 || !letter(address[0])) return {};
    for (std::size_t i = 1; i < end; ++i) {
        const char c = address[i];
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return {};
    }
    return asciiLowercased(address.substr(0, end));
}

}  // namespace platform
