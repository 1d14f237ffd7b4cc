#include "Platform/Mail/EncodedWords.h"

#include <unicode/ucnv.h>

#include <cctype>
#include <memory>

#include "Platform/Foundation/AsciiText.h"
#include "Platform/Foundation/Base64.h"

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
        if (i + n >= text.size()) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3f);
        }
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
    ucnv_setToUCallBack(from.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    std::unique_ptr<UConverter, decltype(&ucnv_close)> to(ucnv_open("UTF-8", &status), ucnv_close);
    if (U_FAILURE(status) || !to) return std::nullopt;
    std::string out(bytes.size() * 4 + 16, '\0');
    const char* source = bytes.data();
    char* target = out.data();
    ucnv_convertEx(to.get(), from.get(), &target, out.data() + out.size(), &source,
                   bytes.data() + bytes.size(), nullptr, nullptr, nullptr, nullptr, true, true, &status);
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(static_cast<std::size_t>(target - out.data()));
    return out;
}

namespace {

std::optional<std::string> decodeQ(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '_') {
            out += ' ';
        } else if (c == '=') {
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hexDigitValue(text[i + 1]);
            const int lo = hexDigitValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> decodeB(std::string_view text) {
    std::string padded(text);
    while (padded.size() % 4 != 0) padded += '=';
    auto bytes = Base64::decode(padded);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// One encoded word at the start of `text`: its decoded text and length.
std::optional<std::pair<std::string, std::size_t>> decodeWord(std::string_view text) {
    if (text.substr(0, 2) != "=?") return std::nullopt;
    const auto q1 = text.find('?', 2);
    if (q1 == std::string_view::npos || q1 + 2 >= text.size() || text[q1 + 2] != '?') return std::nullopt;
    const auto end = text.find("?=", q1 + 3);
    if (end == std::string_view::npos) return std::nullopt;
    auto charset = text.substr(2, q1 - 2);
    // RFC 2231 language suffix: "utf-8*en".
    if (auto star = charset.find('*'); star != std::string_view::npos) charset = charset.substr(0, star);
    const char form = static_cast<char>(std::toupper(static_cast<unsigned char>(text[q1 + 1])));
    const auto payload = text.substr(q1 + 3, end - q1 - 3);
    if (payload.find(' ') != std::string_view::npos) return std::nullopt;
    std::optional<std::string> bytes;
    if (form == 'Q') bytes = decodeQ(payload);
    if (form == 'B') bytes = decodeB(payload);
    if (!bytes) return std::nullopt;
    auto decoded = toUtf8(*bytes, charset);
    if (!decoded) return std::nullopt;
    return std::make_pair(std::move(*decoded), end + 2);
}

}  // namespace

std::string decodeEncodedWords(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    bool lastWasWord = false;
    std::string pendingSpace;
    while (i < text.size()) {
        if (text.compare(i, 2, "=?") == 0) {
            if (auto word = decodeWord(text.substr(i))) {
                if (!lastWasWord) out += pendingSpace;
                pendingSpace.clear();
                out += word->first;
                i += word->second;
                lastWasWord = true;
                continue;
            }
        }
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            pendingSpace += c;
        } else {
            out += pendingSpace;
            pendingSpace.clear();
            out += c;
            lastWasWord = false;
        }
        ++i;
    }
    out += pendingSpace;
    return out;
}

}  // namespace platform::mail
