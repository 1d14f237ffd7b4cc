// A private Dovecot on loopback holding a mailbox of the test's: its
// certificate comes from a certificate authority of the test's own, trusted
// (alone) while the mailbox lives, and the account's standard mail ports at
// "localhost" are routed to the peer's ports once it starts.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Email/Model/EmailAccount.h"
#include "Platform/Mail/MailSocket.h"
#include "Platform/Security/TrustStore.h"
#include "Simulator/Peers/DovecotPeer.h"
#include "Simulator/Peers/TestCertificates.h"
#include "tests/support/TempDir.h"

namespace lumora::test {

constexpr const char* kInboxUser = "ann@example.org";
constexpr const char* kInboxPassword = "open sesame";

class PrivateMailbox {
public:
    // The peer's certificate and its authority, the authority trusted.
    PrivateMailbox() {
        std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
        auto issued =
            ca.issue({.commonName = "localhost", .dnsNames = {"localhost"}, .ipAddresses = {"127.0.0.1"}});
        peers::TestCertificateAuthority::writeFiles(issued, folder.path(), "server");
        peers::TestCertificateAuthority::writeFiles(ca.certificate(), folder.path(), "ca");
        previousTrust_ = platform::TrustStore::shared();
        platform::TrustStore::setShared(std::make_shared<platform::TrustStore>(platform::TrustStore::Options{
            .useSystemAnchors = false, .extraCaFiles = {folder.path() / "ca.crt"}}));
    }
    // The routes and the trust go back as they were, then the peer stops.
    ~PrivateMailbox() {
        platform::mail::MailSocket::setHostMap({});
        if (previousTrust_) platform::TrustStore::setShared(previousTrust_);
        peer.reset();
    }
    PrivateMailbox(const PrivateMailbox&) = delete;
    PrivateMailbox& operator=(const PrivateMailbox&) = delete;

    static bool available() { return peers::DovecotPeer::available(); }

    // Starts the peer with these messages (file name and text, oldest
    // first) and routes the standard ports to it.
    void start(const std::vector<std::pair<std::string, std::string>>& messages) {
        std::filesystem::create_directories(folder.path() / "mail");
        std::vector<std::filesystem::path> files;
        for (const auto& [name, content] : messages) {
            files.push_back(folder.path() / "mail" / name);
            std::ofstream(files.back(), std::ios::binary) << content;
        }
        std::filesystem::create_directories(folder.path() / "dovecot");
        peer = std::make_unique<peers::DovecotPeer>(peers::DovecotPeer::Options{
            .folder = folder.path() / "dovecot",
            .certificateChainFile = folder.path() / "server.crt",
            .keyFile = folder.path() / "server.key",
            .user = kInboxUser,
            .password = kInboxPassword,
            .messages = files,
        });
        platform::mail::MailSocket::setHostMap({{{"localhost", 993}, {"127.0.0.1", peer->imapsPort()}},
                                                {{"localhost", 143}, {"127.0.0.1", peer->imapPort()}},
                                                {{"localhost", 995}, {"127.0.0.1", peer->pop3sPort()}}});
    }

    struct AccountSetup {
        int protocol = 1;
        bool ssl = true;
        bool tls = true;
        std::string host = "localhost";
        std::string password = kInboxPassword;
    };
    // The mailbox's account as its list stores it (IMAP over TLS by
    // default).
    static std::shared_ptr<EmailAccount> account(const AccountSetup& s) {
        auto a = std::make_shared<EmailAccount>();
        a->setEmailAccount(std::string(kInboxUser));
        a->setEmailPassword(s.password);
        a->setEmailHostname(s.host);
        a->setEmailProtocol(s.protocol);
        a->setEmailUseSSL(s.ssl);
        a->setEmailUseTLS(s.tls);
        a->setEmailProvider(4);
        return a;
    }

    TempDir folder{"lumora-inbox"};
    peers::TestCertificateAuthority ca;
    std::unique_ptr<peers::DovecotPeer> peer;

private:
    std::shared_ptr<const platform::TrustStore> previousTrust_;
};

}  // namespace lumora::test
