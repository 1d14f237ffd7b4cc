#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Mail/ImapResponse.h"
#include "Platform/Mail/MailSession.h"

namespace platform::mail {

// The mail kit's IMAP client: connects and logs in (LOGIN with quoted
// credentials, over TLS only), opens a mailbox, and fetches message
// information, headers, the message text or one part. Message information
// is fetched for a sequence set; headers, text and parts for the message
// whose UID was set (setMessageUid), so a download always reads the message
// that was listed; a UID the server no longer has fails with
// kMailMessageGone. Every fetch uses BODY.PEEK: the mailbox never changes.
//
// Bounded reading: lines and literals have caps (kMailTooLong past them); a
// fetched section with a local file goes to that file in chunks of
// InBufferSize bytes whatever its size.
class ImapClient : public MailSession {
public:
    static constexpr std::size_t kMaxLine = 256 * 1024;
    static constexpr std::size_t kMaxLiteral = 8 * 1024 * 1024;
    static constexpr std::size_t kMaxReply = 16 * 1024 * 1024;

    ImapClient();
    ~ImapClient() override;

    void connect();
    // LOGOUT when possible, then closes; never raises.
    void disconnect();

    void setMailbox(std::string name) { mailbox_ = std::move(name); }
    const std::string& mailbox() const { return mailbox_; }
    void selectMailbox();
    void examineMailbox();
    int messageCount() const { return messageCount_; }

    // A sequence set such as "1:25" (digits, ':', ',' and '*' only).
    void setMessageSet(const std::string& set);
    void setMessageUid(const std::string& uid);

    // ENVELOPE, size, UID and body structure of the message set: a
    // message-part event per leaf part, then a message-info event. A
    // message whose structure cannot be read is reported without parts
    // (messagePartsUnreadable); the whole reply is read in any case.
    void fetchMessageInfo();
    // The header block of the UID's message: header events; messageHeaders.
    void fetchMessageHeaders();
    // The text of the UID's message (no header) into the local file, or
    // into messageText when none is set.
    void fetchMessageText();
    // One part (a part specifier such as "2" or "1.2") likewise. With
    // AutoDecodeParts=True the part's transfer encoding (base64,
    // quoted-printable, from the message's body structure) is undone while
    // it streams, so the file holds the part's own bytes.
    void fetchMessagePart(const std::string& partId);
    // The MIME header block of one part of the UID's message, as received
    // (what config("FetchMessageMIMEPartHeaders=<part>") answers).
    std::string fetchMessagePartHeaders(const std::string& partId);

    std::string config(std::string_view setting) override;
    // The whole message (header and text) likewise.
    void fetchMessage();

    // Of the message being reported (valid during the events):
    const std::string& messageUid() const { return currentUid_; }
    // Whether the message's body structure came but could not be read
    // (nested past the cap): it is reported without parts.
    bool messagePartsUnreadable() const { return partsUnreadable_; }
    int messageRecipientCount() const { return static_cast<int>(recipients_.size()); }
    // 0 To, 1 Cc, 2 Bcc.
    int messageRecipientType(int i) const;
    std::string messageRecipientName(int i) const;
    std::string messageRecipientAddress(int i) const;
    const std::string& messageHeaders() const { return headers_; }
    const std::string& messageText() const { return text_; }
    const std::string& messageContentType() const { return contentType_; }

protected:
    virtual void onMessageInfo(const std::string& messageId, const std::string& subject,
                               const std::string& messageDate, const std::string& from,
                               const std::string& flags, std::int64_t size);
    virtual void onMessagePart(const std::string& partId, std::int64_t size, const std::string& contentType,
                               const std::string& fileName, const std::string& contentEncoding,
                               const std::string& parameters, const std::string& multipartMode,
                               const std::string& contentId, const std::string& contentDisposition);

private:
    struct Recipient {
        int type = 0;
        std::string name{};
        std::string address{};
    };
    struct Stream;

    // Sends one command and reads until its tagged answer; untagged replies
    // go to `untagged`. `trail` is the command as the trail shows it.
    void command(const std::string& text, const std::string& trail,
                 const std::function<void(const std::string&)>& untagged, Stream* stream = nullptr);
    std::string readReply(Stream* stream);
    // Where a fetched section goes: the local file (when one is set),
    // the header events and messageHeaders, or messageText only.
    enum class Into { LocalFile, Headers, Text };
    void fetchSection(const std::string& section, Into into, const std::string& transferEncoding = {});
    std::string partTransferEncoding(const std::string& partId);
    static void checkPartId(const std::string& partId);
    void reportFetch(const ImapFetch& fetch);
    void requireUid() const;
    void failed(const std::string& text);

    std::string mailbox_ = "INBOX";
    int messageCount_ = 0;
    std::string messageSet_;
    std::string uid_;
    int tagCounter_ = 0;
    std::vector<std::string> capabilities_;
    std::string currentUid_;
    bool partsUnreadable_ = false;
    std::vector<Recipient> recipients_;
    std::string headers_;
    std::string text_;
    std::string contentType_;
};

}  // namespace platform::mail
