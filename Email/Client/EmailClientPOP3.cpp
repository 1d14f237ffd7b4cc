#include "Email/Client/EmailClientPOP3.h"

#include <cctype>

#include "Email/Client/EmailClientIMAP.h"
#include "Email/Model/MailText.h"
#include "Platform/Foundation/AsciiText.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Mail/EncodedWords.h"

namespace lumora {

namespace {

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
    return text;
}

// Percent escapes into bytes; nothing for a malformed escape.
std::optional<std::string> percentBytes(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = platform::hexDigitValue(text[i + 1]);
        const int lo = platform::hexDigitValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// Bytes read in the decoding set, else as ISO Latin-1.
std::string readBytes(const std::string& bytes, const std::string& charset) {
    if (auto text = platform::mail::toUtf8(bytes, charset); text && platform::mail::isValidUtf8(*text))
        return *text;
    return platform::mail::latin1ToUtf8(bytes);
}

}  // namespace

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
    const std::string& original = *input;
    if (original.find("=?") == std::string::npos) return original;
    const std::string lowered = platform::asciiLowercased(original);
    std::string working = original;
    std::string charset = "UTF-8";
    bool gb = false, jp = false;
    for (const std::string name : {"iso-8859-1", "gb2312", "iso-2022-jp"}) {
        const auto at = lowered.find(name);
        if (at == std::string::npos) continue;
        working = original;
        working.replace(at, name.size(), "utf-8");
        gb = gb || name == "gb2312";
        jp = jp || name == "iso-2022-jp";
    }
    if (gb) {
        charset = "GB18030";
    } else if (jp) {
        charset = "ISO-2022-JP";
    }
    std::string result;
    bool found = false;
    const std::string lowerWorking = platform::asciiLowercased(working);
    std::size_t pos = 0;
    while (pos < working.size()) {
        const auto q = lowerWorking.find("=?utf-8?q?", pos);
        const auto b = lowerWorking.find("=?utf-8?b?", pos);
        const auto at = std::min(q, b);
        if (at == std::string::npos) {
            result.append(working, pos, std::string::npos);
            break;
        }
        found = true;
        result.append(working, pos, at - pos);
        const auto start = at + 10;
        auto end = working.find("?=", start);
        const std::string content =
            working.substr(start, end == std::string::npos ? std::string::npos : end - start);
        pos = end == std::string::npos ? working.size() : end + 2;
        if (content.empty()) continue;
        if (at == q) {
            std::string escaped = replaceAll(content, "%", "=25");
            escaped = replaceAll(escaped, "=", "%");
            escaped = replaceAll(escaped, "_", " ");
            if (auto bytes = percentBytes(escaped)) {
                result += readBytes(*bytes, charset);
            } else {
                // Malformed escapes: the word stays as it came.
                result += working.substr(at, pos - at);
            }
        } else {
            std::string padded = content;
            while (padded.size() % 4 != 0) padded += '=';
            if (auto bytes = platform::Base64::decode(padded)) {
                result += readBytes(std::string(bytes->begin(), bytes->end()), charset);
            } else {
                result += working.substr(at, pos - at);
            }
        }
    }
    if (!found || result.empty()) return original;
    return result;
}

void EmailClientPOP3::onHeader(const std::string& field, const std::string& value) {
    auto& m = *currentEmail_;
    if (field == "Content-Type") {
        const std::string key = "charset=\"";
        const auto at = platform::asciiLowercased(value).find(key);
        if (at == std::string::npos) return;
        const auto start = at + key.size();
        const auto end = value.find('"', start);
        m.charset = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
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
