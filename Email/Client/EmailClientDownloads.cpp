// The mail client's downloads: the IMAP body page, one IMAP part (with the
// inline images of an HTML part), and the whole POP3 message with its
// decoding walk; and the page operations they frame bodies with.
#include <system_error>

#include "Email/Client/EmailClient.h"
#include "Email/Decoding/EmailPageFormatter.h"
#include "Email/Decoding/MessageDecoding.h"
#include "Email/Decoding/MessageRenditions.h"
#include "Platform/Foundation/AsciiText.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/SafeFileName.h"
#include "Platform/Mail/EncodedWords.h"
#include "Platform/Mail/MailError.h"
#include "Platform/Mail/MimeCharset.h"
#include "Platform/Mail/MimeParameters.h"
#include "Platform/Runtime/Runtime.h"

namespace lumora {

namespace {

constexpr const char* kEncodingError = "Message encoding error!";
constexpr const char* kNotSupported = "Email encoding is not supported.";

bool fileExists(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::is_regular_file(file, error);
}

void removeFile(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::remove(file, error);
}

// The name a part without one is stored under, by its type. An inline part
// of an HTML part is named by its part number too, so that two nameless
// images of one page do not share one file.
std::string partFileName(const EmailAttachment& part, bool nested) {
    const std::string type = platform::asciiLowercased(part.contentType.value_or(""));
    std::string fallback = type == "text/plain"  ? "content.txt"
                           : type == "text/html" ? "content.html"
                                                 : "content.dat";
    if (nested && part.partID) {
        const auto dot = fallback.find('.');
        fallback = fallback.substr(0, dot) + "-" + platform::safeFileName(*part.partID, "part") +
                   fallback.substr(dot);
    }
    const std::string name = part.fileName.value_or("");
    if (name.empty()) return fallback;
    // A name is a name inside the folder, never a path.
    return platform::safeFileName(name, fallback);
}

// The Content-ID a part's MIME header names, without its angle brackets.
std::optional<std::string> contentIdOfHeaders(const std::string& headers) {
    const std::string key = "content-id: <";
    const auto at = platform::asciiLowercased(headers).find(key);
    if (at == std::string::npos) return std::nullopt;
    const auto start = at + key.size();
    const auto end = headers.find('>', start);
    if (end == std::string::npos) return std::nullopt;
    std::string id = headers.substr(start, end - start);
    if (id.empty() || id.find_first_of("\r\n\"' ") != std::string::npos) return std::nullopt;
    return id;
}

// The walk of a multipart body for its text: the last plain-text or HTML
// part met (nested alternatives and related parts included, attachments
// left out) with the text before framing.
struct BodyCandidate {
    std::string page;
    std::string original;
};

void findBodyText(const platform::MimeDecoder& decoder, std::optional<BodyCandidate>& candidate) {
    for (std::size_t i = 0; i < decoder.partCount(); ++i) {
        const std::string type = decoder.partContentType(i);
        if (decoder.partIsMultipart(i)) {
            if (decoder.depth() + 1 <= platform::MimeDecoder::kMaxNestingDepth)
                findBodyText(*decoder.decoderForPart(i), candidate);
            continue;
        }
        if (decoder.partContentDisposition(i) == "attachment") continue;
        if (type == "text/plain") {
            std::string text = decoder.partDecodedString(i);
            candidate = BodyCandidate{
                EmailPageFormatter::plainTextPage("UTF-8", text, EmailPageFormatter::kPlainTextClosing),
                text};
        } else if (type == "text/html") {
            std::string text = decoder.partDecodedString(i);
            candidate = BodyCandidate{text, text};
        }
    }
}

// A body the page shows as text (a type the header names, lower case); no
// Content-Type at all means plain text.
bool isTextType(const std::string& type) {
    return type.empty() || type.starts_with("text/");
}

// The parts a body refers to as "cid:" put into its page as "data:"
// addresses of their own (checked) media type, from the message text that
// is already here; the listed part with that Content-ID keeps the bytes for
// the MHT rendition.
void embedRelatedParts(const platform::MimeDecoder& decoder, std::string& page, EmailMessage& message) {
    for (std::size_t i = 0; i < decoder.partCount(); ++i) {
        if (decoder.partIsMultipart(i)) {
            if (decoder.depth() + 1 <= platform::MimeDecoder::kMaxNestingDepth)
                embedRelatedParts(*decoder.decoderForPart(i), page, message);
            continue;
        }
        std::string cid;
        for (char c : decoder.partContentId(i))
            if (c != '<' && c != '>') cid += c;
        const std::string reference = "cid:" + cid;
        if (cid.empty() || page.find(reference) == std::string::npos) continue;
        auto data = decoder.partDecodedData(i);
        std::string base64 = platform::Base64::encode(platform::viewOfData(data));
        MessageRenditions::replaceEvery(page, reference,
                                        MessageRenditions::dataAddress(decoder.partContentType(i), base64));
        if (!message.attachments) continue;
        for (auto& part : *message.attachments) {
            if (part->cid != cid) continue;
            part->data = data;
            part->base64data = base64;
        }
    }
}

}  // namespace

std::string EmailClient::getBodyName() {
    return MessageDecoding::kBodyPageName;
}

platform::ThreadId EmailClient::emailThread() const {
    std::lock_guard lock(threadMutex_);
    return emailThread_;
}

std::string EmailClient::formatHTMLMessageWithFromToSubjectDateBodyCharset(
    const std::optional<std::string>& from, const std::optional<std::string>& to,
    const std::optional<std::string>& subject, std::optional<std::chrono::system_clock::time_point> date,
    const std::optional<std::string>& body, const std::optional<std::string>& charset) {
    return EmailPageFormatter::formatHTMLMessageWithFromToSubjectDateBodyCharset(from, to, subject, date,
                                                                                 body, charset);
}

std::string EmailClient::simplifiedEmailAddress(const std::optional<std::string>& list) {
    return EmailPageFormatter::simplifiedEmailAddress(list);
}

std::string EmailClient::escapeHTMLEntities(std::string_view text) {
    return EmailPageFormatter::escapeHTMLEntities(text);
}

std::string EmailClient::stripHTMLTag(std::string_view text) {
    return EmailPageFormatter::stripHTMLTag(text);
}

std::shared_ptr<EmailClientMessageDelegate> EmailClient::messageDelegate() const {
    std::lock_guard lock(delegateMutex_);
    return localMessageDelegate_;
}

void EmailClient::reportMessageError(const std::string& text) {
    if (isCancelled_.load()) return;
    if (auto d = messageDelegate()) d->messageError(text);
}

void EmailClient::startWorker(std::function<void()> work) {
    std::lock_guard lock(threadMutex_);
    if (closing_.load()) return;
    // A Runtime thread: while it waits on the mail server the test clock
    // holds still, as it does for every exchange of ours.
    workers_.push_back(platform::Runtime::startThread("mail.download", [this, work = std::move(work)] {
        if (!closing_.load()) work();
    }));
}

// The message is addressed by what its reader recorded at the listing; a
// message without it was never listed and cannot be told from another.
static const std::string& listedUid(const EmailMessage& message) {
    if (!message.serverUid || message.serverUid->empty())
        throw platform::mail::MailError(platform::mail::kMailMessageGone);
    return *message.serverUid;
}

std::optional<std::filesystem::path> EmailClient::fetchIMAPEmailBodySync(
    std::shared_ptr<EmailAttachment> bodyPart, int, std::shared_ptr<EmailMessage> message,
    const std::filesystem::path& guid, const std::vector<PrintablePartRow>&) {
    std::lock_guard reader(readerMutex_);
    const std::filesystem::path page = guid / getBodyName();
    setCancelled(false);
    if (!emailIMAP_ || !message) return std::nullopt;
    const std::filesystem::path bodyFile = guid / "body.dat";
    try {
        connectIfDisconnected();
        emailIMAP_->config("CodePage=0");
        emailIMAP_->config("AutoDecodeParts=True");
        emailIMAP_->setLocalFile(bodyFile);
        emailIMAP_->setMessageUid(listedUid(*message));
        emailIMAP_->config("CodePage=4");
        // The header says what the body is: a multipart message comes whole
        // (its related pictures with it, each once), a text alone as part
        // "1", and a single part of another type is not fetched as a body
        // (it is offered as a part of its own).
        emailIMAP_->fetchMessageHeaders();
        const std::string type = platform::asciiLowercased(emailIMAP_->messageContentType());
        if (type.starts_with("multipart/")) {
            emailIMAP_->fetchMessageText();
        } else if (isTextType(type)) {
            emailIMAP_->fetchMessagePart("1");
        }
        const std::string rendered = renderBody(message, bodyFile);
        if (!rendered.empty()) {
            if (platform::AtomicFile::write(page, rendered)) throw platform::mail::MailError(kNotSupported);
        }
    } catch (const std::exception& e) {
        reportMessageError(e.what());
        return std::nullopt;
    }
    if (fileExists(page)) {
        if (auto d = messageDelegate(); d && !isCancelled_.load()) d->downloadComplete(page, bodyPart);
    } else {
        reportMessageError(kNotSupported);
    }
    return page;
}

// The page of a fetched body ("" after an encoding error, already reported).
std::string EmailClient::renderBody(const std::shared_ptr<EmailMessage>& message,
                                    const std::filesystem::path& bodyFile) {
    EmailMessage& m = *message;
    // The set is the one this download's headers name, not an earlier
    // download's.
    m.charset.reset();
    platform::mail::forEachHeader(emailIMAP_->messageHeaders(),
                                  [&](const std::string& name, const std::string& value) {
                                      if (platform::asciiLowercased(name) == "content-type")
                                          m.charset = platform::mail::mimeParameter(value, "charset");
                                      if (name == "To") m.to = platform::mail::decodeEncodedWords(value);
                                  });
    if (!m.charset || m.charset->empty()) m.charset = "US-ASCII";
    const std::string type = platform::asciiLowercased(emailIMAP_->messageContentType());
    if (!m.body) m.body = std::make_shared<EmailBody>();
    const bool multipart = type.starts_with("multipart/");
    // The body is read in its own character set (an ISO-8859 body is not
    // UTF-8); a set no converter knows is an encoding error.
    const auto encoding = platform::MimeCharset::encodingForName(*m.charset);
    if ((multipart || isTextType(type)) && (encoding == 0 || !fileExists(bodyFile))) {
        reportMessageError(kEncodingError);
        return {};
    }
    std::string body;
    // Without any text the page says so, and so does its single-file form,
    // as on the POP3 road.
    if (!multipart && !isTextType(type)) {
        m.body->originalText = MessageDecoding::kNoBodyText;
        body = MessageDecoding::kNoBodyText;
    } else if (multipart) {
        // Each part is read in its own set by the decoder.
        mime_.reset();
        mime_.setMessageHeaders(emailIMAP_->messageHeaders());
        mime_.setMessageFile(bodyFile);
        mime_.decode();
        std::optional<BodyCandidate> candidate;
        findBodyText(mime_, candidate);
        if (candidate) {
            m.body->originalText = candidate->original;
            body = std::move(candidate->page);
            embedRelatedParts(mime_, body, m);
        } else {
            m.body->originalText = MessageDecoding::kNoBodyText;
            body = MessageDecoding::kNoBodyText;
        }
    } else {
        const auto bytes = platform::AtomicFile::read(bodyFile);
        const auto text = bytes ? platform::MimeCharset::decodeStrict(*bytes, encoding) : std::nullopt;
        if (!text) {
            reportMessageError(kEncodingError);
            return {};
        }
        m.body->originalText = *text;
        body = type.starts_with("text/html")
                   ? *text
                   : EmailPageFormatter::plainTextPage("UTF-8", *text,
                                                       EmailPageFormatter::kPlainTextClosingSinglePart);
    }
    m.charset = "UTF-8";
    return formatHTMLMessageWithFromToSubjectDateBodyCharset(m.from, m.to, m.subject, m.date, body,
                                                             m.charset);
}

void EmailClient::fetchIMAPEmailBody(std::shared_ptr<EmailAttachment> bodyPart, int position,
                                     std::shared_ptr<EmailMessage> message, std::filesystem::path guid,
                                     std::vector<PrintablePartRow> mArray) {
    startWorker([this, bodyPart, position, message, guid = std::move(guid), mArray = std::move(mArray)] {
        fetchIMAPEmailBodySync(bodyPart, position, message, guid, mArray);
    });
}

std::filesystem::path EmailClient::fetchIMAPEmailPartSync(std::shared_ptr<EmailAttachment> part, int,
                                                          std::shared_ptr<EmailMessage> message,
                                                          const std::filesystem::path& guid) {
    std::lock_guard reader(readerMutex_);
    setCancelled(false);
    return fetchPart(part, message, guid, true, false);
}

void EmailClient::fetchIMAPEmailPart(std::shared_ptr<EmailAttachment> part, int position,
                                     std::shared_ptr<EmailMessage> message, std::filesystem::path guid) {
    startWorker([this, part, position, message, guid = std::move(guid)] {
        fetchIMAPEmailPartSync(part, position, message, guid);
    });
}

std::filesystem::path EmailClient::fetchPart(const std::shared_ptr<EmailAttachment>& part,
                                             const std::shared_ptr<EmailMessage>& message,
                                             const std::filesystem::path& guid, bool report, bool nested) {
    const std::string name = part ? partFileName(*part, nested) : "content.dat";
    const std::filesystem::path file = guid / name;
    if (emailIMAP_ && part && message) {
        try {
            connectIfDisconnected();
            emailIMAP_->config("CodePage=0");
            emailIMAP_->config("AutoDecodeParts=True");
            emailIMAP_->setLocalFile(file);
            emailIMAP_->setMessageUid(listedUid(*message));
            // A message whose structure could not be read has no part to ask
            // for; its body still comes whole, without the structure.
            if (message->partsUnreadable) throw platform::mail::MailError(platform::mail::kMailProtocol);
            // A page rendered before whose text is not at hand cannot give
            // the "cid:" form again: the part comes anew.
            const bool renders = name == "content.html" && !nested;
            if (renders && !part->fetchedText) removeFile(file);
            const bool fetched = !fileExists(file);
            if (fetched) {
                emailIMAP_->config("CodePage=4");
                {
                    std::lock_guard lock(threadMutex_);
                    emailThread_ = platform::Runtime::currentThreadId();
                }
                if (!part->partID) throw platform::mail::MailError("Invalid part.");
                emailIMAP_->fetchMessagePart(*part->partID);
            }
            if (renders) renderHtmlPart(part, message, guid, file, fetched);
        } catch (const std::exception& e) {
            reportMessageError(e.what());
            removeFile(file);
        }
    }
    if (fileExists(file)) {
        if (report) {
            if (auto d = messageDelegate(); d && !isCancelled_.load()) d->downloadComplete(file, part);
        }
    } else {
        reportMessageError(kNotSupported);
    }
    return file;
}

// A nameless HTML part becomes a page: framed by the mail header, its
// inline images fetched beside it and put in as "data:" addresses of their
// own type. body.originalText keeps the "cid:" form for the MHT rendition.
// Every download renders from the part's text as it was fetched (never
// from the page on disk, whose pictures are "data:" already), so that each
// hand-off gets the same page and "cid:" form.
void EmailClient::renderHtmlPart(const std::shared_ptr<EmailAttachment>& part,
                                 const std::shared_ptr<EmailMessage>& message,
                                 const std::filesystem::path& guid, const std::filesystem::path& file,
                                 bool fetched) {
    if (fetched || !part->fetchedText) {
        const auto bytes = platform::AtomicFile::read(file);
        if (!bytes) return;
        // Read in the part's own set when it is valid there, else as UTF-8
        // or Windows-1252: always text, written back as UTF-8.
        part->fetchedText = platform::MimeCharset::decodeLenient(*bytes, part->charset.value_or(""));
    }
    std::string text = *part->fetchedText;
    EmailMessage& m = *message;
    m.charset = "UTF-8";
    if (!m.body) m.body = std::make_shared<EmailBody>();
    m.body->originalText =
        formatHTMLMessageWithFromToSubjectDateBodyCharset(m.from, m.to, m.subject, m.date, text, m.charset);
    for (auto& row : m.getRelatedPartsArray()) {
        auto& inlinePart = row.part;
        if (!inlinePart || inlinePart == part || !inlinePart->partID) continue;
        const auto inlineFile = fetchPart(inlinePart, message, guid, false, true);
        const auto cid =
            contentIdOfHeaders(emailIMAP_->config("FetchMessageMIMEPartHeaders=" + *inlinePart->partID));
        inlinePart->cid = cid;
        if (!cid) continue;
        const std::string reference = "cid:" + *cid;
        // Bytes are held only for an image the page refers to.
        if (text.find(reference) == std::string::npos) continue;
        const auto image = platform::AtomicFile::read(inlineFile);
        if (!image) continue;
        inlinePart->data = platform::dataFromString(*image);
        inlinePart->base64data = platform::Base64::encode(*image);
        MessageRenditions::replaceEvery(
            text, reference,
            MessageRenditions::dataAddress(inlinePart->contentType.value_or(""), *inlinePart->base64data));
    }
    const std::string page =
        formatHTMLMessageWithFromToSubjectDateBodyCharset(m.from, m.to, m.subject, m.date, text, m.charset);
    if (platform::AtomicFile::write(file, page)) throw platform::mail::MailError(kNotSupported);
}

bool EmailClient::fetchPOPEmailSync(std::shared_ptr<EmailMessage> message) {
    std::lock_guard reader(readerMutex_);
    setCancelled(false);
    if (!message) return false;
    const std::filesystem::path folder = message->getFilePath();
    const std::filesystem::path raw = folder / "body.dat";
    if (fileExists(raw)) {
        if (auto d = messageDelegate(); d && !isCancelled_.load()) d->downloadCompletePOP3(message);
        return true;
    }
    if (!emailPOP3_) return true;
    try {
        connectIfDisconnected();
        emailPOP3_->config("CodePage=0");
        emailPOP3_->setLocalFile(raw);
        emailPOP3_->setMessageUid(listedUid(*message));
        emailPOP3_->config("CodePage=4");
        emailPOP3_->retrieve();

        mime_.reset();
        mime_.setMessageFile(raw);
        mime_.decode();
        DecodingMessage decoded;
        decoded.from = message->from;
        decoded.to = message->to;
        decoded.subject = message->subject;
        decoded.date = message->date;
        decoded.filePath = folder;
        MessageDecoding::mimeDecodeMessage(decoded, mime_);
        message->charset = decoded.charset;
        if (!message->body) message->body = std::make_shared<EmailBody>();
        message->body->originalText = decoded.originalText;
        message->body->text = decoded.text;
        message->body->encoding = decoded.encoding;
        for (auto& found : decoded.attachments) {
            auto part = std::make_shared<EmailAttachment>();
            part->partID = found.partID;
            part->fileName = found.fileName;
            part->originalFileName = found.originalFileName;
            part->contentType = found.contentType;
            part->multipartMode = found.multipartMode;
            part->cid = found.cid;
            part->setFilePath(found.filePath);
            if (!found.data.empty() || !found.base64data.empty()) {
                part->data = std::move(found.data);
                part->base64data = std::move(found.base64data);
            }
            part->fileSize = found.fileSize;
            message->addAttachment(std::move(part));
        }
        message->setFilePath(folder);
    } catch (const std::exception& e) {
        reportMessageError(e.what());
        removeFile(raw);
        return false;
    }
    if (auto d = messageDelegate(); d && !isCancelled_.load()) d->downloadCompletePOP3(message);
    return true;
}

void EmailClient::fetchPOPEmail(std::shared_ptr<EmailMessage> message) {
    startWorker([this, message] { fetchPOPEmailSync(message); });
}

}  // namespace lumora
