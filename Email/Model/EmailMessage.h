#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Data.h"

namespace lumora {

// One MIME part of a message: an attachment, an alternative body or an
// inline image. Texts are absent until a reader or a download sets them;
// an absent file name and an empty one mean different things to the
// printable-parts list.
class EmailAttachment {
public:
    std::optional<std::string> partID;
    std::optional<std::string> fileName;
    std::optional<std::string> originalFileName;
    std::optional<std::string> contentType;
    // "alternative", "mixed" or "related".
    std::optional<std::string> multipartMode;
    std::optional<std::string> charset;
    std::optional<std::string> cid;
    std::optional<platform::Data> data;
    std::optional<std::string> base64data;
    // An HTML part's text as it was fetched and read, before it was framed
    // and its pictures went in: a later download of the part renders its
    // page and "cid:" form from it, as the first did.
    std::optional<std::string> fetchedText;
    double fileSize = 0;

    // The part's folder: the first read makes a new job folder, every later
    // read (from any thread) answers the same one.
    std::filesystem::path getFilePath();
    void setFilePath(std::filesystem::path path);

private:
    std::mutex pathMutex_;
    std::optional<std::filesystem::path> filePath_;
};

// The rendered body texts of a message.
class EmailBody {
public:
    // The page as the latest download left it (inline images as "cid:").
    std::optional<std::string> originalText;
    // The working copy with inline images as "data:" addresses.
    std::optional<std::string> text;
    // The platform's text-encoding number of the body's character set.
    std::uint32_t encoding = 0;
};

// One row of the printable-parts list: no part stands for the body itself.
struct PrintablePartRow {
    std::string title{};
    std::shared_ptr<EmailAttachment> part{};
    bool selected = true;
};

// One row of the related-parts list; the text slot is filled by the
// download that writes the part's inline data.
struct RelatedPartRow {
    std::shared_ptr<EmailAttachment> part{};
    std::string text{};
};

// One mail message as a reader listed it and a download filled it.
class EmailMessage {
public:
    std::optional<std::string> messageID;
    std::optional<std::string> from;
    std::optional<std::string> to;
    std::optional<std::string> subject;
    std::optional<std::string> dateStr;
    std::optional<std::chrono::system_clock::time_point> date;
    std::optional<std::string> charset;
    std::optional<std::string> text;
    std::shared_ptr<EmailBody> body;
    // Absent until the first part is added.
    std::optional<std::vector<std::shared_ptr<EmailAttachment>>> attachments;
    // Place counted from the newest message (0 = newest).
    std::int32_t setPosition = 0;
    double fileSize = 0;
    // What the server calls this message for as long as it keeps it: the
    // IMAP UID or the POP3 UIDL recorded when the message was listed. A
    // download addresses the message by it, so the message opened is the
    // message listed even when the mailbox changed in between.
    std::optional<std::string> serverUid;
    // The server listed the message but its structure could not be read
    // (nested past the reader's cap): it has no parts; over IMAP its body
    // comes whole and is read by the decoder, within the decoder's own cap.
    bool partsUnreadable = false;

    // The message's folder, made on first read (see EmailAttachment).
    std::filesystem::path getFilePath();
    void setFilePath(std::filesystem::path path);

    // Newest first: negative when this message sorts before `other`.
    int compare(const EmailMessage& other) const;

    std::vector<PrintablePartRow> getParsedArray() const;
    std::vector<RelatedPartRow> getRelatedPartsArray() const;
    // The single-file rendition of the rendered body; nothing without
    // body.originalText.
    std::optional<std::string> getMHT() const;

    static std::string base64StringFromData(const platform::Data& data, std::size_t length);

    void addAttachment(std::shared_ptr<EmailAttachment> part);

private:
    std::mutex pathMutex_;
    std::optional<std::filesystem::path> filePath_;
};

}  // namespace lumora
