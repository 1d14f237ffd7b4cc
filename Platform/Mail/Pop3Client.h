#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Mail/MailSession.h"

namespace platform::mail {

// One line of a POP3 multi-line reply with its dot-stuffing undone; nothing
// for the terminating "." line.
std::optional<std::string_view> pop3Unstuff(std::string_view line);

// The mail kit's POP3 client: connects and logs in (USER/PASS over TLS
// only), and retrieves the headers of one message (by its number, for the
// listing) or one whole message (by the UIDL recorded at the listing, so
// the message opened is the message listed; a UIDL the server no longer
// has fails with kMailMessageGone) into the local file. Each retrieval
// raises its header events and then the end-of-transfer event.
class Pop3Client : public MailSession {
public:
    static constexpr std::size_t kMaxLine = 1024 * 1024;
    static constexpr std::size_t kMaxHeaderBlock = 1024 * 1024;

    Pop3Client();
    ~Pop3Client() override;

    void connect();
    // QUIT when possible, then closes; never raises.
    void disconnect();

    int messageCount() const { return messageCount_; }
    void setMessageNumber(int number) { messageNumber_ = number; }
    int messageNumber() const { return messageNumber_; }
    // The UIDL of the message last retrieved (headers or whole).
    const std::string& messageUid() const { return currentUid_; }
    void setMessageUid(const std::string& uid);
    // The size LIST reported (with GetMessageSize=True).
    std::int64_t messageSize() const { return messageSize_; }
    const std::string& messageHeaders() const { return headers_; }

    // TOP n 0 of the message number.
    void retrieveHeaders();
    // RETR of the message by its recorded UIDL into the local file.
    void retrieve();

protected:
    virtual void onMessageList(int number, const std::string& uid, std::int64_t size);

private:
    // Sends a command (trail as given) and answers the "+OK" text; "-ERR"
    // raises with the server's text.
    std::string command(const std::string& text, const std::string& trail);
    std::string readStatus();
    void readLines(const std::function<void(std::string_view)>& line);
    void requireConnected();

    int messageCount_ = 0;
    int messageNumber_ = 0;
    std::string uid_;
    std::string currentUid_;
    std::int64_t messageSize_ = 0;
    std::string headers_;
};

}  // namespace platform::mail
