/*
 * Decodes the "=?charset?form?content?=" words in header text and leaves the rest as plain text.
 * MimeEncodedWords::decode() searches for "=?", lets readEncodedWord() measure and decode what
 * starts there, and copies the text in between. Content goes through decodeQContent() or
 * decodeBContent() to raw bytes first and only then through the word's character set to UTF-8.
 * Plain text and words that fail are read leniently, so one bad word does not lose the rest.
 */
#include "Platform/Mail/MimeEncodedWords.h"

#include <optional>

#include "Platform/Foundation/Base64.h"
#include "Platform/Mail/MimeCharset.h"

namespace platform {

namespace {

int hexValueOf(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The Q form: "_" is a space, "=XX" a byte; any other "=" fails the word.
std::optional<std::string> decodeQContent(std::string_view content) {
    std::string out;
    out.reserve(content.size());
    for (std::size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c == '_') {
            out += ' ';
        } else if (c == '=') {
            // Two characters must follow the "=". In "=C3" they give 12 * 16 + 3, the byte 0xC3,
            // which may be just one piece of a character.
            if (i + 2 >= content.size()) {
                return std::nullopt;
            }
            const int high = hexValueOf(content[i + 1]);
            const int low = hexValueOf(content[i + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// The B form: standard Base64; a missing final padding is tolerated, as
// mail programs drop it.
std::optional<std::string> decodeBContent(std::string_view content) {
    std::string padded(content);
    // "YWI" has three characters and becomes "YWI=", which decodes to "ab".
    while (padded.size() % 4 != 0) {
        padded += '=';
    }
    auto bytes = Base64::decode(padded);
    if (!bytes) {
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

// There are three outcomes: length 0 is no word, a length without text is a complete word that
// could not be decoded, and a length with text is a decoded one.
struct EncodedWord {
    std::size_t length = 0;  // of the whole word, "=?" to "?=" included
    std::optional<std::string> text;
};

// Reads the word that starts at `text` ("=?..."). length 0: not a word.
EncodedWord readEncodedWord(std::string_view text) {
    EncodedWord word;
    const std::size_t charsetEnd = text.find('?', 2);
    if (charsetEnd == std::string_view::npos || charsetEnd + 2 >= text.size() ||
        text[charsetEnd + 2] != '?') {
        return word;
    }
    const char form = text[charsetEnd + 1];
    const std::size_t contentStart = charsetEnd + 3;
    // The search starts at the content, because in "=?utf-8?Q?=41?=" the "?" after the Q and the
    // "=" behind it would otherwise pass for the end.
    const std::size_t end = text.find("?=", contentStart);
    if (end == std::string_view::npos) {
        return word;
    }
    const std::string_view content = text.substr(contentStart, end - contentStart);
    if (content.find_first_of(" \t\r\n") != std::string_view::npos) {
        return word;
    }
    // Set before the charset is looked up, so that decode() can step over a word it cannot read as
    // one unit.
    word.length = end + 2;
    std::string_view charset = text.substr(2, charsetEnd - 2);
    charset = charset.substr(0, charset.find('*'));
    const MimeCharset::Encoding encoding = MimeCharset::encodingForName(charset);
    if (encoding == 0) {
        return word;
    }
    std::optional<std::string> bytes;
    if (form == 'Q' || form == 'q') {
        bytes = decodeQContent(content);
    } else if (form == 'B' || form == 'b') {
        bytes = decodeBContent(content);
    }
    if (bytes) {
        word.text = MimeCharset::decodeStrict(*bytes, encoding);
    }
    return word;
}

bool isLinearWhiteSpace(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

std::string MimeEncodedWords::decode(std::string_view text) {
    std::string out;
    std::size_t position = 0;
    std::size_t plainStart = 0;
    bool lastWasDecoded = false;
    while ((position = text.find("=?", position)) != std::string_view::npos) {
        const EncodedWord word = readEncodedWord(text.substr(position));
        if (word.length == 0) {
            // Only the "=?" is stepped over and plainStart stays, so these bytes are copied later
            // as plain text and a real word right behind them is still found.
            position += 2;
            continue;
        }
        const std::string_view plain = text.substr(plainStart, position - plainStart);
        if (word.text) {
            // White space between two decoded words only separated them.
            if (!(lastWasDecoded && isLinearWhiteSpace(plain))) {
                out += MimeCharset::decodeLenient(plain, "UTF-8");
            }
            out += *word.text;
            lastWasDecoded = true;
        } else {
            out += MimeCharset::decodeLenient(plain, "UTF-8");
            out += MimeCharset::decodeLenient(text.substr(position, word.length), "UTF-8");
            lastWasDecoded = false;
        }
        position += word.length;
        plainStart = position;
    }
    out += MimeCharset::decodeLenient(text.substr(plainStart), "UTF-8");
    return out;
}

}  // namespace platform
