#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "Platform/Foundation/Data.h"

namespace platform {

// A failure of the MIME decoder, raised out of its calls with a text.
class MimeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The mail kit's MIME decoder (GMime 3 underneath): give it a message (a
// text, or a file that is read as it is needed, never held whole), decode,
// then read its parts by number.
//
// The parts are one level: the parts of the message's top multipart, or the
// message's own content as the one part of a message that is not
// multipart. A nested multipart part is read through a decoder of its own
// (decoderForPart), which shares what this one parsed; nesting is capped at
// kMaxNestingDepth levels.
//
// Part contents are decoded from their transfer encoding as they are read;
// writePartDecoded streams a part into a file in fixed chunks, so a large
// attachment is never in memory. Part numbers start at 0; a number past the
// last part raises MimeError.
class MimeDecoder {
public:
    static constexpr int kMaxNestingDepth = 16;
    // A message that names "multipart" more often than this (headers and
    // text, any case) is refused by decode(): parsing very many nested
    // containers takes time that grows with their number squared.
    static constexpr std::size_t kMaxMultipartContainers = 256;

    MimeDecoder();
    ~MimeDecoder();
    MimeDecoder(const MimeDecoder&) = delete;
    MimeDecoder& operator=(const MimeDecoder&) = delete;

    // Forgets the message, its headers and the decoded parts.
    void reset();
    // The message as text: its headers and body, or only its body when
    // setMessageHeaders gives the headers.
    void setMessage(std::string text);
    // The message as a file, read while decoding and while parts are read
    // (it must stay in place as long as this decoder is used).
    void setMessageFile(std::filesystem::path file);
    // Header text put before the message (a blank line ends it, added when
    // missing); empty: the message carries its own headers.
    void setMessageHeaders(std::string headers);

    // Parses the message. Raises MimeError when no message is set, its file
    // cannot be read, it has too many multiparts, or nothing can be made of
    // it.
    void decode();

    std::size_t partCount() const;
    // The part's header lines as received ("Name: value", one a line).
    std::string partHeaders(std::size_t part) const;
    // "type/subtype" in lower case ("text/plain" when the part names none).
    std::string partContentType(std::size_t part) const;
    // "attachment", "inline" (lower case) or "" when the part has none.
    std::string partContentDisposition(std::size_t part) const;
    // The file name the part gives (its disposition's "filename", else its
    // type's "name"), encoded words decoded; nothing when it gives none.
    std::optional<std::string> partFilename(std::size_t part) const;
    // The Content-ID header's value as received, angle brackets included
    // ("<img1@example>"), without white space at either end and without
    // control characters; "" when the part has none.
    std::string partContentId(std::size_t part) const;
    // Size of the decoded content in bytes (counted by decoding it).
    std::uint64_t partSize(std::size_t part) const;
    // The decoded content read as text in the part's character set
    // (MimeCharset::decodeLenient): always valid UTF-8.
    std::string partDecodedString(std::size_t part) const;
    // The decoded content's bytes (for small parts: this holds them whole).
    Data partDecodedData(std::size_t part) const;
    // Streams the decoded content into `file` (created or truncated, mode
    // 0600, a symbolic link there is refused); the number of bytes written.
    // Raises MimeError when the file cannot be written.
    std::uint64_t writePartDecoded(std::size_t part, const std::filesystem::path& file) const;

    // Whether the part is a multipart container.
    bool partIsMultipart(std::size_t part) const;
    // A decoder over the parts of a multipart part, already decoded. Raises
    // MimeError when the part is not multipart or nesting would pass
    // kMaxNestingDepth.
    std::unique_ptr<MimeDecoder> decoderForPart(std::size_t part) const;
    // 0 for a decoder of a whole message, one more for each nested level.
    int depth() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
