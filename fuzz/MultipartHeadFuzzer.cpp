// The multipart head of an upload with any file name.
//
// What must hold: the head, read as a multipart/form-data reader reads it
// (lines split at CRLF, parameters as quoted strings that a backslash may
// escape), is one part opening with the boundary, whose Content-Disposition
// carries exactly the two parameters "name" and "filename", both the name
// escaped, and then ends; the name's escaped form holds no quote, CR, LF or
// backslash and decodes back to the name.
#include <optional>
#include <string>
#include <vector>

#include "Services/Tasks/Jobs/MultipartUploadBody.h"
#include "fuzz/FuzzSupport.h"

namespace lumora::fuzz {
namespace {

constexpr std::string_view kBoundary = "LumoraBoundary7d9a1c";

std::vector<std::string> crlfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + 2;
    }
    lines.push_back(text.substr(start));
    return lines;
}

// `; key="value"` parameters after "form-data", quoted strings read as
// HTTP reads them (a backslash takes the next character as it is).
std::optional<std::vector<std::pair<std::string, std::string>>> dispositionParameters(
    std::string_view value) {
    constexpr std::string_view kPrefix = "form-data";
    if (value.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> parameters;
    std::size_t p = kPrefix.size();
    while (p < value.size()) {
        if (value.substr(p, 2) != "; ") return std::nullopt;
        p += 2;
        const auto equals = value.find('=', p);
        if (equals == std::string_view::npos || equals + 1 >= value.size() || value[equals + 1] != '"') {
            return std::nullopt;
        }
        std::string key(value.substr(p, equals - p));
        std::string text;
        p = equals + 2;
        for (;; ++p) {
            if (p >= value.size()) return std::nullopt;
            if (value[p] == '\\') {
                if (++p >= value.size()) return std::nullopt;
                text += value[p];
            } else if (value[p] == '"') {
                ++p;
                break;
            } else {
                text += value[p];
            }
        }
        parameters.emplace_back(std::move(key), std::move(text));
    }
    return parameters;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace
}  // namespace lumora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumora;
    using namespace lumora::fuzz;
    const std::string name(textOf(data, size));
    const MultipartUploadBody body(std::string(kBoundary), name);
    const std::string escaped = MultipartUploadBody::escapedParameterValue(name);
    require(escaped.find_first_of("\"\r\n\\") == std::string::npos,
            "an escaped name holds no quote, CR, LF or backslash", escaped);
    require(percentDecoded(escaped) == name, "an escaped name decodes back to the name", escaped);

    const auto lines = crlfLines(body.head());
    require(lines.size() == 6 && lines[4].empty() && lines[5].empty(),
            "the head is four lines and the blank line", body.head());
    require(lines[0] == "--" + std::string(kBoundary), "the head opens the part with the boundary", lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        require(lines[i].find(kBoundary) == std::string::npos || i == 1, "no header line holds the boundary",
                lines[i]);
    }
    constexpr std::string_view kField = "Content-Disposition: ";
    require(lines[1].rfind(kField, 0) == 0, "the part names its disposition first", lines[1]);
    const auto parameters = dispositionParameters(std::string_view(lines[1]).substr(kField.size()));
    require(parameters.has_value(), "the disposition parses", lines[1]);
    require(
        parameters->size() == 2 && (*parameters)[0].first == "name" && (*parameters)[1].first == "filename",
        "the disposition carries name and filename only", lines[1]);
    require((*parameters)[0].second == escaped && (*parameters)[1].second == escaped,
            "both parameters carry the escaped name", lines[1]);
    require(lines[2] == "Content-Type: application/octet-stream" &&
                lines[3] == "Content-Transfer-Encoding: binary",
            "the part's other headers are as sent", body.head());
    require(body.tail() == "\r\n--" + std::string(kBoundary) + "--\r\n", "the tail closes the body",
            body.tail());
    return 0;
}
