#include "Email/Decoding/MessageDecoding.h"

#include <stdlib.h>
#include <unistd.h>

#include <utility>

#include "Email/Decoding/EmailPageFormatter.h"
#include "Email/Decoding/MessageRenditions.h"
#include "Email/Model/AttachmentNames.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Mail/MailSession.h"
#include "Platform/Mail/MimeCharset.h"
#include "Platform/Mail/MimeDecoder.h"
#include "Platform/Mail/MimeParameters.h"
#include "Sources/Model/PrintableContent.h"

namespace lumora {

namespace {

std::string asciiLowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
}

// The charset parameter of a part's Content-Type; "UTF-8" when it names
// none.
std::string charsetOfPartHeaders(std::string_view headers) {
    std::optional<std::string> charset;
    platform::mail::forEachHeader(headers, [&](const std::string& name, const std::string& value) {
        if (asciiLowercase(name) == "content-type") charset = platform::mail::mimeParameter(value, "charset");
    });
    return charset.value_or("UTF-8");
}

// The name a part without one is stored under, by its type.
std::string fallbackPartFileName(std::string_view contentType) {
    if (contentType == "text/plain") return "content.txt";
    if (contentType == "text/html") return "content.html";
    return "content.dat";
}

std::string withoutAngleBrackets(std::string_view id) {
    std::string out;
    for (char c : id) {
        if (c != '<' && c != '>') out += c;
    }
    return out;
}

// One walk over a message: the body met last (to frame it again, once,
// when its page cannot be written in its own charset) and the inline images
// put into it since.
class DecodingWalk {
public:
    DecodingWalk(DecodingMessage& message, const MessageDecoding::FolderMaker& makeFolder)
        : message_(message), makeFolder_(makeFolder) {}

    void pass(const platform::MimeDecoder& decoder) {
        for (std::size_t i = 0; i < decoder.partCount(); ++i) {
            walkPart(decoder, i);
        }
        writePage();
    }

private:
    enum class BodyKind { PlainText, Html };
    struct BodySource {
        BodyKind kind = BodyKind::Html;
        std::string text;
    };

    std::string framedPage(const std::string& body, const std::string& charset) const {
        return EmailPageFormatter::formatHTMLMessageWithFromToSubjectDateBodyCharset(
            message_.from, message_.to, message_.subject, message_.date, body, charset);
    }

    std::string pageOf(const BodySource& source, const std::string& charset) const {
        if (source.kind == BodyKind::PlainText) {
            return framedPage(EmailPageFormatter::plainTextPage(charset, source.text,
                                                                EmailPageFormatter::kPlainTextClosing),
                              charset);
        }
        return framedPage(source.text, charset);
    }

    void setBody(BodySource source, std::uint32_t encoding) {
        body_ = std::move(source);
        inlineAddresses_.clear();
        pageCharset_ = message_.charset.value_or("UTF-8");
        message_.originalText = pageOf(*body_, pageCharset_);
        message_.text = message_.originalText;
        message_.encoding = encoding;
    }

    void walkPart(const platform::MimeDecoder& decoder, std::size_t part) {
        message_.charset = charsetOfPartHeaders(decoder.partHeaders(part));
        const std::uint32_t encoding = platform::MimeCharset::encodingForName(*message_.charset);
        const std::string type = decoder.partContentType(part);
        if (type == "text/plain" && decoder.partContentDisposition(part) != "attachment") {
            setBody({BodyKind::PlainText, decoder.partDecodedString(part)}, encoding);
        } else if (type == "text/html") {
            setBody({BodyKind::Html, decoder.partDecodedString(part)}, encoding);
        } else if (type == "multipart/alternative" || type == "multipart/related") {
            if (!decoder.partIsMultipart(part)) {
                return;
            }
            if (decoder.depth() + 1 > platform::MimeDecoder::kMaxNestingDepth) {
                return;  // nested past the cap: left out, not a failure
            }
            pass(*decoder.decoderForPart(part));
        } else {
            addAttachment(decoder, part);
        }
    }

    void addAttachment(const platform::MimeDecoder& decoder, std::size_t part) {
        DecodedAttachment attachment;
        attachment.contentType = decoder.partContentType(part);
        const std::string fallback = fallbackPartFileName(attachment.contentType);
        const std::optional<std::string> name = decoder.partFilename(part);
        // The row's text and the saved name: never a path, never two lines.
        const std::string shown = mail::attachmentRowText(name.value_or(""));
        attachment.originalFileName = shown.empty() ? fallback : shown;
        attachment.fileName = mail::attachmentFileName(name.value_or(""), fallback);
        attachment.partID = decoder.partContentId(part);
        attachment.cid = withoutAngleBrackets(*attachment.partID);

        auto folder = makeFolder_ ? makeFolder_() : PrintableContent::makePathForJob();
        if (!folder) {
            throw platform::MimeError("The attachment's folder cannot be made.");
        }
        attachment.filePath = *folder;
        attachment.fileSize =
            static_cast<double>(writePartFile(decoder, part, *folder, *attachment.fileName));

        // Only an image the body refers to is held (and put into the page).
        const std::string reference = "cid:" + attachment.cid;
        if (!attachment.cid.empty() && message_.text && message_.text->find(reference) != std::string::npos) {
            auto bytes = platform::AtomicFile::read(*folder / *attachment.fileName);
            if (!bytes) {
                throw platform::MimeError("The attachment's file cannot be read.");
            }
            attachment.data = platform::dataFromString(*bytes);
            attachment.base64data = platform::Base64::encode(*bytes);
            std::string address =
                MessageRenditions::dataAddress(attachment.contentType, attachment.base64data);
            MessageRenditions::replaceEvery(*message_.text, reference, address);
            inlineAddresses_.emplace_back(reference, std::move(address));
        }
        message_.attachments.push_back(std::move(attachment));
    }

    // Streams the part into a temporary file in the folder, then renames it
    // to its name: a reader never sees half a file.
    static std::uint64_t writePartFile(const platform::MimeDecoder& decoder, std::size_t part,
                                       const std::filesystem::path& folder, const std::string& name) {
        std::string temporary = (folder / ".part-XXXXXX").string();
        const int fd = ::mkstemp(temporary.data());
        if (fd < 0) {
            throw platform::MimeError("The attachment's file cannot be written.");
        }
        ::close(fd);
        std::uint64_t size = 0;
        try {
            size = decoder.writePartDecoded(part, temporary);
        } catch (...) {
            ::unlink(temporary.c_str());
            throw;
        }
        std::error_code error;
        std::filesystem::rename(temporary, folder / name, error);
        if (error) {
            ::unlink(temporary.c_str());
            throw platform::MimeError("The attachment's file cannot be written.");
        }
        return size;
    }

    void writePage() {
        const std::filesystem::path page = message_.filePath / MessageDecoding::kBodyPageName;
        if (message_.text) {
            if (auto bytes = platform::MimeCharset::encode(*message_.text, message_.encoding)) {
                if (!platform::AtomicFile::write(page, *bytes)) {
                    // The parts after the body named sets of their own: the
                    // message's set is the one its page is written in, which
                    // the preview reads it in and the printed forms declare.
                    message_.charset = pageCharset_;
                    return;
                }
            }
        }
        // The page cannot be written in its charset: frame the body once
        // more, from its own text, as UTF-8 (with the same inline images).
        message_.charset = "UTF-8";
        pageCharset_ = "UTF-8";
        if (body_) {
            message_.originalText = pageOf(*body_, "UTF-8");
            std::string text = *message_.originalText;
            for (const auto& [reference, address] : inlineAddresses_) {
                MessageRenditions::replaceEvery(text, reference, address);
            }
            message_.text = std::move(text);
        } else {
            // No text at all (a file alone): the page says so, as the IMAP
            // road's does, and is the body of the MHT rendition too.
            message_.originalText = framedPage(MessageDecoding::kNoBodyText, "UTF-8");
            message_.text = message_.originalText;
        }
        message_.encoding = platform::MimeCharset::encodingForName("UTF-8");
        if (auto error = platform::AtomicFile::write(page, *message_.text)) {
            throw platform::MimeError("The message page cannot be written.");
        }
    }

    DecodingMessage& message_;
    const MessageDecoding::FolderMaker& makeFolder_;
    std::optional<BodySource> body_;
    std::string pageCharset_ = "UTF-8";
    std::vector<std::pair<std::string, std::string>> inlineAddresses_;
};

}  // namespace

void MessageDecoding::mimeDecodeMessage(DecodingMessage& message, const platform::MimeDecoder& decoder,
                                        const FolderMaker& makeFolder) {
    DecodingWalk(message, makeFolder).pass(decoder);
}

}  // namespace lumora
