/*
 * Opens an IMAP session on the inbox and turns the client's events into message records. onHeader
 * and onMessagePart write to the shared currentEmail_; onMessageInfo fills in the rest, hands the
 * record to the inbox delegate and starts an empty one. Whatever arrives after onMessageInfo
 * therefore belongs to the next record. Progress and connection events pass through
 * ReaderDelegates, which thins or filters them.
 */
#include "Email/Client/EmailClientIMAP.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <cctype>

#include "Email/Model/AttachmentNames.h"
#include "Email/Model/MailText.h"
#include "Platform/Foundation/AsciiText.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/Mail/MailError.h"
#include "Platform/Mail/MimeParameters.h"
#include "Platform/Runtime/Runtime.h"

namespace lumora {

namespace {

// The longest name most file systems take, in bytes.
constexpr std::size_t kMaxFileNameBytes = 255;

}  // namespace

std::atomic<int>& EmailClientIMAP::lastPercent() {
    static std::atomic<int> last{0};
    return last;
}

EmailClientIMAP::EmailClientIMAP() {
    // Set once per client, before any connection. onMessageInfo stores the subject as it comes,
    // with no decoding step of its own.
    config("InBufferSize=65536");
    config("AutoDecodeSubject=Yes");
}

void EmailClientIMAP::connectIfDisconnected() {
    if (connected()) return;
    try {
        config("CodePage=0");
        connect();
        setMailbox("INBOX");
        selectMailbox();
        config("CodePage=4");
        examineMailbox();
    } catch (const std::exception& e) {
        // A failure after connect(), such as in selectMailbox(), would otherwise leave a session
        // without an open mailbox, and the next call would return early on connected().
        disconnect();
        reportConnectionError(e.what());
    }
}

std::string EmailClientIMAP::transformedValue(std::chrono::system_clock::time_point date) {
    // The text is relative to the moment of the call, so a dateStr stored in a record does not age
    // with it.
    return mail::relativeDateText(date, platform::Runtime::clock().wallNow());
}

std::string EmailClientIMAP::partFileName(const std::string& partId, const std::string& fileName) {
    UErrorCode status = U_ZERO_ERROR;
    // Decomposing splits "é" into "e" and a combining accent; the filter below drops the accent's
    // non-ASCII bytes and keeps the letter. Part "2" named "Résumé 1.pdf" gives "2-Resume1.pdf".
    // If ICU fails, the name is filtered undecomposed and loses the whole "é".
    const auto* nfd = icu::Normalizer2::getNFDInstance(status);
    std::string decomposed = fileName;
    if (U_SUCCESS(status) && nfd) {
        icu::UnicodeString out = nfd->normalize(icu::UnicodeString::fromUTF8(fileName), status);
        if (U_SUCCESS(status)) {
            decomposed.clear();
            out.toUTF8String(decomposed);
        }
    }
    std::string cleaned;
    for (unsigned char c : decomposed) {
        if (std::isalnum(c) && c < 0x80) cleaned += static_cast<char>(c);
        if (c == '.') cleaned += '.';
    }
    if (cleaned.empty()) return {};
    // A name with no Latin letters or digits before its extension shrinks to something like
    // ".pdf"; the UUID gives it a distinct stem.
    if (cleaned.front() == '.') cleaned = platform::Uuid::randomString() + cleaned;
    std::string name = partId + "-" + cleaned;
    if (name.size() > kMaxFileNameBytes) {
        const auto dot = name.rfind('.');
        // The ending survives the cut only if it is at most 16 bytes with its dot. A 300-byte name
        // ending in ".pdf" keeps its first 251 bytes plus those 4, making 255.
        const std::string ext = dot != std::string::npos && name.size() - dot <= 16 ? name.substr(dot) : "";
        name = name.substr(0, kMaxFileNameBytes - ext.size()) + ext;
    }
    return name;
}

std::string EmailClientIMAP::charsetFromParameters(const std::string& parameters) {
    const std::string key = "charset\" \"";
    // Lowercasing ASCII keeps every offset, so the position found in the copy is valid in the
    // original, and the value keeps its case. In "CHARSET" "UTF-8" the match is at 1, the key is
    // 10 long and the value starts at 11.
    const auto at = platform::asciiLowercased(parameters).find(key);
    if (at == std::string::npos) return "US-ASCII";
    const auto start = at + key.size();
    const auto end = parameters.find('"', start);
    // Without a closing quote the value runs to the end of the text.
    return parameters.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void EmailClientIMAP::onMessageInfo(const std::string& messageId, const std::string& subject,
                                    const std::string& messageDate, const std::string& from,
                                    const std::string&, std::int64_t size) {
    auto& m = *currentEmail_;
    m.from = from;
    m.subject = subject;
    m.messageID = messageId;
    m.fileSize = static_cast<double>(size);
    m.serverUid = messageUid();
    m.partsUnreadable = messagePartsUnreadable();
    std::optional<std::string> to;
    for (int i = 0; i < messageRecipientCount(); ++i) {
        if (messageRecipientType(i) != 0) continue;
        std::string one = messageRecipientName(i);
        if (one.empty()) one = messageRecipientAddress(i);
        to = to ? *to + "; " + one : one;
    }
    m.to = to;
    if (auto date = mail::parseMailDate(messageDate)) {
        m.date = date;
        m.dateStr = transformedValue(*date);
    } else {
        // A date that cannot be parsed is shown as received, and the record carries no time point.
        m.dateStr = messageDate;
        m.date.reset();
    }
    m.body = std::make_shared<EmailBody>();
    if (auto d = delegate()) d->newEmailMessage(currentEmail_);
    // The delegate may still hold the delivered record, so later events must write to a new one.
    currentEmail_ = std::make_shared<EmailMessage>();
}

void EmailClientIMAP::onMessagePart(const std::string& partId, std::int64_t size,
                                    const std::string& contentType, const std::string& fileName,
                                    const std::string&, const std::string& parameters,
                                    const std::string& multipartMode, const std::string& contentId,
                                    const std::string&) {
    auto part = std::make_shared<EmailAttachment>();
    part->originalFileName = mail::attachmentRowText(fileName);
    part->fileName = fileName.empty() ? std::string() : partFileName(partId, fileName);
    part->fileSize = static_cast<double>(size);
    part->contentType = contentType;
    part->partID = partId;
    part->multipartMode = multipartMode;
    // A message that is one part of another type than text (a bare PDF) is
    // that part: it is offered as one, as a mixed message's would be.
    const std::string type = platform::asciiLowercased(contentType);
    // The comparison uses the lowercased type, so "TEXT/HTML" keeps its empty mode while
    // "application/pdf" becomes "mixed"; contentType itself is stored as received.
    if (multipartMode.empty() && type != "text/plain" && type != "text/html") part->multipartMode = "mixed";
    // The address a body refers to it by, known from the listing.
    std::string cid;
    for (char c : contentId)
        if (c != '<' && c != '>') cid += c;
    if (!cid.empty()) part->cid = cid;
    part->charset = charsetFromParameters(parameters);
    currentEmail_->addAttachment(std::move(part));
}

void EmailClientIMAP::onHeader(const std::string& field, const std::string& value) {
    if (field != "Content-Type") return;
    // A Content-Type without a charset parameter leaves the record's charset as it was.
    if (auto charset = platform::mail::mimeParameter(value, "charset")) currentEmail_->charset = *charset;
}

void EmailClientIMAP::onTransfer(int, std::int64_t, int percentDone, const std::string&) {
    // The last reported value is shared by all IMAP readers. After 10, an 11 is dropped without
    // being stored, so a following 12 is 2 points away and is reported.
    reportPercent(percentDone, lastPercent());
}

void EmailClientIMAP::onConnectionStatus(const std::string& event, int, const std::string& description) {
    reportConnected(event, description);
}

}  // namespace lumora
