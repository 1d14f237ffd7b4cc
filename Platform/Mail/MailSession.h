#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/Mail/MailSocket.h"

namespace platform::mail {

// The fields of a header block in order, folded lines joined with one
// space; the block ends at its first empty line.
void forEachHeader(std::string_view block,
                   const std::function<void(const std::string&, const std::string&)>& each);

// What the IMAP and POP3 clients share: the server settings, the
// configuration texts, the connection with its TLS rules, and the events
// both raise. Operations run on the calling thread and raise MailError;
// events are raised on that same thread. interrupt() may come from any
// thread.
//
// Connection security (SSLStartMode): 0 automatic (implicit TLS on the
// protocol's TLS port, else the STARTTLS/STLS upgrade, required), 1 implicit
// TLS, 2 explicit (the upgrade, required: a server that does not offer it
// fails before any credential is sent), 3 none, which is refused before the
// connection is opened: mail is never read in clear.
class MailSession {
public:
    MailSession();
    virtual ~MailSession();
    MailSession(const MailSession&) = delete;
    MailSession& operator=(const MailSession&) = delete;

    // "Name=Value" sets a setting and answers ""; "Name" answers its value.
    // Known: InBufferSize (bytes per read chunk), Timeout (seconds),
    // AutoDecodeSubject, AutoDecodeParts, GetMessageSize, and CodePage,
    // which is kept and has no effect: texts are always UTF-8, so the
    // readers' switches between code pages change nothing. The IMAP client
    // adds FetchMessageMIMEPartHeaders=<part>, which answers that part's
    // MIME header.
    virtual std::string config(std::string_view setting);

    // Raises kMailInvalidHost for an empty name or one with characters no
    // host name has.
    void setMailServer(const std::string& host);
    const std::string& mailServer() const { return host_; }
    void setMailPort(int port) { port_ = port; }
    int mailPort() const { return port_; }
    void setUser(std::string user) { user_ = std::move(user); }
    void setPassword(std::string password) { password_ = std::move(password); }
    void setSSLStartMode(int mode) { sslStartMode_ = mode; }
    int sslStartMode() const { return sslStartMode_; }
    // Seconds; 0 (or less) means the default of 60 s, never an endless wait.
    void setTimeout(int seconds) { timeoutSeconds_ = seconds; }
    int timeout() const { return timeoutSeconds_; }
    void setLocalFile(std::filesystem::path path) { localFile_ = std::move(path); }
    const std::filesystem::path& localFile() const { return localFile_; }

    // Logged in and still in step: a connection that a failure of its
    // socket closed, or that an interrupt ends, counts as gone, so the next
    // operation connects anew.
    bool connected() const { return connected_.load() && socket_.isOpen() && !socket_.interrupted(); }
    // Ends a blocked operation (from any thread): it raises "Interrupted."
    // and the connection is closed on the operation's own thread, at once,
    // so nothing more is received.
    void interrupt();
    // Nothing to process: events are raised while operations run.
    void doEvents() {}

protected:
    // Events (the subclasses of the readers override them).
    virtual void onConnectionStatus(const std::string& event, int code, const std::string& description);
    // `accept` comes in as the platform's verdict and is final: a refusal
    // here can only make it stricter.
    virtual void onSSLServerAuthentication(const std::string& subject, const std::string& issuer,
                                           const std::string& status, int code, bool& accept);
    virtual void onTransfer(int direction, std::int64_t bytesTransferred, int percentDone,
                            const std::string& text);
    virtual void onStartTransfer(int direction);
    virtual void onEndTransfer(int direction);
    virtual void onHeader(const std::string& field, const std::string& value);
    virtual void onError(int code, const std::string& description);
    // The protocol trail: credentials never appear in it.
    virtual void onPITrail(int direction, const std::string& message);

    // Opens the connection with the TLS rules above; `tlsPort` is the
    // protocol's implicit-TLS port; `upgrade` runs the protocol's own
    // STARTTLS/STLS step on the clear connection and answers whether the
    // server agreed. Answers whether TLS was implicit (the greeting is then
    // still to be read).
    bool openSecure(int tlsPort, const std::function<bool()>& upgrade);
    void closeConnection();
    // Raises kMailBadCredential for a CR, LF or NUL.
    static void checkCredential(const std::string& text);
    // A server's text fit for a failure message: control characters out,
    // cut at a reasonable length.
    static std::string cleanServerText(std::string_view text);
    // Raises the event and the headers of a header block (folded lines
    // joined).
    void raiseHeaders(std::string_view block);

    std::chrono::milliseconds timeoutDuration() const;
    std::string setting(const std::string& name) const;

    MailSocket socket_;
    std::string host_;
    int port_ = 0;
    std::string user_;
    std::string password_;
    int sslStartMode_ = 0;
    int timeoutSeconds_ = 0;
    std::filesystem::path localFile_;
    std::atomic<bool> connected_{false};
    std::map<std::string, std::string> settings_;
};

}  // namespace platform::mail
