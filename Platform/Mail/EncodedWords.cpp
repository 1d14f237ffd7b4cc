/*
 * Checks and converts the bytes of mail text. UTF-8 validation and Latin-1 conversion work byte by
 * byte, named character sets go through ICU, and encoded words are handed to the MIME decoder. The
 * functions share no state.
 */
#include "Platform/Mail/EncodedWords.h"

#include <unicode/ucnv.h>

#include <memory>

#include "Platform/Mail/MimeEncodedWords.h"

namespace platform::mail {

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t n = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            n = 1;
            cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            n = 2;
            cp = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // Refuses a sequence cut off by the end: for E2 82 alone, i is 0 and n is 2, and 0 + 2 >=
        // 2.
        if (i + n >= text.size()) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3f);
        }
        // Refuses overlong forms, surrogates and values past the Unicode range. C0 80 gives cp 0,
        // below 0x80; ED A0 80 gives 0xD800.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10ffff)) ||
            (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += n + 1;
    }
    return true;
}

std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // The two top bits go into the first byte and the six low ones into the second: E9
            // becomes C3 A9.
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

std::optional<std::string> toUtf8(std::string_view bytes, std::string_view charset) {
    const std::string name(charset);
    if (name.empty() || name.size() > 64) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, decltype(&ucnv_close)> from(ucnv_open(name.c_str(), &status), ucnv_close);
    if (U_FAILURE(status) || !from) return std::nullopt;
    // ICU replaces invalid bytes by default; stopping instead turns them into the failure tested
    // below.
    ucnv_setToUCallBack(from.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    std::unique_ptr<UConverter, decltype(&ucnv_close)> to(ucnv_open("UTF-8", &status), ucnv_close);
    if (U_FAILURE(status) || !to) return std::nullopt;
    // Room for four output bytes per input byte and some spare; running out would count as a
    // failure. The string is cut to the written length afterwards.
    std::string out(bytes.size() * 4 + 16, '\0');
    const char* source = bytes.data();
    char* target = out.data();
    ucnv_convertEx(to.get(), from.get(), &target, out.data() + out.size(), &source,
                   bytes.data() + bytes.size(), nullptr, nullptr, nullptr, nullptr, true, true, &status);
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(static_cast<std::size_t>(target - out.data()));
    return out;
}

std::string decodeEncodedWords(std::string_view text) {
    // One reading of encoded words for every header and name of both
    // protocols: the MIME decoder's.
    return platform::MimeEncodedWords::decode(text);
}

}  // namespace platform::mail
