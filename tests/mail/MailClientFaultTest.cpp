// The readers against a server that misbehaves on purpose: a stall, a drop
// in the middle of a literal, an oversized literal, garbage, a body
// structure nested past the cap, and a server that does not offer the TLS
// upgrade. Each is a failure with a text, never a hang, a crash or a read
// past what arrived; an interrupt from another thread ends a blocked read
// silently.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Platform/Mail/MailError.h"
#include "Platform/Runtime/Runtime.h"
#include "tests/mail/MailPeerFixture.h"
#include "tests/mail/ScriptedMailPeer.h"

namespace lumora::test {
namespace {

namespace mailkit = platform::mail;

// An IMAP server that logs anyone in and opens a mailbox of one message;
// `fetch` answers FETCH commands.
ScriptedMailPeer::Script imapScript(std::function<std::string(const std::string& tag)> fetch) {
    // Copies the handler, so the script can outlive the argument. Whatever the handler itself
    // captured by reference must still live as long as the peer that runs the script.
    return [fetch](const std::string& line) -> std::string {
        // A tagged line tells an IMAP client that its command is finished, so the answers repeat
        // the tag of the request. The FETCH handler receives the tag too and can withhold that
        // line on purpose.
        const auto tag = ScriptedMailPeer::tagOf(line);
        if (ScriptedMailPeer::isCommand(line, "CAPABILITY"))
            return "* CAPABILITY IMAP4rev1\r\n" + tag + " OK done\r\n";
        if (ScriptedMailPeer::isCommand(line, "LOGIN")) return tag + " OK logged in\r\n";
        if (ScriptedMailPeer::isCommand(line, "SELECT") || ScriptedMailPeer::isCommand(line, "EXAMINE"))
            return "* 1 EXISTS\r\n" + tag + " OK opened\r\n";
        if (ScriptedMailPeer::isCommand(line, "FETCH") || ScriptedMailPeer::isCommand(line, "UID FETCH"))
            return fetch(tag);
        if (ScriptedMailPeer::isCommand(line, "LOGOUT")) return "* BYE\r\n" + tag + " OK bye\r\n";
        // Answers unexpected commands at once, so a test does not sit in a timeout over a command
        // the script does not know.
        return tag + " BAD unknown\r\n";
    };
}

class MailFaultTest : public MailTrustFixture {
protected:
    // Passing the certificate and key makes the peer speak TLS. The default greeting is IMAP's, so
    // POP3 tests hand in their own.
    std::unique_ptr<ScriptedMailPeer> tlsPeer(ScriptedMailPeer::Script script,
                                              std::string greeting = "* OK ready\r\n") {
        return std::make_unique<ScriptedMailPeer>(std::move(greeting), std::move(script),
                                                  folder.path() / "server.crt", folder.path() / "server.key");
    }

    // TLS is always configured, so ssl = false means the upgrade form. The timeout of 2 lets a
    // stalled reply fail within the 5 second limit of the tests, while the interrupt tests pass 30
    // so that the timeout cannot be what ends the read.
    std::unique_ptr<EmailClient> client(int port, int protocol = 1, bool ssl = true, int timeout = 2) {
        auto account = std::make_shared<EmailAccount>();
        account->setEmailProtocol(protocol);
        account->setEmailUseSSL(ssl);
        auto c = std::make_unique<EmailClient>(account);
        c->configureInboxDelegate(recorder);
        c->configureMessageDelegate(recorder);
        c->configureServer("127.0.0.1");
        c->configureMailPort(port);
        c->configureTLS(true);
        c->configureTimeout(timeout);
        c->configureUsername("user");
        c->configurePassword("secret");
        return c;
    }

    std::shared_ptr<RecordingMailDelegate> recorder = std::make_shared<RecordingMailDelegate>();
};

// The fetch returns true even though the reply is unusable: the failure is seen in the recorder,
// as one error and no message.
TEST_F(MailFaultTest, SummaryRepliesThatBreakTheRules) {
    struct Case {
        const char* name;
        std::string reply;
        std::string error;
    };
    // The drop case announces 50 bytes, sends 15 and closes. The oversized literal must be refused
    // on its announced length alone: no data follows, and waiting for it would give the timeout
    // text. The garbage has a quoted string cut by a line break.
    const std::vector<Case> cases = {
        {"stall", ScriptedMailPeer::kStall, mailkit::kMailTimedOut},
        {"drop mid-literal",
         std::string("* 1 FETCH (UID 7 ENVELOPE (NIL {50}\r\nonly part of it") + ScriptedMailPeer::kClose,
         mailkit::kMailConnectionLost},
        {"oversized literal", "* 1 FETCH (UID 7 ENVELOPE (NIL {999999999999}\r\n", mailkit::kMailTooLong},
        {"garbage", "* 1 FETCH (UID 7 ENVELOPE ((\"\r\nA\r\n", mailkit::kMailProtocol},
        {"unknown reply", "?? what\r\n", mailkit::kMailProtocol},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder = std::make_shared<RecordingMailDelegate>();
        // The reply is captured by reference, which holds because the peer is destroyed at the end
        // of each round, before the loop moves on to the next case.
        auto peer = tlsPeer(imapScript([&](const std::string&) { return c.reply; }));
        auto imap = client(peer->port());
        imap->connectIfDisconnected();
        // The script misbehaves at FETCH only, so connecting has to succeed; otherwise the errors
        // below would say nothing about the reply.
        ASSERT_TRUE(imap->connected()) << (recorder->errors().empty() ? "" : recorder->errors()[0]);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_TRUE(imap->fetchEmailInfoFromPos(1, 1));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        EXPECT_TRUE(recorder->messages().empty());
        ASSERT_EQ(recorder->errors().size(), 1u);
        EXPECT_EQ(recorder->errors()[0], c.error);
    }
}

// A page whose middle message nests past the cap (its structure, or a
// list in its envelope): every message is listed, the deep one without
// parts, the reply is read to its tagged end and the next command finds the
// connection in step.
TEST_F(MailFaultTest, AMessageNestedPastTheCapHidesNothingAfterIt) {
    // A leaf wrapped in 40 levels of parentheses. They are balanced, so a reader that gives up on
    // the structure can still find where it ends and go on with the next item.
    const std::string deep =
        std::string(40, '(') + "\"text\" \"plain\" NIL NIL NIL \"7bit\" 1 1" + std::string(40, ')');
    // Builds one complete FETCH item. The envelope has its ten fields in the order IMAP fixes:
    // date, subject, from, six that are NIL here, and the message id. Number, UID and subject
    // share n, so a mix-up between messages would show.
    auto item = [](int n, const std::string& structure) {
        return "* " + std::to_string(n) + " FETCH (UID " + std::to_string(n) +
               " RFC822.SIZE 10 ENVELOPE (\"Mon, 7 Dec 2026 10:00:00 +0000\" \"Subject " + std::to_string(n) +
               "\" ((\"Ann\" NIL \"ann\" \"x\")) NIL NIL NIL NIL NIL NIL \"<m" + std::to_string(n) +
               "@x>\") BODYSTRUCTURE " + structure + ")\r\n";
    };
    const std::string plain = "(\"text\" \"plain\" (\"charset\" \"utf-8\") NIL NIL \"7bit\" 5 1)";
    int fetches = 0;
    auto peer = tlsPeer(imapScript([&](const std::string& tag) {
        ++fetches;
        // The bare FLAGS line is an update a server may send unasked. It must neither count as a
        // fourth message nor wipe what was read for message 2.
        return item(1, plain) + item(2, deep) + "* 2 FETCH (FLAGS (\\Seen))\r\n" + item(3, plain) + tag +
               " OK fetched\r\n";
    }));
    auto imap = client(peer->port());
    imap->connectIfDisconnected();
    ASSERT_TRUE(imap->connected());
    // The second round sends the same request on the same connection. Had the first left unread
    // bytes behind, this reply would be misread.
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        EXPECT_TRUE(imap->fetchEmailInfoFromPos(1, 3));
        // gtest evaluates the text after << only when the check fails, so errors()[0] is not
        // reached while the list is empty.
        EXPECT_TRUE(recorder->errors().empty()) << recorder->errors()[0];
        const auto messages = recorder->messages();
        // The recorder collects over both rounds: 3 messages after the first, 6 after the second.
        ASSERT_EQ(messages.size(), 3u * page);
        for (int i = 0; i < 3; ++i) {
            // Skips the messages of earlier rounds: page 2 with i = 1 is index 4.
            const auto& m = *messages[3 * (page - 1) + i];
            EXPECT_EQ(m.subject, "Subject " + std::to_string(i + 1));
            EXPECT_EQ(m.serverUid, std::to_string(i + 1));
            EXPECT_EQ(m.partsUnreadable, i == 1);
            // For the deep message the list is absent, not empty, and partsUnreadable is set, so
            // it can be told apart from one that has no parts.
            EXPECT_EQ(m.attachments.has_value(), i != 1);
        }
    }
    // One FETCH per page: the deep message did not lead to a retry or to requests for single
    // messages.
    EXPECT_EQ(fetches, 2);
    EXPECT_TRUE(imap->connected());
}

// The literal announces 100000 bytes, but the peer closes after 5000. The reader has to treat the
// early end as an error and not as a short text.
TEST_F(MailFaultTest, StreamedLiteralCutShortIsAFailure) {
    auto peer = tlsPeer(imapScript([](const std::string&) {
        return std::string("* 1 FETCH (UID 7 BODY[TEXT] {100000}\r\n") + std::string(5000, 'x') +
               ScriptedMailPeer::kClose;
    }));
    auto imap = client(peer->port());
    imap->connectIfDisconnected();
    ASSERT_TRUE(imap->connected());
    auto* reader = imap->emailIMAP();
    reader->setMessageUid("7");
    reader->setLocalFile(folder.path() / "cut.dat");
    // Called on the reader directly, the failure arrives as an exception; the client's own fetch
    // methods report to the delegates instead.
    EXPECT_THROW(reader->fetchMessageText(), mailkit::MailError);
    // What arrived went to the file in chunks; nothing beyond it.
    EXPECT_EQ(std::filesystem::file_size(folder.path() / "cut.dat"), 5000u);
}

TEST_F(MailFaultTest, InterruptWakesABlockedReadSilently) {
    auto peer = tlsPeer(imapScript([](const std::string&) { return std::string(ScriptedMailPeer::kStall); }));
    // With a timeout of 30, a read that ends within 5 seconds can only have been ended by the
    // interrupt.
    auto imap = client(peer->port(), 1, true, 30);
    imap->connectIfDisconnected();
    ASSERT_TRUE(imap->connected());
    std::atomic<bool> done{false};
    std::thread fetcher([&] {
        imap->fetchEmailInfoFromPos(1, 1);
        done.store(true);
    });
    // LOGIN, SELECT, EXAMINE, then the FETCH whose reply never comes.
    while (peer->received().size() < 4) std::this_thread::yield();
    // Starts once the server has received the FETCH, so the measured time covers the wake-up and
    // not the login.
    const auto started = std::chrono::steady_clock::now();
    imap->interrupt();
    // If the interrupt did not reach the blocked read, this join would last until the timeout and
    // the limit below would be exceeded.
    fetcher.join();
    EXPECT_TRUE(done.load());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_TRUE(recorder->errors().empty()) << recorder->errors()[0];
    // The cancelled state is still set after the fetch returns, so a caller can tell an
    // interrupted fetch from one that simply found nothing.
    EXPECT_TRUE(imap->isCancelled());
}

TEST_F(MailFaultTest, InterruptedDownloadsReportNothing) {
    // The body, part and whole-message downloads, each stalled by the server
    // at its first fetch and interrupted from another thread: no failure,
    // no completion, and the connection gone.
    auto imapPeer =
        tlsPeer(imapScript([](const std::string&) { return std::string(ScriptedMailPeer::kStall); }));
    auto popPeer = tlsPeer(
        [](const std::string& line) -> std::string {
            // The order of these tests matters: "UIDL " and "LIST " with a number are checked
            // before the bare words, because starts_with("UIDL") matches both forms. The bare
            // forms answer with several lines closed by a single dot.
            if (line.starts_with("USER") || line.starts_with("PASS")) return "+OK\r\n";
            if (line.starts_with("STAT")) return "+OK 1 100\r\n";
            // With a message number both answer on their status line.
            if (line.starts_with("UIDL ")) return "+OK 1 u1\r\n";
            if (line.starts_with("LIST ")) return "+OK 1 100\r\n";
            if (line.starts_with("UIDL")) return "+OK\r\n1 u1\r\n.\r\n";
            if (line.starts_with("LIST")) return "+OK\r\n1 100\r\n.\r\n";
            // Everything up to the download works, so RETR is the point at which the client
            // blocks.
            if (line.starts_with("RETR")) return ScriptedMailPeer::kStall;
            return "-ERR unknown\r\n";
        },
        "+OK ready\r\n");
    // download runs on the second thread of the loop below and makes its own checks there, next to
    // the ones made after the join.
    struct Case {
        const char* name;
        int protocol;
        std::function<void(EmailClient&, std::shared_ptr<EmailMessage>, const std::filesystem::path&)>
            download;
    };
    const std::vector<Case> cases = {
        {"body", 1,
         [](EmailClient& c, auto m, const auto& guid) {
             EXPECT_FALSE(c.fetchIMAPEmailBodySync(nullptr, 0, m, guid, m->getParsedArray()));
         }},
        {"part", 1,
         [](EmailClient& c, auto m, const auto& guid) {
             auto part = std::make_shared<EmailAttachment>();
             part->partID = "2";
             part->contentType = "image/png";
             // A path comes back even from an interrupted download, so the caller cannot take it
             // as proof that the file exists.
             const auto file = c.fetchIMAPEmailPartSync(part, 0, m, guid);
             EXPECT_FALSE(std::filesystem::exists(file));
             // Runs on the downloading thread, which the client must have recorded as its
             // emailThread().
             EXPECT_EQ(c.emailThread(), platform::Runtime::currentThreadId());
         }},
        {"POP3 message", 0,
         [](EmailClient& c, auto m, const auto&) { EXPECT_FALSE(c.fetchPOPEmailSync(m)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto downloads = std::make_shared<DownloadRecorder>();
        // Both IMAP cases share one peer, so its list of received lines still holds the lines of
        // the case before.
        auto& peer = c.protocol == 1 ? imapPeer : popPeer;
        auto mail = client(peer->port(), c.protocol, true, 30);
        mail->configureInboxDelegate(downloads);
        mail->configureMessageDelegate(downloads);
        mail->connectIfDisconnected();
        ASSERT_TRUE(mail->connected()) << (downloads->errors().empty() ? "" : downloads->errors()[0]);
        auto message = std::make_shared<EmailMessage>();
        message->serverUid = c.protocol == 1 ? "7" : "u1";
        const auto guid = folder.path() / c.name;
        std::filesystem::create_directories(guid);
        message->setFilePath(guid);
        // Taken after connecting. Without it, the UID FETCH line left by the previous IMAP case
        // could pass for this download's request, and the interrupt would come too early.
        const auto before = peer->received().size();
        std::thread downloader([&] { c.download(*mail, message, guid); });
        // The download's fetch has reached the server and waits.
        auto fetching = [&] {
            // Takes one copy of the list, so the size and the last line belong to the same moment
            // while the peer keeps receiving.
            const auto lines = peer->received();
            return lines.size() > before &&
                   (lines.back().find("UID FETCH") != std::string::npos || lines.back().starts_with("RETR"));
        };
        while (!fetching()) std::this_thread::yield();
        mail->interrupt();
        downloader.join();
        // An interrupt is the user's own wish, so none of the four channels may speak: no message
        // error, no completion for either protocol and no connection error.
        EXPECT_TRUE(downloads->messageErrors().empty()) << downloads->messageErrors()[0];
        EXPECT_TRUE(downloads->completed().empty());
        EXPECT_TRUE(downloads->pop3Completed().empty());
        EXPECT_TRUE(downloads->errors().empty()) << downloads->errors()[0];
        // The interrupt closed the connection: nothing more is received on
        // it, and the next download connects anew.
        EXPECT_FALSE(mail->connected());
    }
}

TEST_F(MailFaultTest, PartCutShortLeavesNoFileAndSaysWhy) {
    // Handles login and mailbox commands for the script below. Its FETCH answer is a NO, so a
    // fetch the test did not plan for would not pass as a success.
    const auto login = imapScript([](const std::string& tag) { return tag + " NO unexpected\r\n"; });
    auto peer = tlsPeer([login](const std::string& line) -> std::string {
        const auto tag = ScriptedMailPeer::tagOf(line);
        // Checked before the plain UID FETCH test, because a request for the structure can contain
        // both words and would otherwise be answered with the part's data.
        if (line.find("BODYSTRUCTURE") != std::string::npos)
            return "* 1 FETCH (UID 7 BODYSTRUCTURE (\"application\" \"pdf\" NIL NIL NIL \"base64\" "
                   "100000))\r\n" +
                   tag + " OK done\r\n";
        // Announces 100000 bytes, sends 5000 and closes, so the part breaks off after some data
        // has already arrived.
        if (line.find("UID FETCH") != std::string::npos)
            return "* 1 FETCH (UID 7 BODY[2] {100000}\r\n" + std::string(5000, 'A') +
                   ScriptedMailPeer::kClose;
        return login(line);
    });
    auto downloads = std::make_shared<DownloadRecorder>();
    auto mail = client(peer->port());
    mail->configureMessageDelegate(downloads);
    mail->connectIfDisconnected();
    ASSERT_TRUE(mail->connected());
    auto message = std::make_shared<EmailMessage>();
    message->serverUid = "7";
    auto part = std::make_shared<EmailAttachment>();
    part->partID = "2";
    part->fileName = "2-report.pdf";
    part->contentType = "application/pdf";
    // The result is still the path the file would have had; whether the download worked is seen
    // from the file and the delegate.
    const auto file = mail->fetchIMAPEmailPartSync(part, 0, message, folder.path());
    EXPECT_EQ(file, folder.path() / "2-report.pdf");
    EXPECT_FALSE(std::filesystem::exists(file));
    // Two texts in a fixed order: first the cause, the lost connection, then the general one about
    // the encoding. Changing the order would put the less useful text first.
    EXPECT_EQ(downloads->messageErrors(),
              (std::vector<std::string>{mailkit::kMailConnectionLost, "Email encoding is not supported."}));
    EXPECT_TRUE(downloads->completed().empty());
}

TEST_F(MailFaultTest, NoUpgradeOfferedFailsBeforeCredentials) {
    for (int protocol : {1, 0}) {
        SCOPED_TRACE(protocol == 1 ? "IMAP" : "POP3");
        recorder = std::make_shared<RecordingMailDelegate>();
        // Made without certificate and key, so this peer talks clear text, and what it receives
        // can be searched for credentials.
        ScriptedMailPeer peer(
            protocol == 1 ? "* OK ready\r\n" : "+OK ready\r\n", [protocol](const std::string& line) {
                // CAPA lists USER but not STLS, and the IMAP answer below names no STARTTLS. The
                // client has to stop at that point although a login in clear text would be
                // possible.
                if (protocol == 0) return std::string(line == "CAPA" ? "+OK\r\nUSER\r\n.\r\n" : "+OK\r\n");
                return "* CAPABILITY IMAP4rev1 AUTH=PLAIN\r\n" + ScriptedMailPeer::tagOf(line) + " OK\r\n";
            });
        auto c = client(peer.port(), protocol, false);
        c->connectIfDisconnected();
        EXPECT_FALSE(c->connected());
        ASSERT_EQ(recorder->errors().size(), 1u);
        EXPECT_EQ(recorder->errors()[0], mailkit::kMailNoStartTls);
        // Searches all that reached the server. The comparison is case-sensitive, so the
        // configured name "user" would be found while a command word in capitals would not.
        for (const auto& line : peer.received()) {
            EXPECT_EQ(line.find("secret"), std::string::npos) << line;
            EXPECT_EQ(line.find("user"), std::string::npos) << line;
        }
    }
}

TEST_F(MailFaultTest, Pop3GarbageAndOverlongLines) {
    struct Case {
        const char* name;
        std::string greeting;
        std::string error;
    };
    // A refusal passes on the server's own status line without its line end. The overlong greeting
    // is 2 MiB without a line break, so the client must stop at its limit instead of collecting
    // until the line ends.
    const std::vector<Case> cases = {
        {"not a status", "HELLO\r\n", mailkit::kMailProtocol},
        {"refusal", "-ERR go away\r\n", "-ERR go away"},
        {"overlong line", std::string(2 * 1024 * 1024, 'a'), mailkit::kMailTooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder = std::make_shared<RecordingMailDelegate>();
        // Every command would be answered with +OK, so the failure can only come from the
        // greeting.
        auto peer = tlsPeer([](const std::string&) { return std::string("+OK\r\n"); }, c.greeting);
        auto pop = client(peer->port(), 0);
        pop->connectIfDisconnected();
        EXPECT_FALSE(pop->connected());
        ASSERT_EQ(recorder->errors().size(), 1u);
        EXPECT_EQ(recorder->errors()[0], c.error);
    }
}

}  // namespace
}  // namespace lumora::test
