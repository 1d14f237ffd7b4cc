#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "Email/Client/ReaderDelegates.h"
#include "Platform/Mail/ImapClient.h"

namespace lumora {

// The IMAP reader: the kit's IMAP client whose events become message and
// part records for the inbox, progress and connection news.
class EmailClientIMAP : public platform::mail::ImapClient, public ReaderDelegates {
public:
    EmailClientIMAP();

    // Connects, logs in and opens "INBOX" unless connected; a failure goes
    // to connectionError: (unless cancelled) and no further.
    void connectIfDisconnected();

    // The list's text for a date, against the system clock's wall time.
    static std::string transformedValue(std::chrono::system_clock::time_point date);

    // The record being assembled from the events.
    std::shared_ptr<EmailMessage> currentEmail() const { return currentEmail_; }

    // The file name a part is stored under: the part identifier, "-", and
    // the name reduced to Latin letters, digits and dots (accents taken
    // off); a name starting with a dot gets a UUID before it; nothing usable
    // gives "". Cut to a file system's name length.
    static std::string partFileName(const std::string& partId, const std::string& fileName);
    // The charset named in quoted parameter pairs; "US-ASCII" when none.
    static std::string charsetFromParameters(const std::string& parameters);

    static std::atomic<int>& lastPercent();

protected:
    void onMessageInfo(const std::string& messageId, const std::string& subject,
                       const std::string& messageDate, const std::string& from, const std::string& flags,
                       std::int64_t size) override;
    void onMessagePart(const std::string& partId, std::int64_t size, const std::string& contentType,
                       const std::string& fileName, const std::string& contentEncoding,
                       const std::string& parameters, const std::string& multipartMode,
                       const std::string& contentId, const std::string& contentDisposition) override;
    void onHeader(const std::string& field, const std::string& value) override;
    void onTransfer(int direction, std::int64_t bytesTransferred, int percentDone,
                    const std::string& text) override;
    void onConnectionStatus(const std::string& event, int code, const std::string& description) override;

private:
    std::shared_ptr<EmailMessage> currentEmail_ = std::make_shared<EmailMessage>();
};

}  // namespace lumora
