/*
 * Turns message parts that were already decoded into text or list rows, working only on its
 * arguments and keeping no state. The document builder passes its charset, content ids and media
 * types through checks before they reach a header line, then adds parts in the order given. The
 * row builder makes one pass over the entries and keeps the body row at the front.
 */
#include "Email/Decoding/MessageRenditions.h"

#include "Email/Decoding/EmailPageFormatter.h"
#include "Platform/Foundation/Base64.h"

namespace lumora {

namespace {

bool isMediaTypeTokenCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!' || c == '#' || c == '$' || c == '&' ||
           c == '^' || c == '_' || c == '.' || c == '+' || c == '-';
}

bool isPlainHeaderValue(std::string_view value) {
    if (value.empty()) {
        return false;
    }
    for (char c : value) {
        // The cast matters where char is signed: a byte such as 0xC3 would be negative there,
        // count as less than 0x20 and get a UTF-8 value refused.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string MessageRenditions::safeMediaType(std::string_view contentType) {
    std::string type;
    for (char c : contentType) {
        type += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
    const auto slash = type.find('/');
    // Needs text on both sides of the first slash. "IMAGE/PNG" comes out as "image/png", while
    // "text/html; charset=x" falls back because ";" and the space are not token characters, and
    // "a/b/c" because of its second slash.
    bool plain = slash != std::string::npos && slash > 0 && slash + 1 < type.size() && type.size() <= 127;
    for (std::size_t i = 0; plain && i < type.size(); ++i) {
        plain = i == slash || isMediaTypeTokenCharacter(type[i]);
    }
    return plain ? type : "application/octet-stream";
}

std::string MessageRenditions::dataAddress(std::string_view contentType, std::string_view base64) {
    return "data:" + safeMediaType(contentType) + ";base64," + std::string(base64);
}

std::size_t MessageRenditions::replaceEvery(std::string& text, std::string_view from, std::string_view to) {
    // An empty search text is found at every position without moving on, so the loop below would
    // not end.
    if (from.empty()) {
        return 0;
    }
    std::string out;
    std::size_t count = 0;
    std::size_t start = 0;
    std::size_t found;
    while ((found = text.find(from, start)) != std::string::npos) {
        out.append(text, start, found - start);
        out += to;
        // The search goes on behind the match in the old text, so inserted text is not searched
        // again. With "aa" replaced by "b", "aaa" becomes "ba" and the count is 1.
        start = found + from.size();
        ++count;
    }
    if (count > 0) {
        out.append(text, start, std::string::npos);
        text = std::move(out);
    }
    return count;
}

std::optional<std::string> MessageRenditions::mht(const std::optional<std::string>& originalText,
                                                  const std::optional<std::string>& charset,
                                                  std::span<const MhtPart> parts, std::string_view boundary) {
    if (!originalText) {
        return std::nullopt;
    }
    const std::string name = EmailPageFormatter::pageCharsetName(charset);
    const std::string b(boundary);
    std::string out = "Mime-Version: 1.0\n";
    out += "Content-Type: multipart/related; boundary=\"" + b + "\"; type=\"text/html\"; charset=\"" + name +
           "\"\n";
    out += "\n--" + b + "\n";
    out += "Content-Type: text/html; charset=\"" + name + "\"\n\n";
    out += *originalText;
    out += "\n";
    for (const MhtPart& part : parts) {
        if (part.data == nullptr || part.multipartMode != "related" || !isPlainHeaderValue(part.cid)) {
            continue;
        }
        // Searches all that is written so far, not just the page, so a part can be kept because an
        // earlier part's text refers to it. The order of the parts therefore matters.
        if (out.find("cid:" + std::string(part.cid)) == std::string::npos) {
            continue;
        }
        out += "\n--" + b + "\n";
        out += "Content-ID: " + std::string(part.cid) + "\n";
        out += "Content-Type: " + safeMediaType(part.contentType) + "\n";
        out += "Content-Transfer-Encoding: base64\n\n";
        out += part.base64data.empty() ? platform::Base64::encode(*part.data) : std::string(part.base64data);
        out += "\n";
    }
    out += "\n--" + b + "--\n";
    return out;
}

std::vector<DecodedPartRow> MessageRenditions::printablePartRows(std::span<const PrintablePartEntry> parts,
                                                                 std::string bodyTitle) {
    std::vector<DecodedPartRow> rows;
    rows.push_back({std::move(bodyTitle), std::nullopt, true});
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const PrintablePartEntry& part = parts[i];
        if (!part.partID) {
            continue;
        }
        if (part.multipartMode == "alternative") {
            // The front row exists from the start, so this is valid for any entry. The stored
            // number is the position in the input, skipped entries included: a named part behind
            // one without a partID gets 1.
            rows.front().part = i;
        } else if (part.multipartMode == "mixed" && !part.fileName) {
            if (!rows.front().part) {
                rows.front().part = i;
            }
        } else if ((part.multipartMode == "mixed" || part.multipartMode == "related") && part.fileName &&
                   !part.fileName->empty()) {
            rows.push_back({part.originalFileName.value_or(""), i, true});
        }
    }
    return rows;
}

}  // namespace lumora
