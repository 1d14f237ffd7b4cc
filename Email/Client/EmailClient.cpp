/*
 * Runs one mail reader, IMAP or POP3, chosen once from the account's protocol. Settings and
 * session calls reach it through getRealConnector, its delegates and cancel flag through
 * readerState. Connecting, examining, fetching and disconnecting hold readerMutex_, so they run
 * one at a time, and their exceptions end up as connectionError on the inbox delegate. interrupt
 * works outside that lock to stop an operation under way, and the cancel flag it raises keeps a
 * failed connect or fetch from being reported.
 */
#include "Email/Client/EmailClient.h"

#include "Platform/Mail/MailError.h"

namespace lumora {

// At most one reader is ever made. A null account counts as protocol -1 and, like any value other
// than 0 and 1, leaves both pointers empty, so getRealConnector answers null.
EmailClient::EmailClient(std::shared_ptr<EmailAccount> account) : acc_(std::move(account)) {
    const int protocol = acc_ ? acc_->emailProtocol() : -1;
    if (protocol == 1) {
        emailIMAP_ = std::make_unique<EmailClientIMAP>();
    } else if (protocol == 0) {
        emailPOP3_ = std::make_unique<EmailClientPOP3>();
        emailPOP3_->config("GetMessageSize=True");
    }
}

EmailClient::~EmailClient() {
    closing_.store(true);
    // Wakes a worker blocked in a mail operation; otherwise the joins below could wait until that
    // operation ended by itself.
    interrupt();
    std::vector<platform::Thread> workers;
    {
        std::lock_guard lock(threadMutex_);
        // The threads are moved out under the lock but joined after it is released, so a worker
        // that needs threadMutex_ to finish can still get it.
        workers.swap(workers_);
    }
    for (auto& worker : workers) {
        if (worker.joinable()) worker.join();
    }
    if (auto* reader = getRealConnector()) {
        if (emailIMAP_) emailIMAP_->disconnect();
        if (emailPOP3_) emailPOP3_->disconnect();
        (void)reader;
    }
}

platform::mail::MailSession* EmailClient::getRealConnector() const {
    if (emailIMAP_) return emailIMAP_.get();
    if (emailPOP3_) return emailPOP3_.get();
    return nullptr;
}

// The same object as getRealConnector gives, seen through its other base, which carries the
// delegates and the cancel flag.
ReaderDelegates* EmailClient::readerState() const {
    if (emailIMAP_) return emailIMAP_.get();
    if (emailPOP3_) return emailPOP3_.get();
    return nullptr;
}

void EmailClient::setCancelled(bool value) {
    isCancelled_.store(value);
    if (auto* state = readerState()) state->isCancelled.store(value);
}

// The delegate is copied under the lock and called after it is released. The callback may then set
// a new delegate without a deadlock, and the copy keeps the old one alive during the call.
void EmailClient::reportConnectionError(const std::string& text) {
    std::shared_ptr<EmailClientInboxDelegate> d;
    {
        std::lock_guard lock(delegateMutex_);
        d = localInboxDelegate_;
    }
    if (d) d->connectionError(text);
}

void EmailClient::configureMailPort(int port) {
    if (auto* r = getRealConnector()) r->setMailPort(port);
}

// The account's SSL setting wins over the argument: with SSL on the mode is 1 even if useTls is
// true, and only without SSL does useTls choose between 2 and 3. A reader exists only for a
// non-null account, so acc_ needs no check after the return above.
void EmailClient::configureTLS(bool useTls) {
    auto* r = getRealConnector();
    if (!r) return;
    if (acc_->emailUseSSL()) {
        r->setSSLStartMode(1);
    } else {
        r->setSSLStartMode(useTls ? 2 : 3);
    }
}

void EmailClient::configureTimeout(int seconds) {
    if (auto* r = getRealConnector()) r->setTimeout(seconds);
}

void EmailClient::configureUsername(const std::string& user) {
    if (auto* r = getRealConnector()) r->setUser(user);
}

void EmailClient::configurePassword(const std::string& password) {
    if (auto* r = getRealConnector()) r->setPassword(password);
}

void EmailClient::configureServer(const std::string& host) {
    auto* r = getRealConnector();
    if (!r) return;
    try {
        r->setMailServer(host);
    } catch (const std::exception& e) {
        reportConnectionError(e.what());
    }
}

void EmailClient::configureInboxDelegate(std::shared_ptr<EmailClientInboxDelegate> delegate) {
    // The reader gets its copy first, because the move below empties the argument.
    if (auto* state = readerState()) state->setDelegate(delegate);
    std::lock_guard lock(delegateMutex_);
    localInboxDelegate_ = std::move(delegate);
}

void EmailClient::configureMessageDelegate(std::shared_ptr<EmailClientMessageDelegate> delegate) {
    if (auto* state = readerState()) state->setDelegateProgress(delegate);
    std::lock_guard lock(delegateMutex_);
    localMessageDelegate_ = std::move(delegate);
}

void EmailClient::connectIfDisconnected() {
    std::lock_guard reader(readerMutex_);
    // Clears what an earlier interrupt or disconnect left set, otherwise a real failure of this
    // attempt would pass as a cancel and go unreported.
    setCancelled(false);
    try {
        if (emailIMAP_) emailIMAP_->connectIfDisconnected();
        if (emailPOP3_) emailPOP3_->connectIfDisconnected();
    } catch (const std::exception& e) {
        // A half-made connection is dropped, so that the next call starts afresh.
        if (emailIMAP_) emailIMAP_->disconnect();
        if (emailPOP3_) emailPOP3_->disconnect();
        if (!isCancelled_.load()) reportConnectionError(e.what());
    }
}

void EmailClient::examineMailbox() {
    std::lock_guard reader(readerMutex_);
    // With POP3 there is no mailbox to examine, and the call does nothing.
    if (!emailIMAP_) return;
    try {
        emailIMAP_->config("CodePage=4");
        emailIMAP_->examineMailbox();
    } catch (const std::exception& e) {
        reportConnectionError(e.what());
    }
}

bool EmailClient::connected() const {
    const auto* r = getRealConnector();
    return r && r->connected();
}

int EmailClient::messageCount() const {
    if (emailIMAP_) return emailIMAP_->messageCount();
    if (emailPOP3_) return emailPOP3_->messageCount();
    return 0;
}

// Positions are inclusive at both ends. From 5 to 7, IMAP asks once for the set "5:7", while POP3
// takes messages 5, 6 and 7 in turn, and an exception ends that loop early. The answer is true
// even after a failure, so callers learn of one through the inbox delegate alone.
bool EmailClient::fetchEmailInfoFromPos(int from, int to) {
    std::lock_guard reader(readerMutex_);
    setCancelled(false);
    try {
        if (acc_ && acc_->emailProtocol() == 1) {
            if (!emailIMAP_) return true;
            emailIMAP_->config("CodePage=0");
            emailIMAP_->setMessageSet(std::to_string(from) + ":" + std::to_string(to));
            emailIMAP_->config("CodePage=4");
            emailIMAP_->fetchMessageInfo();
        } else if (emailPOP3_) {
            for (int n = from; n <= to; ++n) {
                emailPOP3_->config("CodePage=0");
                emailPOP3_->setMessageNumber(n);
                emailPOP3_->config("CodePage=4");
                emailPOP3_->retrieveHeaders();
            }
        }
    } catch (const std::exception& e) {
        if (!isCancelled_.load()) reportConnectionError(e.what());
    }
    return true;
}

void EmailClient::disconnect() {
    std::lock_guard reader(readerMutex_);
    setCancelled(false);
    try {
        if (emailIMAP_) emailIMAP_->disconnect();
        if (emailPOP3_) emailPOP3_->disconnect();
    } catch (const std::exception& e) {
        reportConnectionError(e.what());
    }
    setCancelled(true);
}

// Takes no readerMutex_: the operation to be stopped holds it, and waiting for it would mean
// waiting for that operation to end.
void EmailClient::interrupt() {
    // The flags are set before the reader is woken: the woken operation
    // reads them as soon as its read fails, so setting them afterwards
    // would let a user's cancel through as a failure now and then.
    setCancelled(true);
    try {
        if (auto* r = getRealConnector()) r->interrupt();
    } catch (const std::exception& e) {
        setCancelled(false);
        reportConnectionError(e.what());
        setCancelled(true);
    }
}

}  // namespace lumora
