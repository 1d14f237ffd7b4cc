/*
 * Gives messages and their parts lazily made folders, a newest-first order and the lists and
 * single-file page built from their parts. The lists and the page are worked out anew from the
 * current attachments at each call, with the shared rules left to MessageRenditions. A mutex
 * guards the folder path alone; the public fields have no lock here.
 */
#include "Email/Model/EmailMessage.h"

#include "Email/Decoding/MessageRenditions.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/Uuid.h"
#include "Sources/Model/PrintableContent.h"

namespace lumora {

std::filesystem::path EmailAttachment::getFilePath() {
    std::lock_guard lock(pathMutex_);
    // The lock is held while the folder is made, so two threads reading first at the same time
    // cannot make two.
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
    // Returned as a copy, which stays valid when setFilePath replaces the path later.
    return *filePath_;
}

void EmailMessage::setFilePath(std::filesystem::path path) {
    std::lock_guard lock(pathMutex_);
    filePath_ = std::move(path);
}

int EmailMessage::compare(const EmailMessage& other) const {
    // A message without a date counts as the oldest.
    auto mine = date.value_or(std::chrono::system_clock::time_point::min());
    // Two messages without a date compare as equal.
    auto theirs = other.date.value_or(std::chrono::system_clock::time_point::min());
    if (mine > theirs) return -1;
    if (mine < theirs) return 1;
    return 0;
}

void EmailMessage::addAttachment(std::shared_ptr<EmailAttachment> part) {
    // Absent attachments become a list at the first part; push_back needs it to exist.
    if (!attachments) attachments.emplace();
    attachments->push_back(std::move(part));
}

std::vector<PrintablePartRow> EmailMessage::getParsedArray() const {
    // One rule for the list, shared with the decoding (MessageRenditions):
    // the entries keep the parts' order, so a row's index is the part's.
    std::vector<PrintablePartEntry> entries;
    // The conditional gives a temporary copy of the list, kept alive by the reference to the end
    // of the method.
    const auto& parts = attachments ? *attachments : std::vector<std::shared_ptr<EmailAttachment>>{};
    for (const auto& part : parts) {
        if (!part) {
            // A null part still takes an entry; skipping it would shift the index of the parts
            // after it.
            entries.push_back({});
            continue;
        }
        entries.push_back(
            {part->partID, part->multipartMode.value_or(""), part->fileName, part->originalFileName});
    }
    std::vector<PrintablePartRow> rows;
    for (auto& row :
         MessageRenditions::printablePartRows(entries, platform::localizedString("Message Body"))) {
        // A row without a part index gets a null part, which stands for the body.
        rows.push_back({std::move(row.title), row.part ? parts[*row.part] : nullptr, row.selected});
    }
    return rows;
}

std::vector<RelatedPartRow> EmailMessage::getRelatedPartsArray() const {
    std::vector<RelatedPartRow> rows;
    if (!attachments) return rows;
    for (const auto& part : *attachments) {
        // An absent multipartMode does not equal "related", so such a part is left out.
        if (part && part->multipartMode == "related") rows.push_back({part, ""});
    }
    return rows;
}

std::optional<std::string> EmailMessage::getMHT() const {
    if (!body) return std::nullopt;
    std::vector<MhtPart> parts;
    if (attachments) {
        for (const auto& part : *attachments) {
            if (!part) continue;
            // The entry borrows the part's texts and data through views and a pointer, so the
            // parts must stay unchanged until the page is built.
            parts.push_back(
                {.multipartMode = part->multipartMode ? std::string_view(*part->multipartMode) : "",
                 .cid = part->cid ? std::string_view(*part->cid) : "",
                 .contentType = part->contentType ? std::string_view(*part->contentType) : "",
                 .data = part->data ? &*part->data : nullptr,
                 .base64data = part->base64data ? std::string_view(*part->base64data) : ""});
        }
    }
    return MessageRenditions::mht(body->originalText, charset, parts, platform::Uuid::randomString());
}

std::string EmailMessage::base64StringFromData(const platform::Data& data, std::size_t) {
    return platform::Base64::encode(data);
}

}  // namespace lumora
