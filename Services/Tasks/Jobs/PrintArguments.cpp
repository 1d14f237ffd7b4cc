/*
 * Renders the form body that asks the service to create a job, from the values stored in the
 * object. Fields are appended in a fixed order and optional ones are left out when unset. The file
 * list is first built as plain text from cleaned names and sizes, then encoded as one value. Sizes
 * are looked up on every call, so the files must stay unchanged between two renderings that have
 * to match.
 */
#include "Services/Tasks/Jobs/PrintArguments.h"

#include <fmt/format.h>

#include <atomic>

#include "Services/DataModel/Service.h"
#include "Services/Helpers/ProgrammingError.h"
#include "Services/Helpers/StringHelper.h"
#include "Services/Tasks/Executor/Task.h"

namespace lumora {
namespace {

// The pair starts with "&", so it can only follow a first field; the key goes in unencoded.
void appendEncodedIfNotEmpty(std::string& body, const char* key, const std::optional<std::string>& value) {
    if (!value || value->empty()) return;
    body += "&";
    body += key;
    body += "=";
    body += StringHelper::stringUrlEncoded(*value);
}

}  // namespace

std::uint64_t PrintArguments::newRequestToken() {
    // Atomic, so objects built on different threads get different numbers; incrementing before
    // returning makes the first one 1.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

std::string PrintArguments::sanitisedFileName(const std::string& fileName) {
    std::string clean;
    clean.reserve(fileName.size());
    for (const char c : fileName) {
        // Where char is signed, bytes of UTF-8 letters are negative and would be dropped as
        // control characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || byte < 0x20 || byte == 0x7f) continue;
        clean += c;
    }
    return clean;
}

std::string PrintArguments::fileNamesList() const {
    std::string list;
    for (const auto& file : files_) {
        if (!file) continue;
        // Testing the text, not the position, avoids a leading comma when the first entry is null.
        if (!list.empty()) list += ",";
        list += fmt::format("\"{}\"/{}", sanitisedFileName(file->fileName()), Task::getFileSize(file->url()));
        if (file->shouldRenderOnServer()) list += "/r";
    }
    return list;
}

std::string PrintArguments::getFullQueryString(bool isEnterprise) const {
    if (!timestamp_) throw ProgrammingError("KVLumoraService", "This operation must have a timestamp.");

    std::string body = "timestamp=" + StringHelper::stringForJavaTimestampFromDate(*timestamp_);
    body += fmt::format("&delivery={}", delivery_);
    appendLocation(body, "&");
    appendEncodedIfNotEmpty(body, "label", label_);
    appendEncodedIfNotEmpty(body, "desc", desc_);
    if (accepted_ && *accepted_ > 0) body += fmt::format("&accepted={}", *accepted_);
    if (service_) {
        if (auto serviceHash = service_->ServiceHash())
            body += "&hash=" + StringHelper::stringUrlEncoded(*serviceHash);
    }
    body += "&filenames=" + StringHelper::stringUrlEncoded(fileNamesList());
    // Two copies with duplex 1 and the rest unset give "2,0,0,1,0,0,0".
    if (isEnterprise) {
        // Copies, colour, -, duplex, paper size, -, collation: the server
        // reads the places, so the unused ones stay 0.
        body += fmt::format("&settings={},{},0,{},{},0,{}", nCopies_, static_cast<std::uint32_t>(color_),
                            static_cast<std::uint32_t>(duplex_), static_cast<std::uint32_t>(mediaSize_),
                            static_cast<std::uint32_t>(collation_));
    }
    appendEncodedIfNotEmpty(body, "password", password_);
    // Enterprise servers never receive the content source.
    if (!isEnterprise) appendEncodedIfNotEmpty(body, "source", source_);
    if (notifyEmail_) body += "&notifyemail=1";
    return body;
}

}  // namespace lumora
