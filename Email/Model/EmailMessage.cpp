#include "Email/Model/EmailMessage.h"

#include "Email/Model/MailText.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/Uuid.h"
#include "Sources/Model/PrintableContent.h"

namespace lumora {

std::filesystem::path EmailAttachment::getFilePath() {
    std::lock_guard lock(pathMutex_);
    if (!filePath_) filePath_ = PrintableContent::getPathForJob();
    return *filePath_;
}

void EmailAttachment::setFilePath(std::filesystem::path path) {
    std::lock_guard lock(pathMutex_);
    filePath_ = std::move(path);
}

std::filesystem::path EmailMessage::getFilePath() {
    std::lock_guard lock(pathMutex_);
    if (!filePath_) filePath_ = PrintableContent::getPathForJob();
    return *filePath_;
}

void EmailMessage::setFilePath(std::filesystem::path path) {
    std::lock_guard lock(pathMutex_);
    filePath_ = std::move(path);
}

int EmailMessage::compare(const EmailMessage& other) const {
    // A message without a date counts as the oldest.
    auto mine = date.value_or(std::chrono::system_clock::time_point::min());
    auto theirs = other.date.value_or(std::chrono::system_clock::time_point::min());
    if (mine > theirs) return -1;
    if (mine < theirs) return 1;
    return 0;
}

void EmailMessage::addAttachment(std::shared_ptr<EmailAttachment> part) {
    if (!attachments) attachments.emplace();
    attachments->push_back(std::move(part));
}

std::vector<PrintablePartRow> EmailMessage::getParsedArray() const {
    std::vector<PrintablePartRow> rows;
    rows.push_back({platform::localizedString("Message Body"), nullptr, true});
    if (!attachments) return rows;
    for (const auto& part : *attachments) {
        if (!part || !part->partID) continue;
        const std::string mode = part->multipartMode.value_or("");
        if (mode == "alternative") {
            rows.front().part = part;
        } else if (mode == "mixed" && !part->fileName) {
            if (!rows.front().part) rows.front().part = part;
        } else if ((mode == "mixed" || mode == "related") && !part->fileName->empty()) {
            rows.push_back({part->originalFileName.value_or(""), part, true});
        }
    }
    return rows;
}

std::vector<RelatedPartRow> EmailMessage::getRelatedPartsArray() const {
    std::vector<RelatedPartRow> rows;
    if (!attachments) return rows;
    for (const auto& part : *attachments) {
        if (part && part->multipartMode == "related") rows.push_back({part, ""});
    }
    return rows;
}

std::optional<std::string> EmailMessage::getMHT() const {
    if (!body || !body->originalText) return std::nullopt;
    const std::string boundary = platform::Uuid::randomString();
    // The charset lands inside quoted header parameters: only a charset
    // name's own characters may go there.
    const std::string cs = mail::pageCharsetName(charset);
    std::string doc;
    doc += "Mime-Version: 1.0\n";
    doc += "Content-Type: multipart/related; boundary=\"" + boundary + "\"; type=\"text/html\"; charset=\"" +
           cs + "\"\n";
    doc += "\n";
    doc += "--" + boundary + "\n";
    doc += "Content-Type: text/html; charset=\"" + cs + "\"\n";
    doc += "\n";
    doc += *body->originalText + "\n";
    if (attachments) {
        for (const auto& part : *attachments) {
            if (!part || !part->data || part->multipartMode != "related") continue;
            const std::string cid = part->cid.value_or("");
            if (doc.find("cid:" + cid) == std::string::npos) continue;
            std::string payload = part->base64data.value_or("");
            if (payload.empty()) payload = platform::Base64::encode(*part->data);
            doc += "\n--" + boundary + "\n";
            doc += "Content-ID: " + cid + "\n";
            doc += "Content-Type: " + part->contentType.value_or("") + "\n";
            doc += "Content-Transfer-Encoding: base64\n\n";
            doc += payload + "\n";
        }
    }
    doc += "\n--" + boundary + "--\n";
    return doc;
}

std::string EmailMessage::base64StringFromData(const platform::Data& data, std::size_t) {
    return platform::Base64::encode(data);
}

}  // namespace lumora
