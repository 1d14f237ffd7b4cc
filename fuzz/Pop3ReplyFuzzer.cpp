// The POP3 reader's input on any bytes: a multi-line reply (dot-unstuffing
// to its terminating line), its header block, the encoded words of the
// subject and sender in both decoders, and the date reader.
//
// What must hold: unstuffing never grows a line and stops at "."; every
// decoded header value is well-formed UTF-8 when the value was; the date
// reader either reads a date or nothing.
#include <cstdint>
#include <string>

#include "Email/Client/EmailClientPOP3.h"
#include "Email/Model/MailText.h"
#include "Platform/Mail/EncodedWords.h"
#include "Platform/Mail/MailSession.h"
#include "Platform/Mail/Pop3Client.h"
#include "fuzz/FuzzSupport.h"

namespace lumora::fuzz {

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = textOf(data, size);
    std::string block;
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        auto line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto content = platform::mail::pop3Unstuff(line);
        if (!content) {
            require(line == ".", "only the dot line ends a reply");
            break;
        }
        require(content->size() <= line.size(), "unstuffing never grows a line");
        block.append(*content);
        block += "\r\n";
    }
    platform::mail::forEachHeader(block, [](const std::string& field, const std::string& value) {
        const bool valid = platform::mail::isValidUtf8(value);
        const auto decoded = EmailClientPOP3::qDecode(value);
        require(decoded.has_value(), "a value decodes to a value");
        if (valid) require(platform::mail::isValidUtf8(*decoded), "decoded words are UTF-8", value);
        const auto words = platform::mail::decodeEncodedWords(value);
        if (valid) require(platform::mail::isValidUtf8(words), "decoded words are UTF-8 (kit)", value);
        if (field == "Date") (void)mail::parseMailDate(value);
    });
    return 0;
}

}  // namespace lumora::fuzz
