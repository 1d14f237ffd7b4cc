#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Email/Client/EmailClientDelegates.h"
#include "Email/Client/EmailClientIMAP.h"
#include "Email/Client/EmailClientPOP3.h"
#include "Email/Model/EmailAccount.h"
#include "Platform/Mail/MimeDecoder.h"
#include "Platform/Runtime/Thread.h"

namespace lumora {

// The one object through which the e-mail screens talk to a mail server:
// one reader for the account's protocol (IMAP 1, POP3 0, none otherwise).
// Operations block the calling thread; failures of the kit are caught per
// operation and their text goes to connectionError: unless the client was
// cancelled (disconnect, interrupt), so a user's cancel ends silently.
// interrupt() may be called from any thread.
class EmailClient : public EmailClientInboxDelegate {
public:
    explicit EmailClient(std::shared_ptr<EmailAccount> account);
    // Interrupts, then disconnects the reader.
    ~EmailClient() override;
    EmailClient(const EmailClient&) = delete;
    EmailClient& operator=(const EmailClient&) = delete;

    void configureMailPort(int port);
    // The connection security. An account with SSL always uses implicit TLS;
    // otherwise yes requires the STARTTLS/STLS upgrade and no leaves neither,
    // which the kit refuses before connecting (mail is never read in clear).
    void configureTLS(bool useTls);
    void configureTimeout(int seconds);
    void configureUsername(const std::string& user);
    void configurePassword(const std::string& password);
    void configureServer(const std::string& host);
    void configureInboxDelegate(std::shared_ptr<EmailClientInboxDelegate> delegate);
    void configureMessageDelegate(std::shared_ptr<EmailClientMessageDelegate> delegate);

    void connectIfDisconnected();
    void examineMailbox();
    bool connected() const;
    int messageCount() const;
    // Summaries of messages `from` to `to` (1 = oldest); each arrives as
    // newEmailMessage:. Always answers true.
    bool fetchEmailInfoFromPos(int from, int to);
    void disconnect();
    void interrupt();

    // Downloads. Each addresses the message by the UID (IMAP) or UIDL (POP3)
    // its reader recorded when it listed it (`position` is kept for the
    // screens' bookkeeping and addresses nothing), fetches with BODY.PEEK,
    // and reports to the message delegate unless the client was cancelled.
    // The Sync forms run on the calling thread; the others start a thread
    // of their own (joined when the client goes) and report only.
    //
    // The body page ("body.html" in `guid`, the message's folder): the
    // message's part "1" when `mArray` has one row, else its whole text,
    // rendered in the mail header page. Nothing for a POP3 account or after
    // a failure of the kit.
    std::optional<std::filesystem::path> fetchIMAPEmailBodySync(std::shared_ptr<EmailAttachment> bodyPart,
                                                                int position,
                                                                std::shared_ptr<EmailMessage> message,
                                                                const std::filesystem::path& guid,
                                                                const std::vector<PrintablePartRow>& mArray);
    void fetchIMAPEmailBody(std::shared_ptr<EmailAttachment> bodyPart, int position,
                            std::shared_ptr<EmailMessage> message, std::filesystem::path guid,
                            std::vector<PrintablePartRow> mArray);
    // One part's file in `guid` (the part's folder): fetched once, decoded
    // from its transfer encoding; a nameless HTML part becomes a page with
    // its inline images as "data:" addresses. For a POP3 account only the
    // file the decoding wrote is handed out.
    std::filesystem::path fetchIMAPEmailPartSync(std::shared_ptr<EmailAttachment> part, int position,
                                                 std::shared_ptr<EmailMessage> message,
                                                 const std::filesystem::path& guid);
    void fetchIMAPEmailPart(std::shared_ptr<EmailAttachment> part, int position,
                            std::shared_ptr<EmailMessage> message, std::filesystem::path guid);
    // The whole POP3 message into "body.dat" in its folder, then decoded
    // into its page and part files. Yes when it is there (also from an
    // earlier download).
    bool fetchPOPEmailSync(std::shared_ptr<EmailMessage> message);
    void fetchPOPEmail(std::shared_ptr<EmailMessage> message);
    // "body.html": the name under which the screens find the body page.
    static std::string getBodyName();
    // The thread on which the latest part download started fetching.
    platform::ThreadId emailThread() const;
    // Whether a part download has started fetching on some thread yet.
    bool hasDownloadThread() const { return emailThread() != platform::ThreadId(); }

    // The page operations (EmailPageFormatter).
    static std::string formatHTMLMessageWithFromToSubjectDateBodyCharset(
        const std::optional<std::string>& from, const std::optional<std::string>& to,
        const std::optional<std::string>& subject, std::optional<std::chrono::system_clock::time_point> date,
        const std::optional<std::string>& body, const std::optional<std::string>& charset);
    static std::string simplifiedEmailAddress(const std::optional<std::string>& list);
    static std::string escapeHTMLEntities(std::string_view text);
    static std::string stripHTMLTag(std::string_view text);

    const std::shared_ptr<EmailAccount>& acc() const { return acc_; }
    EmailClientIMAP* emailIMAP() const { return emailIMAP_.get(); }
    EmailClientPOP3* emailPOP3() const { return emailPOP3_.get(); }
    // The reader: IMAP when set, else POP3, else none.
    platform::mail::MailSession* getRealConnector() const;
    bool isCancelled() const { return isCancelled_.load(); }

private:
    void setCancelled(bool value);
    void reportConnectionError(const std::string& text);
    ReaderDelegates* readerState() const;
    std::shared_ptr<EmailClientMessageDelegate> messageDelegate() const;
    void reportMessageError(const std::string& text);
    void startWorker(std::function<void()> work);
    std::filesystem::path fetchPart(const std::shared_ptr<EmailAttachment>& part,
                                    const std::shared_ptr<EmailMessage>& message,
                                    const std::filesystem::path& guid, bool report, bool nested);
    void renderHtmlPart(const std::shared_ptr<EmailAttachment>& part,
                        const std::shared_ptr<EmailMessage>& message, const std::filesystem::path& guid,
                        const std::filesystem::path& file, bool fetched);
    std::string renderBody(const std::shared_ptr<EmailMessage>& message,
                           const std::filesystem::path& bodyFile);

    std::shared_ptr<EmailAccount> acc_;
    std::unique_ptr<EmailClientIMAP> emailIMAP_;
    std::unique_ptr<EmailClientPOP3> emailPOP3_;
    mutable std::mutex delegateMutex_;
    std::shared_ptr<EmailClientInboxDelegate> localInboxDelegate_;
    std::shared_ptr<EmailClientMessageDelegate> localMessageDelegate_;
    std::atomic<bool> isCancelled_{false};
    // The readers and the MIME decoder serve one operation at a time; a
    // part download nests the downloads of its inline parts.
    std::recursive_mutex readerMutex_;
    platform::MimeDecoder mime_;
    mutable std::mutex threadMutex_;
    platform::ThreadId emailThread_;
    std::vector<platform::Thread> workers_;
    std::atomic<bool> closing_{false};
};

}  // namespace lumora
