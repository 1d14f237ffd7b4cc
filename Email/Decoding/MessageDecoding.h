#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Data.h"

namespace platform {
class MimeDecoder;
}

namespace lumora {

// One part of a decoded message that is not its body text: what the walk
// found out about it, field for field as the message model's attachment
// record names them (EmailAttachment).
struct DecodedAttachment {
    // The part's Content-ID as the decoder reports it, angle brackets
    // included; "" (present, empty) for a part without one.
    std::optional<std::string> partID;
    // The name of the part's file inside filePath: the part's own name made
    // safe (platform::safeFileName), or "content.txt", "content.html",
    // "content.dat" for a part without a name.
    std::optional<std::string> fileName;
    // The name to show: the part's name as the message gives it (encoded
    // words decoded), or the fallback name.
    std::optional<std::string> originalFileName;
    std::string contentType;
    // Always "related" for a decoded part.
    std::string multipartMode = "related";
    // partID without "<" and ">".
    std::string cid;
    // The part's own job folder.
    std::filesystem::path filePath;
    // The decoded bytes and their Base64 text, held only for a part the body
    // refers to ("cid:" + cid occurs in the body when the part is met).
    platform::Data data;
    std::string base64data;
    double fileSize = 0;
};

// What the walk reads and writes of a message (EmailMessage and its body):
// the caller copies the header fields and the folder in, runs the walk and
// copies the results back.
struct DecodingMessage {
    // Read: the fields the mail header page shows, and the message's folder
    // (where "body.html" goes).
    std::optional<std::string> from;
    std::optional<std::string> to;
    std::optional<std::string> subject;
    std::optional<std::chrono::system_clock::time_point> date;
    std::filesystem::path filePath;

    // Written: the message's charset (the name of the set "body.html" is
    // written in and declares, whatever sets the parts after its body name)
    // and its body (the page with "cid:" addresses, the page with inline
    // images as "data:" addresses, which is what "body.html" holds, and the
    // encoding it is written in: a platform::MimeCharset number, 0 when
    // unknown), and the parts in the order they were met (appended to what
    // is there).
    std::optional<std::string> charset;
    std::optional<std::string> originalText;
    std::optional<std::string> text;
    std::uint32_t encoding = 0;
    std::vector<DecodedAttachment> attachments;
};

// The decoding of a whole message that a POP3 download brought to disk: the
// message's MIME parts walked in order into its body page ("body.html" in
// its folder), its charset and one attachment per part that is not a body
// text, each decoded into a job folder of its own.
//
//     platform::MimeDecoder decoder;
//     decoder.setMessageFile(folder / "body.dat");
//     decoder.decode();
//     DecodingMessage message{...header fields..., .filePath = folder};
//     MessageDecoding::mimeDecodeMessage(message, decoder);
//
// Failures (a part that cannot be read, a folder or file that cannot be
// written) raise platform::MimeError with a text, for the download's guard.
class MessageDecoding {
public:
    // Makes a new job folder for an attachment; nothing when it cannot.
    using FolderMaker = std::function<std::optional<std::filesystem::path>()>;

    static constexpr const char* kBodyPageName = "body.html";
    // The page's body when a message holds no text to show (a file alone).
    static constexpr const char* kNoBodyText = "Not supported, sorry.";

    MessageDecoding() = delete;

    // Walks the decoder's parts into `message`. Nested "multipart/
    // alternative" and "multipart/related" parts are walked in turn (up to
    // the decoder's nesting cap; deeper ones are left out); the page is
    // written after each walk, last after the outermost. `makeFolder`
    // defaults to PrintableContent::makePathForJob.
    static void mimeDecodeMessage(DecodingMessage& message, const platform::MimeDecoder& decoder,
                                  const FolderMaker& makeFolder = {});
};

}  // namespace lumora
