/*
 * Cleans a part's name in two stages: the row text is decoded and stripped of control characters,
 * and the file name is cut from that same row text.
 */
#include "Email/Model/AttachmentNames.h"

#include "Platform/Foundation/SafeFileName.h"
#include "Platform/Mail/MimeCharset.h"

namespace lumora::mail {

std::string attachmentRowText(std::string_view name) {
    const std::string text = platform::MimeCharset::decodeLenient(name, "UTF-8");
    std::string out;
    out.reserve(text.size());
    // Bytes can be scanned singly because in valid UTF-8 neither ASCII values nor the lead bytes
    // 0xC2 and 0xE2 occur as continuation bytes.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) continue;
        // U+0080 to U+009F.
        if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            ++i;
            continue;
        }
        // U+2028 and U+2029.
        if (byte == 0xE2 && text.compare(i + 1, 1, "\x80") == 0 && i + 2 < text.size() &&
            (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
            // Two here and one from the loop pass the whole three-byte character.
            i += 2;
            continue;
        }
        out += text[i];
    }
    return out;
}

std::string attachmentFileName(std::string_view name, std::string_view fallback) {
    std::string text = attachmentRowText(name);
    // "C:\docs\a.pdf" becomes "a.pdf"; a name ending in a separator becomes empty.
    if (const auto separator = text.find_last_of("/\\"); separator != std::string::npos)
        text.erase(0, separator + 1);
    return platform::safeFileName(text, fallback);
}

}  // namespace lumora::mail
