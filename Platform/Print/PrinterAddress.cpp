/*
 * Builds the strings an IPP job needs from a printer's Bonjour name, resolved address and TXT
 * path, and tells a document's format from its leading bytes. printerUri joins the results of
 * uriHost and resourcePath, so bracketing and path filtering both apply to it. No state is kept
 * between calls.
 */
#include "Platform/Print/PrinterAddress.h"

#include <algorithm>
#include <cstdint>

namespace platform::printer_address {

std::optional<std::string> instanceName(std::string_view printerID) {
    if (!printerID.empty() && printerID.back() == '.') printerID.remove_suffix(1);
    // The bare 16-character suffix is refused here as an empty instance, and the check keeps the
    // size subtraction below from wrapping around.
    if (printerID.size() <= kIppServiceSuffix.size()) return std::nullopt;
    const auto tail = printerID.substr(printerID.size() - kIppServiceSuffix.size());
    // Bonjour names compare without regard to ASCII case.
    if (!std::equal(tail.begin(), tail.end(), kIppServiceSuffix.begin(), kIppServiceSuffix.end(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; }))
        return std::nullopt;
    return std::string(printerID.substr(0, printerID.size() - kIppServiceSuffix.size()));
}

std::string uriHost(std::string_view address) {
    std::string host;
    const bool v6 = address.find(':') != std::string_view::npos;
    if (v6) host += '[';
    host.append(address);
    if (v6) host += ']';
    return host;
}

std::string resourcePath(std::string_view rp) {
    std::string path;
    for (char c : rp) {
        // Other characters are dropped, not percent-encoded: "/ipp/print?x=1" ends up as
        // "ipp/printx1".
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (keep) path += c;
    }
    // Slashes are stripped after the filter, since dropping a character can expose one: "?/ipp"
    // first becomes "/ipp".
    const auto first = path.find_first_not_of('/');
    return first == std::string::npos ? std::string() : path.substr(first);
}

std::string printerUri(std::string_view address, int port, std::string_view rp) {
    return "ipp://" + uriHost(address) + ":" + std::to_string(port) + "/" + resourcePath(rp);
}

std::string documentFormat(const Data& data) {
    auto startsWith = [&data](std::initializer_list<std::uint8_t> magic) {
        // The size test comes first so that short data is not read past its end.
        return data.size() >= magic.size() && std::equal(magic.begin(), magic.end(), data.begin());
    };
    if (startsWith({'%', 'P', 'D', 'F', '-'})) return "application/pdf";
    if (startsWith({0xFF, 0xD8, 0xFF})) return "image/jpeg";
    if (startsWith({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return "image/png";
    return "application/octet-stream";
}

}  // namespace platform::printer_address
