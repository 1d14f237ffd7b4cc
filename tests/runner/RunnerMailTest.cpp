// The runner's test mail server (--mail): the application's mail client
// reaches it as "mail.test" over each secure form, its mailbox is the
// people's one, `mail add` delivers into it, and the redirection ends with
// the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Email/Client/EmailClient.h"
#include "Email/Model/EmailAccount.h"
#include "Platform/Mail/MailSocket.h"
#include "Platform/Security/TrustStore.h"
#include "Simulator/Peers/DovecotPeer.h"
#include "Simulator/Peers/PeopleMailbox.h"
#include "Simulator/Peers/TempDir.h"
#include "tests/mail/MailPeerFixture.h"
#include "tools/lumora-app/AppSession.h"
#include "tools/lumora-app/MailCommands.h"
#include "tools/lumora-app/RunnerServices.h"

namespace lumora::test {
namespace {

using platform::mail::MailSocket;

// Checks the test mail server from the inside out: first the map that sends a host and port
// elsewhere, then the messages of the mailbox, then a running Dovecot that a real EmailClient
// connects to. The fixture's setup fills `services` with the server, its folder and the login, and
// client() builds each client from them. The host map and the shared trust store belong to the
// whole process, so whatever a test sets there has to be put back before the next one runs.
TEST(RunnerMailHostMap, SendsOnlyTheMappedNameAndPortsWhateverTheCase) {
    MailSocket::setHostMap({{{"mail.test", 993}, {"127.0.0.1", 40993}}});
    EXPECT_EQ(MailSocket::route("mail.test", 993), std::make_pair(std::string("127.0.0.1"), 40993));
    EXPECT_EQ(MailSocket::route("MAIL.Test", 993), std::make_pair(std::string("127.0.0.1"), 40993));
    // A port that is not in the map keeps its host, and the name must match whole:
    // "mail.test.example" is left alone although it begins with a mapped name.
    EXPECT_EQ(MailSocket::route("mail.test", 995), std::make_pair(std::string("mail.test"), 995));
    EXPECT_EQ(MailSocket::route("mail.test.example", 993),
              std::make_pair(std::string("mail.test.example"), 993));
    // A new map replaces the old one, so an empty map ends every redirection and leaves none for
    // later tests.
    MailSocket::setHostMap({});
    EXPECT_EQ(MailSocket::route("mail.test", 993), std::make_pair(std::string("mail.test"), 993));
}

TEST(RunnerMailbox, HoldsSixtyMessagesWithThePeoplesFourNewest) {
    const auto box = peers::peopleMailbox();
    ASSERT_EQ(box.size(), static_cast<std::size_t>(peers::kPeopleMailboxSize));
    std::set<std::string> names;
    // A set drops duplicates, so equal sizes prove that no two messages share a name.
    for (const auto& m : box) names.insert(m.name);
    EXPECT_EQ(names.size(), box.size());
    // These messages are found by their place from the end, so a message added after them would
    // shift the checks onto the wrong ones.
    const auto& html = box[box.size() - 3].content;
    EXPECT_NE(html.find("multipart/related"), std::string::npos);
    EXPECT_NE(html.find("cid:red@mail.test"), std::string::npos);
    EXPECT_NE(html.find("Content-ID: <blue@mail.test>"), std::string::npos);
    const auto& report = box[box.size() - 2].content;
    EXPECT_NE(report.find("multipart/alternative"), std::string::npos);
    EXPECT_NE(report.find("filename=\"Quarterly report.pdf\""), std::string::npos);
    const auto& office = box.back().content;
    for (const char* file : {"Budget.xls", "Meeting notes.doc", "Plan.pptx", "Whiteboard.png"})
        EXPECT_NE(office.find(std::string("filename=\"") + file + "\""), std::string::npos) << file;
    // Base64 as mail carries it: lines of 76 at most, padding kept.
    EXPECT_EQ(peers::mailBase64("Man"), "TWFu\r\n");
    // Two bytes fill three characters, and one "=" pads the group to four.
    EXPECT_EQ(peers::mailBase64("Ma"), "TWE=\r\n");
    // 60 bytes make 80 characters, so the first line breaks after 76 and the last 4 go on a second
    // line.
    EXPECT_EQ(peers::mailBase64(std::string(60, 'a')).find("\r\n"), 76u);
}

class RunnerMailServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip leaves SetUp here, but TearDown still runs, which is why it tests previousTrust
        // for null.
        if (!peers::DovecotPeer::available()) GTEST_SKIP() << "dovecot is not installed";
        // Taken before the server is set up, so that TearDown can put back the store that was
        // shared until then.
        previousTrust = platform::TrustStore::shared();
        app::RunnerOptions options;
        options.mail = true;
        ASSERT_TRUE(app::setUpTestMailServer(options, services,
                                             [this](const std::string& line) { said.push_back(line); }));
    }
    void TearDown() override {
        // The map goes first, so that no name is still sent to a server that has stopped.
        MailSocket::setHostMap({});
        services.mail.reset();
        services.mailFolder.reset();
        if (previousTrust) platform::TrustStore::setShared(previousTrust);
    }

    // Builds a client that is not connected yet. Protocol 1 is IMAP and 0 is POP3; `ssl` picks TLS
    // from the first byte, and without it the plain port is used with TLS switched on. The client
    // gets the recorder of this moment, so a test that wants a fresh one must replace it before
    // the call.
    std::unique_ptr<EmailClient> client(int protocol, bool ssl, int port) {
        auto account = std::make_shared<EmailAccount>();
        account->setEmailProtocol(protocol);
        account->setEmailUseSSL(ssl);
        account->setEmailUseTLS(!ssl);
        auto c = std::make_unique<EmailClient>(account);
        c->configureInboxDelegate(recorder);
        c->configureMessageDelegate(recorder);
        c->configureServer(app::kTestMailHost);
        c->configureMailPort(port);
        c->configureTLS(!ssl);
        c->configureTimeout(10);
        c->configureUsername(services.mailUser);
        c->configurePassword(services.mailPassword);
        return c;
    }

    app::RunnerServices services;
    std::vector<std::string> said;
    std::shared_ptr<const platform::TrustStore> previousTrust;
    std::shared_ptr<RecordingMailDelegate> recorder = std::make_shared<RecordingMailDelegate>();
};

TEST_F(RunnerMailServerTest, TheClientReachesMailTestOverEverySecureFormAndSeesThePeoplesMailbox) {
    // The setup tells the person exactly one line, which has to carry both the host and the user.
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("mail.test"), std::string::npos);
    EXPECT_NE(said[0].find("user " + services.mailUser), std::string::npos);
    EXPECT_GE(services.mailPassword.size(), 12u);
    struct Case {
        int protocol;
        bool ssl;
        int port;
    };
    // Each protocol comes once with its SSL port and once with its plain port, 993 and 143 for
    // IMAP, 995 and 110 for POP3.
    for (const auto& c : {Case{1, true, 993}, Case{1, false, 143}, Case{0, true, 995}, Case{0, false, 110}}) {
        SCOPED_TRACE(c.port);
        // A fresh recorder keeps an error of an earlier round out of this round's failure message.
        recorder = std::make_shared<RecordingMailDelegate>();
        auto mail = client(c.protocol, c.ssl, c.port);
        mail->connectIfDisconnected();
        ASSERT_TRUE(mail->connected())
            << (recorder->errors().empty() ? services.mail->log() : recorder->errors()[0]);
        // IMAP gives a message count only once a mailbox is opened, and EXAMINE opens it
        // read-only; POP3 has no such step.
        if (c.protocol == 1) mail->examineMailbox();
        EXPECT_EQ(mail->messageCount(), peers::kPeopleMailboxSize);
        mail->disconnect();
    }
}

TEST_F(RunnerMailServerTest, MailAddDeliversAndTheMapEndsWithTheRun) {
    app::AppSession session([](const std::string&) {});
    // The session gets a plain pointer while the fixture keeps the server, which outlives this
    // local session.
    session.setMailServer(services.mail.get());
    const auto file = services.mailFolder->path() / "extra.eml";
    std::ofstream(file) << "From: a@mail.test\r\nSubject: Extra\r\n\r\nHello\r\n";
    const auto command = app::mailCommand();
    EXPECT_EQ(command.handler(session, {"mail", "add", file.string()}), std::nullopt);
    EXPECT_NE(command.handler(session, {"mail", "add", (file.parent_path() / "none.eml").string()}),
              std::nullopt);
    EXPECT_NE(command.handler(session, {"mail", "put", file.string()}), std::nullopt);
    auto imap = client(1, true, 993);
    imap->connectIfDisconnected();
    ASSERT_TRUE(imap->connected());
    imap->examineMailbox();
    // Just one message more: the missing file and the unknown word "put" delivered nothing.
    EXPECT_EQ(imap->messageCount(), peers::kPeopleMailboxSize + 1);
    imap->disconnect();

    session.setMailServer(nullptr);
    // The same file was taken above, so the refusal comes from the session having no server.
    EXPECT_NE(command.handler(session, {"mail", "add", file.string()}), std::nullopt);

    // Without the map "mail.test" is no host this machine knows.
    MailSocket::setHostMap({});
    // The server still runs at this point, so the failed connection is due to the cleared map, and
    // the new recorder holds errors of this attempt alone.
    recorder = std::make_shared<RecordingMailDelegate>();
    auto lost = client(1, true, 993);
    lost->connectIfDisconnected();
    EXPECT_FALSE(lost->connected());
    EXPECT_FALSE(recorder->errors().empty());
}

}  // namespace
}  // namespace lumora::test
