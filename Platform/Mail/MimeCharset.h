#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Character sets of mail parts by their IANA names, and the conversion of
// text between them and UTF-8 (ICU converters underneath).
//
// An encoding number stands for one character set for the life of the
// process; 0 means "no encoding known". Only names made of a charset name's
// characters (letters, digits, "-", "_", ".", ":", "+") of at most 64 bytes
// are looked up, so a header's further parameters ("utf-8;format=flowed")
// or converter options never reach the converter.
class MimeCharset {
public:
    using Encoding = std::uint32_t;

    MimeCharset() = delete;

    // Whether `name` is made only of a charset name's characters (and is
    // neither empty nor longer than 64 bytes).
    static bool isCharsetName(std::string_view name);

    // The encoding for the name, 0 when no converter knows it.
    static Encoding encodingForName(std::string_view name);

    // The canonical name of an encoding ("UTF-8", "ISO-8859-1"), nothing for
    // 0 or an unknown number.
    static std::optional<std::string> nameOfEncoding(Encoding encoding);

    // UTF-8 text written in the encoding; nothing when the encoding is
    // unknown or a character has no form in it (no substitutes).
    static std::optional<std::string> encode(std::string_view utf8, Encoding encoding);

    // Bytes in the encoding read as UTF-8 text; nothing when the encoding is
    // unknown or the bytes are not valid in it.
    static std::optional<std::string> decodeStrict(std::string_view bytes, Encoding encoding);

    // Bytes read as text whatever they hold: in the named set when it is
    // known and they are valid in it, else as UTF-8 when they are valid
    // UTF-8, else as Windows-1252 (every byte has a character there, the
    // undefined ones map to their C1 controls).
    static std::string decodeLenient(std::string_view bytes, std::string_view charsetName);
};

}  // namespace platform
