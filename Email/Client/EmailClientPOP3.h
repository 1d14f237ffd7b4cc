#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "Email/Client/ReaderDelegates.h"
#include "Platform/Mail/Pop3Client.h"

namespace lumora {

// The POP3 reader: the kit's POP3 client whose header events become one
// message record per retrieval.
class EmailClientPOP3 : public platform::mail::Pop3Client, public ReaderDelegates {
public:
    EmailClientPOP3();

    void connectIfDisconnected();

    // The subject's and sender's encoded words decoded as the IMAP road
    // decodes them (RFC 2047: each word in its own set, adjacent words
    // joined, an undecodable word as received). The answer is always valid
    // UTF-8 when the input is.
    static std::optional<std::string> qDecode(const std::optional<std::string>& text);
    static std::string transformedValue(std::chrono::system_clock::time_point date);

    std::shared_ptr<EmailMessage> currentEmail() const { return currentEmail_; }
    static std::atomic<int>& lastPercent();

protected:
    void onHeader(const std::string& field, const std::string& value) override;
    void onEndTransfer(int direction) override;
    void onTransfer(int direction, std::int64_t bytesTransferred, int percentDone,
                    const std::string& text) override;
    void onConnectionStatus(const std::string& event, int code, const std::string& description) override;

private:
    std::shared_ptr<EmailMessage> currentEmail_ = std::make_shared<EmailMessage>();
};

}  // namespace lumora
