// The mail client against a real Dovecot on loopback: login over implicit
// TLS and over the STARTTLS/STLS upgrade, the refusals that keep mail out
// of clear text and away from untrusted servers, summaries of a range with
// their decoded headers and parts, the failure texts the inbox maps, and a
// download addressed by the UID recorded at the listing.
#include <gtest/gtest.h>

#include <thread>

#include "Platform/Mail/MailError.h"
#include "tests/mail/MailPeerFixture.h"

namespace lumora::test {
namespace {

using platform::mail::MailError;

// Quotes, a backslash and a space: the IMAP quoting must carry them.
const char* const kMailPassword = "pa\"ss\\w rd";

// gtest builds a new fixture object for each test, so each one has its own Dovecot, mailbox and
// recorder, and changes made by one test do not reach the next.
class MailDovecotTest : public MailTrustFixture {
protected:
    void SetUp() override {
        MailTrustFixture::SetUp();
        // GTEST_SKIP returns from SetUp and gtest then does not run the test body, so no test
        // dereferences the peer that was not created.
        if (!peers::DovecotPeer::available()) GTEST_SKIP() << "dovecot is not installed";
        std::filesystem::create_directories(folder.path() / "dovecot");
        peer = std::make_unique<peers::DovecotPeer>(peers::DovecotPeer::Options{
            .folder = folder.path() / "dovecot",
            .certificateChainFile = folder.path() / "server.crt",
            .keyFile = folder.path() / "server.key",
            .user = "bob@example.org",
            .password = kMailPassword,
            .messages = mailFixtures(),
        });
    }

    // The defaults describe an IMAP client on implicit TLS, and a test overrides just what it
    // varies. Protocol 1 is IMAP and 0 is POP3. Port 0 is a placeholder to be replaced before
    // connecting. Designated initializers must name the fields in declaration order, so reordering
    // them breaks the callers.
    struct Setup {
        int protocol = 1;
        // ssl selects TLS from the first byte. With ssl off and tls on, the client starts in clear
        // text and upgrades; with both off the connection is refused.
        bool ssl = true;
        bool tls = true;
        int port = 0;
        std::string host = "localhost";
        std::string password = kMailPassword;
    };

    // Both delegate roles go to the recorder that is current at the time of the call, so a test
    // that wants a fresh recorder has to assign it before making the client.
    std::unique_ptr<EmailClient> makeClient(const Setup& s) {
        auto account = std::make_shared<EmailAccount>();
        account->setEmailProtocol(s.protocol);
        account->setEmailUseSSL(s.ssl);
        account->setEmailUseTLS(s.tls);
        auto client = std::make_unique<EmailClient>(account);
        client->configureInboxDelegate(recorder);
        client->configureMessageDelegate(recorder);
        client->configureServer(s.host);
        client->configureMailPort(s.port);
        client->configureTLS(s.tls);
        client->configureTimeout(10);
        client->configureUsername("bob@example.org");
        client->configurePassword(s.password);
        return client;
    }

    std::unique_ptr<peers::DovecotPeer> peer;
    std::shared_ptr<RecordingMailDelegate> recorder = std::make_shared<RecordingMailDelegate>();
};

// Runs the same listing once per TLS form. The new recorder in each round lets the connection and
// message counts start from zero.
TEST_F(MailDovecotTest, ImapListsARangeOverEitherTlsForm) {
    for (bool implicit : {true, false}) {
        SCOPED_TRACE(implicit ? "implicit TLS" : "STARTTLS");
        recorder = std::make_shared<RecordingMailDelegate>();
        // The port has to match the form: the imaps port expects a TLS handshake at once, the imap
        // port a clear-text greeting.
        auto client = makeClient({.ssl = implicit, .port = implicit ? peer->imapsPort() : peer->imapPort()});
        client->connectIfDisconnected();
        // On failure the text shown is the client's first error or, when the client reported none,
        // the server's log.
        ASSERT_TRUE(client->connected())
            << (recorder->errors().empty() ? peer->log() : recorder->errors()[0]);
        EXPECT_EQ(recorder->connections(), 1);
        // Opens the mailbox; for IMAP this comes before the message count and the fetch.
        client->examineMailbox();
        ASSERT_EQ(client->messageCount(), 4);
        // Positions start at 1 and both ends are included, so 2 to 4 gives three of the four
        // messages and messages[0] is the one at position 2.
        EXPECT_TRUE(client->fetchEmailInfoFromPos(2, 4));
        const auto messages = recorder->messages();
        ASSERT_EQ(messages.size(), 3u);
        EXPECT_TRUE(recorder->errors().empty());

        const auto& latin = *messages[0];
        EXPECT_EQ(latin.subject, "Grüße aus Wien");
        EXPECT_EQ(latin.from, "Jürgen <jurgen@example.org>");
        ASSERT_TRUE(latin.date.has_value());  // zone comment cut off
        EXPECT_EQ(latin.messageID, "<latin-1@example.org>");
        ASSERT_TRUE(latin.attachments.has_value());
        EXPECT_EQ(latin.attachments->at(0)->charset, "ISO-8859-1");
        EXPECT_EQ(latin.attachments->at(0)->multipartMode, "");
        EXPECT_NE(latin.body, nullptr);
        EXPECT_GT(latin.fileSize, 0);

        const auto& mixed = *messages[1];
        ASSERT_TRUE(mixed.attachments.has_value());
        ASSERT_EQ(mixed.attachments->size(), 4u);
        const auto& parts = *mixed.attachments;
        // The list is flat. Part ids are IMAP section numbers, so 1.1 is the first leaf inside the
        // nested first part, and it comes before the top-level parts 2 and 3.
        EXPECT_EQ(parts[0]->partID, "1.1");
        EXPECT_EQ(parts[0]->multipartMode, "alternative");
        EXPECT_EQ(parts[0]->charset, "utf-8");
        EXPECT_EQ(parts[1]->contentType, "text/html");
        EXPECT_EQ(parts[2]->partID, "2");
        EXPECT_EQ(parts[2]->multipartMode, "mixed");
        // fileName is the part id, a hyphen and a simplified name: "Résumé final.pdf" loses its
        // accents and its space and becomes 2-Resumefinal.pdf. originalFileName keeps the decoded
        // name for display.
        EXPECT_EQ(parts[2]->fileName, "2-Resumefinal.pdf");
        EXPECT_EQ(parts[2]->originalFileName, "Résumé final.pdf");
        EXPECT_EQ(parts[3]->fileName, "3-notes.txt");
        const auto rows = mixed.getParsedArray();
        // Four parts make three rows: the two alternatives collapse into the body row and the two
        // named mixed parts get one each.
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].part, parts[1]);  // the later alternative

        const auto& related = *messages[2];
        EXPECT_EQ(related.subject, "HTML with images ✓");
        ASSERT_EQ(related.attachments->size(), 3u);
        EXPECT_EQ(related.attachments->at(1)->multipartMode, "related");
        // A generated name: "3-" (2), a middle part of 36 characters and ".hidden.png" (11), 49 in
        // all. The middle varies, so just its length is checked, and value_or turns an absent name
        // into a failed check.
        const auto hidden = related.attachments->at(2)->fileName.value_or("");
        EXPECT_TRUE(hidden.starts_with("3-") && hidden.ends_with(".hidden.png") &&
                    hidden.size() == 2 + 36 + 11)
            << hidden;

        // Every message carries the UID it was listed under.
        for (const auto& m : messages) EXPECT_FALSE(m->serverUid.value_or("").empty());
        client->disconnect();
        EXPECT_FALSE(client->connected());
    }
}

// With IMAP a recipient is shown by display name, or by address if there is no name, joined with
// "; ". The sender keeps both name and address.
TEST_F(MailDovecotTest, RecipientsAreToOnlyNamesFirst) {
    auto client = makeClient({.port = peer->imapsPort()});
    client->connectIfDisconnected();
    client->examineMailbox();
    client->fetchEmailInfoFromPos(1, 1);
    const auto messages = recorder->messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->to, "Bob Reader; carol@example.org");
    EXPECT_EQ(messages[0]->from, "Ann Example <ann@example.org>");
    EXPECT_EQ(messages[0]->subject, "Plain hello");
}

// The POP3 counterpart of the IMAP listing, again once per TLS form.
TEST_F(MailDovecotTest, Pop3ListsOverEitherTlsForm) {
    for (bool implicit : {true, false}) {
        SCOPED_TRACE(implicit ? "implicit TLS" : "STLS");
        recorder = std::make_shared<RecordingMailDelegate>();
        auto client = makeClient(
            {.protocol = 0, .ssl = implicit, .port = implicit ? peer->pop3sPort() : peer->pop3Port()});
        client->connectIfDisconnected();
        ASSERT_TRUE(client->connected())
            << (recorder->errors().empty() ? peer->log() : recorder->errors()[0]);
        EXPECT_EQ(recorder->connections(), 1);
        client->examineMailbox();  // nothing for POP3
        ASSERT_EQ(client->messageCount(), 4);
        client->fetchEmailInfoFromPos(3, 2);  // nothing when F > T
        // Confirms that the reversed range delivered nothing, so the indexes below count from the
        // first message of the next fetch.
        EXPECT_TRUE(recorder->messages().empty());
        // Takes the whole mailbox, so messages[i] is the message at position i + 1.
        client->fetchEmailInfoFromPos(1, 4);
        const auto messages = recorder->messages();
        ASSERT_EQ(messages.size(), 4u);
        EXPECT_EQ(messages[0]->subject, "Plain hello");
        EXPECT_EQ(messages[0]->charset, "utf-8");
        // Here the recipients keep the form of the header, addresses and comma included, unlike
        // the shortened list that IMAP gives for this message.
        EXPECT_EQ(messages[0]->to, "Bob Reader <bob@example.org>, carol@example.org");
        // The rewrite of ISO-8859-1 to utf-8 reads the Latin-1 escapes.
        EXPECT_EQ(messages[1]->subject, "Grüße aus Wien");
        EXPECT_EQ(messages[1]->from, "Jürgen <jurgen@example.org>");
        EXPECT_EQ(messages[3]->subject, "HTML with images ✓");
        for (const auto& m : messages) {
            // For POP3 this is the UIDL value, which the download test passes back to the reader
            // to find the message again.
            EXPECT_FALSE(m->serverUid.value_or("").empty());
            EXPECT_GT(m->fileSize, 0);
            EXPECT_NE(m->body, nullptr);
        }
        client->disconnect();
    }
}

// Every case must end unconnected with exactly one error, so a refusal is neither silent nor
// reported twice.
TEST_F(MailDovecotTest, RefusalsAndTheirTexts) {
    struct Case {
        const char* name;
        Setup setup;
        std::string errorPrefix;
    };
    // Port 0 is filled in by the loop; port 1 in the last case is kept. In the line break case,
    // the CRLF would end the LOGIN line and let the server read "A1 DELETE INBOX" as a command of
    // its own, so such a password must be refused with its own text.
    const std::vector<Case> cases = {
        {"IMAP wrong password", {.port = 0, .password = "wrong"}, "LOGIN failed"},
        {"POP3 wrong password", {.protocol = 0, .port = 0, .password = "wrong"}, "LOGIN failed"},
        {"neither SSL nor TLS", {.ssl = false, .tls = false, .port = 0}, platform::mail::kMailNotSecure},
        {"unknown host", {.port = 0, .host = "no-such-host.invalid"}, platform::mail::kMailUnknownHost},
        {"password with a line break",
         {.port = 0, .password = "a\r\nA1 DELETE INBOX"},
         platform::mail::kMailBadCredential},
        {"refused port", {.port = 1}, "Connection refused."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder = std::make_shared<RecordingMailDelegate>();
        Setup s = c.setup;
        if (s.port == 0) s.port = s.protocol == 1 ? peer->imapsPort() : peer->pop3sPort();
        auto client = makeClient(s);
        client->interrupt();  // an earlier interrupt does not silence a new connection's failure
        client->connectIfDisconnected();
        EXPECT_FALSE(client->connected());
        const auto errors = recorder->errors();
        ASSERT_EQ(errors.size(), 1u);
        // Just the beginning is compared, because text that the test does not pin down may follow,
        // for instance after "LOGIN failed".
        EXPECT_TRUE(errors[0].starts_with(c.errorPrefix)) << errors[0];
        // Looks for the start of kMailPassword, which is in use wherever a case sets no password
        // of its own: an error shown to the user must not contain it.
        EXPECT_EQ(errors[0].find("pa\"ss"), std::string::npos);
    }
}

// The trust is withdrawn before the clients are made. Both protocols must then report the same
// text, and the delegate must not hear of a connection.
TEST_F(MailDovecotTest, UntrustedServerIsAConnectionFailure) {
    trustNothing();
    for (int protocol : {1, 0}) {
        recorder = std::make_shared<RecordingMailDelegate>();
        auto client =
            makeClient({.protocol = protocol, .port = protocol ? peer->imapsPort() : peer->pop3sPort()});
        client->connectIfDisconnected();
        EXPECT_FALSE(client->connected());
        ASSERT_EQ(recorder->errors().size(), 1u);
        EXPECT_EQ(recorder->errors()[0], platform::mail::kMailUntrusted);
        EXPECT_EQ(recorder->connections(), 0);
    }
}

// Follows the order a download needs: list the message, take its recorded UID, set the UID and the
// target file on the reader, then fetch.
TEST_F(MailDovecotTest, DownloadsAddressTheListedUid) {
    auto client = makeClient({.port = peer->imapsPort()});
    client->connectIfDisconnected();
    client->examineMailbox();
    client->fetchEmailInfoFromPos(1, 1);
    ASSERT_EQ(recorder->messages().size(), 1u);
    auto* imap = client->emailIMAP();
    imap->setMessageUid(*recorder->messages()[0]->serverUid);
    const auto file = folder.path() / "text.dat";
    imap->setLocalFile(file);
    imap->fetchMessageText();
    // The text is stored byte for byte, with its CRLF line ends and the line that starts with a
    // dot unchanged.
    EXPECT_EQ(readFile(file), "Hello Bob,\r\n.a line starting with a dot\r\n\r\nBye.\r\n");
    imap->fetchMessageHeaders();
    EXPECT_NE(imap->messageHeaders().find("Subject: Plain hello"), std::string::npos);
    EXPECT_EQ(imap->messageContentType(), "text/plain; charset=\"utf-8\"");
    // The mailbox has four messages and none with this UID. The try block is used instead of
    // EXPECT_THROW because the text of the error matters too, and ADD_FAILURE catches a fetch that
    // returns normally.
    imap->setMessageUid("999");
    try {
        imap->fetchMessageText();
        ADD_FAILURE() << "a UID the server does not have was read";
    } catch (const MailError& e) {
        EXPECT_STREQ(e.what(), platform::mail::kMailMessageGone);
    }

    // POP3: by the UIDL, also after the numbers moved.
    recorder = std::make_shared<RecordingMailDelegate>();
    auto pop = makeClient({.protocol = 0, .port = peer->pop3sPort()});
    pop->connectIfDisconnected();
    pop->fetchEmailInfoFromPos(2, 2);
    ASSERT_EQ(recorder->messages().size(), 1u);
    const auto uidl = *recorder->messages()[0]->serverUid;
    // Ends the session that supplied the UIDL. The reader gets it while disconnected, and retrieve
    // has to find the message by it in the new session.
    pop->disconnect();
    auto* reader = pop->emailPOP3();
    reader->setMessageUid(uidl);
    pop->connectIfDisconnected();
    reader->setLocalFile(folder.path() / "whole.eml");
    reader->retrieve();
    // Positions start at 1 and the fixtures at 0, so the message listed at position 2 is
    // mailFixtures()[1]. The whole message must match that file.
    EXPECT_EQ(readFile(folder.path() / "whole.eml"), readFile(mailFixtures()[1]));
    reader->setMessageUid("nope");
    EXPECT_THROW(reader->retrieve(), MailError);
}

}  // namespace
}  // namespace lumora::test
