#include "Email/Client/EmailClientPOP3.h"

#include "Email/Client/EmailClientIMAP.h"
#include "Email/Model/MailText.h"
#include "Platform/Mail/EncodedWords.h"
#include "Platform/Mail/MimeParameters.h"

namespace lumora {

std::atomic<int>& EmailClientPOP3::lastPercent() {
    static std::atomic<int> last{0};
    return last;
}

EmailClientPOP3::EmailClientPOP3() = default;

void EmailClientPOP3::connectIfDisconnected() {
    try {
        doEvents();
        if (connected()) return;
        config("CodePage=0");
        connect();
        config("CodePage=4");
    } catch (const std::exception& e) {
        disconnect();
        reportConnectionError(e.what());
    }
}

std::string EmailClientPOP3::transformedValue(std::chrono::system_clock::time_point date) {
    return EmailClientIMAP::transformedValue(date);
}

std::optional<std::string> EmailClientPOP3::qDecode(const std::optional<std::string>& input) {
    if (!input) return std::nullopt;
    if (input->find("=?") == std::string::npos) return input;
    // Encoded words as RFC 2047 has them, the reading the IMAP road gives
    // the same header: each word in its own character set, a Q word with
    // specials (a comma, a colon) still a word, the white space between
    // two adjacent words dropped (section 6.2); a word that cannot be
    // decoded stays as received.
    std::string decoded = platform::mail::decodeEncodedWords(*input);
    if (decoded.empty()) return input;
    return decoded;
}

void EmailClientPOP3::onHeader(const std::string& field, const std::string& value) {
    auto& m = *currentEmail_;
    if (field == "Content-Type") {
        if (auto charset = platform::mail::mimeParameter(value, "charset")) m.charset = *charset;
    } else if (field == "Subject") {
        m.subject = qDecode(value);
    } else if (field == "From") {
        m.from = qDecode(value);
    } else if (field == "To") {
        m.to = value;
    } else if (field == "Date") {
        if (auto date = mail::parseMailDate(value)) {
            m.date = date;
            m.dateStr = transformedValue(*date);
        } else {
            m.dateStr = value;
        }
    }
}

void EmailClientPOP3::onEndTransfer(int) {
    currentEmail_->body = std::make_shared<EmailBody>();
    currentEmail_->serverUid = messageUid();
    currentEmail_->fileSize = static_cast<double>(messageSize());
    if (auto d = delegate(); d && !isCancelled.load()) d->newEmailMessage(currentEmail_);
    currentEmail_ = std::make_shared<EmailMessage>();
}

void EmailClientPOP3::onTransfer(int, std::int64_t, int percentDone, const std::string&) {
    reportPercent(percentDone, lastPercent());
}

void EmailClientPOP3::onConnectionStatus(const std::string& event, int, const std::string& description) {
    reportConnected(event, description);
}

}  // namespace lumora
