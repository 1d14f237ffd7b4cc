#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Email/Client/EmailClient.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Security/TrustStore.h"
#include "Simulator/Peers/DovecotPeer.h"
#include "Simulator/Peers/TestCertificates.h"
#include "tests/support/TempDir.h"

namespace lumora::test {

using namespace lumora::peers;

// What the mail client tells the screens, kept in order for the checks.
class RecordingMailDelegate : public EmailClientInboxDelegate, public EmailClientMessageDelegate {
public:
    void connectionSuccessfull() override {
        std::lock_guard lock(mutex_);
        ++connections_;
    }
    void newEmailMessage(std::shared_ptr<EmailMessage> message) override {
        std::lock_guard lock(mutex_);
        messages_.push_back(std::move(message));
    }
    void connectionError(const std::string& text) override {
        std::lock_guard lock(mutex_);
        errors_.push_back(text);
    }
    void percentUpdate(int percent) override {
        std::lock_guard lock(mutex_);
        percents_.push_back(percent);
    }
    int connections() const {
        std::lock_guard lock(mutex_);
        return connections_;
    }
    std::vector<std::shared_ptr<EmailMessage>> messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    std::vector<std::string> errors() const {
        std::lock_guard lock(mutex_);
        return errors_;
    }
    std::vector<int> percents() const {
        std::lock_guard lock(mutex_);
        return percents_;
    }

private:
    mutable std::mutex mutex_;
    int connections_ = 0;
    std::vector<std::shared_ptr<EmailMessage>> messages_;
    std::vector<std::string> errors_;
    std::vector<int> percents_;
};

// A recorder that also keeps the download reports.
class DownloadRecorder : public RecordingMailDelegate {
public:
    void downloadComplete(const std::filesystem::path& file, std::shared_ptr<EmailAttachment> part) override {
        std::lock_guard lock(mutex_);
        completed_.emplace_back(file, std::move(part));
        changed_.notify_all();
    }
    void downloadCompletePOP3(std::shared_ptr<EmailMessage> message) override {
        std::lock_guard lock(mutex_);
        pop3Completed_.push_back(std::move(message));
    }
    void messageError(const std::string& text) override {
        std::lock_guard lock(mutex_);
        messageErrors_.push_back(text);
    }
    std::vector<std::pair<std::filesystem::path, std::shared_ptr<EmailAttachment>>> completed() const {
        std::lock_guard lock(mutex_);
        return completed_;
    }
    std::vector<std::shared_ptr<EmailMessage>> pop3Completed() const {
        std::lock_guard lock(mutex_);
        return pop3Completed_;
    }
    // Waits (on the test's own condition, bounded) for n completions.
    bool waitForCompleted(std::size_t n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return completed_.size() >= n; });
    }
    std::vector<std::string> messageErrors() const {
        std::lock_guard lock(mutex_);
        return messageErrors_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<std::filesystem::path, std::shared_ptr<EmailAttachment>>> completed_;
    std::vector<std::shared_ptr<EmailMessage>> pop3Completed_;
    std::vector<std::string> messageErrors_;
};

// A certificate of the test CA for localhost and 127.0.0.1, trusted by the
// platform's store for the test's lifetime.
class MailTrustFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Under root the peer's mail processes run as nobody, who must be
        // able to reach the Maildir inside this folder.
        std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
        auto issued =
            ca.issue({.commonName = "localhost", .dnsNames = {"localhost"}, .ipAddresses = {"127.0.0.1"}});
        TestCertificateAuthority::writeFiles(issued, folder.path(), "server");
        TestCertificateAuthority::writeFiles(ca.certificate(), folder.path(), "ca");
        previousTrust = platform::TrustStore::shared();
        platform::TrustStore::setShared(std::make_shared<platform::TrustStore>(platform::TrustStore::Options{
            .useSystemAnchors = false, .extraCaFiles = {folder.path() / "ca.crt"}}));
    }
    void TearDown() override { platform::TrustStore::setShared(previousTrust); }

    // A new folder of the test's own.
    std::filesystem::path newFolder(const std::string& name) {
        const auto path = folder.path() / name;
        std::filesystem::create_directories(path);
        return path;
    }

    void trustNothing() {
        platform::TrustStore::setShared(
            std::make_shared<platform::TrustStore>(platform::TrustStore::Options{.useSystemAnchors = false}));
    }

    TempDir folder{"lumora-mail"};
    TestCertificateAuthority ca;
    std::shared_ptr<const platform::TrustStore> previousTrust;
};

// A private Dovecot on loopback for the test (user and password as given,
// password "secret"), with the mail pages' templates and the job files'
// folder at hand.
class MailPeerTest : public MailTrustFixture {
protected:
    void SetUp() override {
        MailTrustFixture::SetUp();
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
        // The shell makes the job files' folder at launch.
        std::filesystem::create_directories(platform::FileManagerPaths::libraryDirectory() / "Print");
        if (!peers::DovecotPeer::available()) GTEST_SKIP() << "dovecot is not installed";
    }

    void startPeer(const std::string& user, std::vector<std::filesystem::path> messages) {
        std::filesystem::create_directories(folder.path() / "dovecot");
        peer = std::make_unique<peers::DovecotPeer>(peers::DovecotPeer::Options{
            .folder = folder.path() / "dovecot",
            .certificateChainFile = folder.path() / "server.crt",
            .keyFile = folder.path() / "server.key",
            .user = user,
            .password = "secret",
            .messages = std::move(messages),
        });
    }

    std::unique_ptr<peers::DovecotPeer> peer;
};

// How often `what` stands in `text`.
inline std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// A client of the protocol (1 IMAP, 0 POP3) on the peer's implicit-TLS
// port at "localhost", connected, its mailbox examined, reporting to
// `recorder`.
inline std::unique_ptr<EmailClient> connectedPeerClient(const peers::DovecotPeer& peer, int protocol,
                                                        const std::string& user, const std::string& password,
                                                        const std::shared_ptr<DownloadRecorder>& recorder) {
    auto account = std::make_shared<EmailAccount>();
    account->setEmailProtocol(protocol);
    account->setEmailUseSSL(true);
    auto client = std::make_unique<EmailClient>(account);
    client->configureInboxDelegate(recorder);
    client->configureMessageDelegate(recorder);
    client->configureServer("localhost");
    client->configureMailPort(protocol == 1 ? peer.imapsPort() : peer.pop3sPort());
    client->configureTLS(true);
    client->configureTimeout(10);
    client->configureUsername(user);
    client->configurePassword(password);
    client->connectIfDisconnected();
    client->examineMailbox();
    return client;
}

// The mailbox: the numbered messages of the fixtures folder (the decoding
// walk's own fixtures, "decode-*", are not the server's).
inline std::vector<std::filesystem::path> mailFixtures() {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(LUMORA_MAIL_FIXTURES)) {
        const std::string name = e.path().filename().string();
        if (e.path().extension() == ".eml" && !name.empty() &&
            std::isdigit(static_cast<unsigned char>(name[0])))
            files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace lumora::test
