#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Email/Client/EmailClientDelegates.h"
#include "Email/Client/EmailClientIMAP.h"
#include "Email/Client/EmailClientPOP3.h"
#include "Email/Model/EmailAccount.h"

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

    std::shared_ptr<EmailAccount> acc_;
    std::unique_ptr<EmailClientIMAP> emailIMAP_;
    std::unique_ptr<EmailClientPOP3> emailPOP3_;
    mutable std::mutex delegateMutex_;
    std::shared_ptr<EmailClientInboxDelegate> localInboxDelegate_;
    std::shared_ptr<EmailClientMessageDelegate> localMessageDelegate_;
    std::atomic<bool> isCancelled_{false};
};

}  // namespace lumora
