#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Simulator/Peers/PeerProcess.h"

namespace lumora::peers {

// A private Dovecot (IMAP and POP3) on 127.0.0.1, never the machine's
// service: a standalone configuration, its base, state and log inside
// `folder`, one passwd-file user with a static user database and a Maildir
// holding the given message files in order (the first the oldest). Four
// listeners at free ports: IMAP with STARTTLS, IMAP over TLS, POP3 with STLS
// and POP3 over TLS, all with the given certificate.
//
// It runs as the calling user; under root (as in CI) the mail and login
// processes run as nobody/nogroup, which own the Maildir, as Dovecot runs
// neither as root. The destructor stops it.
class DovecotPeer {
public:
    struct Options {
        std::filesystem::path folder{};
        std::filesystem::path certificateChainFile{};
        std::filesystem::path keyFile{};
        std::string user = "reader";
        // No ':' (the passwd-file's separator), no line breaks.
        std::string password = "secret";
        std::vector<std::filesystem::path> messages{};
        // Extra lines for the configuration (a test's own settings).
        std::string extraConfiguration{};
    };

    // Throws std::runtime_error when Dovecot is missing or does not come up
    // (with the tail of its log).
    explicit DovecotPeer(Options options);
    ~DovecotPeer();
    DovecotPeer(const DovecotPeer&) = delete;
    DovecotPeer& operator=(const DovecotPeer&) = delete;

    int imapPort() const { return imapPort_; }
    int imapsPort() const { return imapsPort_; }
    int pop3Port() const { return pop3Port_; }
    int pop3sPort() const { return pop3sPort_; }
    const std::filesystem::path& maildir() const { return maildir_; }
    // Puts one more unread message into the Maildir (owned like the rest),
    // numbered after every message already there; Dovecot sees it at its
    // next look.
    void deliver(const std::string& name, const std::string& content);
    std::string log() const;

    static bool available();

private:
    void start();
    void writeConfiguration();

    Options options_;
    std::filesystem::path maildir_;
    int imapPort_ = 0;
    int imapsPort_ = 0;
    int pop3Port_ = 0;
    int pop3sPort_ = 0;
    unsigned mailUid_ = 0;
    unsigned mailGid_ = 0;
    std::unique_ptr<PeerProcess> process_;
};

}  // namespace lumora::peers
