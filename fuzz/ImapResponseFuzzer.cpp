// The IMAP reply reader on any bytes: values with literals, FETCH replies
// with ENVELOPE and BODYSTRUCTURE, and what the IMAP reader makes of a
// part's names and parameters.
//
// What must hold: nothing is read past a literal or the input (the
// sanitizers watch), lists stay within the depth and item caps, part
// identifiers are dotted numbers, and a part's stored file name holds only
// Latin letters, digits, dots and the hyphen after its identifier, within a
// file system's length, its row text one line of UTF-8; a header parameter
// (RFC 2231 forms included) always reads as UTF-8.
#include <cstdint>
#include <string>

#include "Email/Client/EmailClientIMAP.h"
#include "Email/Model/AttachmentNames.h"
#include "Platform/Mail/EncodedWords.h"
#include "Platform/Mail/ImapResponse.h"
#include "Platform/Mail/MimeParameters.h"
#include "fuzz/FuzzSupport.h"

namespace lumora::fuzz {
namespace {

using platform::mail::ImapValue;

// A list nested past the cap stands as NIL inside the deepest list kept.
void checkDepth(const ImapValue& v, int depth) {
    if (!v.isList()) return;
    require(depth <= platform::mail::kImapMaxDepth, "lists stay within the depth cap");
    for (const auto& item : v.items) checkDepth(item, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto wire = textOf(data, size);
    if (auto values = platform::mail::parseImapValues(wire)) {
        require(values->size() <= platform::mail::kImapMaxItems, "items stay within the cap");
        for (const auto& v : *values) {
            checkDepth(v, v.isList() ? 1 : 0);
            require(v.text.size() <= size, "no value is longer than the input");
        }
    }
    if (auto fetch = platform::mail::parseImapFetch(wire)) {
        for (const auto& part : fetch->parts) {
            require(!part.partId.empty() && part.partId.find_first_not_of("0123456789.") == std::string::npos,
                    "part identifiers are dotted numbers", part.partId);
            const auto name = EmailClientIMAP::partFileName(part.partId, part.fileName.value_or(""));
            require(name.size() <= 255, "a part's file name fits a file system", name);
            require(
                name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") ==
                    std::string::npos,
                "a part's file name is plain", name);
            require(name.find('/') == std::string::npos && name != "." && name != "..", "no path in a name",
                    name);
            const auto row = mail::attachmentRowText(part.fileName.value_or(""));
            require(platform::mail::isValidUtf8(row), "a part's row text is UTF-8", row);
            for (unsigned char c : row) require(c >= 0x20 && c != 0x7F, "a part's row is one line", row);
            const auto charset = EmailClientIMAP::charsetFromParameters(part.parameters);
            require(charset.find('"') == std::string::npos, "a charset stops at its quote", charset);
        }
    }
    // The same bytes as a header value: a parameter, RFC 2231 forms
    // included, always reads as UTF-8.
    for (const char* name : {"filename", "charset"}) {
        if (auto value = platform::mail::mimeParameter(wire, name))
            require(platform::mail::isValidUtf8(*value), "a parameter reads as UTF-8", *value);
    }
    return 0;
}

}  // namespace lumora::fuzz
