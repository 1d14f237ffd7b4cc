// The downloads against a real Dovecot on loopback over TLS: the IMAP body
// page of each fixture message (part "1" or the whole text, the charset
// rules), the IMAP part download with its inline images fetched once, the
// POP3 download and its decoding walk, and the message addressed by what was
// listed.
#include <gtest/gtest.h>

#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Mail/MailError.h"
#include "tests/mail/MailPeerFixture.h"

namespace lumora::test {
namespace {

class MailDownloadTest : public MailPeerTest {
protected:
    void SetUp() override {
        MailPeerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        startPeer("bob@example.org", mailFixtures());
    }

    // A connected client of the protocol with the whole mailbox listed
    // (oldest first, as the fixtures are numbered).
    std::unique_ptr<EmailClient> listedClient(int protocol) {
        auto client = connectedPeerClient(*peer, protocol, "bob@example.org", "secret", recorder);
        client->fetchEmailInfoFromPos(1, 4);
        return client;
    }

    std::shared_ptr<DownloadRecorder> recorder = std::make_shared<DownloadRecorder>();
};

TEST_F(MailDownloadTest, ImapBodyPageOfEachFixture) {
    auto client = listedClient(1);
    const auto messages = recorder->messages();
    ASSERT_EQ(messages.size(), 4u) << peer->log();
    struct Case {
        std::size_t message;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases = {
        // One part: part "1", a plain-text page closed for a single part,
        // its markup characters escaped.
        {0,
         {"Hello Bob,", ".a line starting with a dot", "</pre></p>\n</body>\n</html>", "Plain hello",
          "charset=UTF-8"},
         {"Content-Type:"}},
        // Quoted-printable ISO-8859-1, read in its own set.
        {1, {"Grüße!", "charset=UTF-8"}, {"=FC", "Gr=FC"}},
        // Whole text: the HTML alternative (nested) wins over the plain
        // text before it; the attachments are no body.
        {2, {"<p>See the <b>report</b>.</p>"}, {"some notes", "JVBERi0"}},
        // The pictures the HTML refers to come with the whole text and are
        // put in with their own type.
        {3, {"<img src=\"data:image/png;base64,iVBOR"}, {"cid:one@x", "cid:two@x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(*messages[c.message]->subject);
        auto message = messages[c.message];
        const auto guid = newFolder("body-" + std::to_string(c.message));
        const auto before = recorder->completed().size();
        const auto page =
            client->fetchIMAPEmailBodySync(nullptr, 0, message, guid, message->getParsedArray());
        ASSERT_TRUE(page.has_value())
            << (recorder->messageErrors().empty() ? "" : recorder->messageErrors()[0]);
        EXPECT_EQ(*page, guid / EmailClient::getBodyName());
        const std::string html = readFile(*page);
        for (const auto& p : c.present) EXPECT_NE(html.find(p), std::string::npos) << p << "\n" << html;
        for (const auto& a : c.absent) EXPECT_EQ(html.find(a), std::string::npos) << a;
        EXPECT_EQ(message->charset, "UTF-8");
        ASSERT_EQ(recorder->completed().size(), before + 1);
        EXPECT_EQ(recorder->completed().back().first, *page);
    }
    EXPECT_TRUE(recorder->messageErrors().empty());
    // The body's own text before framing is what the MHT carries.
    EXPECT_EQ(messages[1]->body->originalText, "Grüße!\r\n");
}

TEST_F(MailDownloadTest, ImapPartsAndInlineImagesFetchedOnce) {
    auto client = listedClient(1);
    const auto messages = recorder->messages();
    ASSERT_EQ(messages.size(), 4u) << peer->log();

    // Named parts of the mixed message land under their cleaned names,
    // decoded from base64.
    auto mixed = messages[2];
    struct PartCase {
        std::size_t part;
        std::string file;
        std::string startsWith;
    };
    for (const auto& c :
         std::vector<PartCase>{{2, "2-Resumefinal.pdf", "%PDF-1.4"}, {3, "3-notes.txt", "some notes"}}) {
        auto part = mixed->attachments->at(c.part);
        const auto guid = newFolder("part-" + c.file);
        const auto file = client->fetchIMAPEmailPartSync(part, 0, mixed, guid);
        EXPECT_EQ(file, guid / c.file);
        EXPECT_TRUE(readFile(file).starts_with(c.startsWith)) << readFile(file);
        EXPECT_EQ(recorder->completed().back().second, part);
    }

    // The related message's HTML part: both images put in with their own
    // type, the "cid:" form kept for the MHT.
    auto related = messages[3];
    auto html = related->attachments->at(0);
    ASSERT_EQ(html->contentType, "text/html");
    const auto guid = newFolder("related");
    const auto file = client->fetchIMAPEmailPartSync(html, 0, related, guid);
    EXPECT_EQ(file, guid / "content.html");
    const std::string page = readFile(file);
    EXPECT_EQ(occurrences(page, "data:image/png;base64,iVBOR"), 2u) << page;
    EXPECT_EQ(occurrences(page, "cid:"), 0u);
    EXPECT_EQ(occurrences(page, "<table class=\"mail-header\">"), 1u);
    ASSERT_TRUE(related->body && related->body->originalText);
    EXPECT_EQ(occurrences(*related->body->originalText, "cid:"), 2u);
    EXPECT_EQ(related->attachments->at(1)->cid, "one@x");
    EXPECT_EQ(related->attachments->at(2)->cid, "two@x");
    EXPECT_TRUE(related->attachments->at(1)->data.has_value());
    const auto mht = related->getMHT();
    ASSERT_TRUE(mht.has_value());
    EXPECT_NE(mht->find("Content-ID: one@x\n"), std::string::npos);
    EXPECT_NE(mht->find("Content-ID: two@x\n"), std::string::npos);
    EXPECT_NE(mht->find("charset=\"UTF-8\""), std::string::npos);

    // Again: nothing fetched, nothing framed twice; the file is as it was.
    const auto imagesBefore = std::filesystem::last_write_time(guid / "2-one.png");
    const auto again = client->fetchIMAPEmailPartSync(html, 0, related, guid);
    EXPECT_EQ(readFile(again), page);
    EXPECT_EQ(std::filesystem::last_write_time(guid / "2-one.png"), imagesBefore);
    EXPECT_TRUE(recorder->messageErrors().empty()) << recorder->messageErrors()[0];
}

TEST_F(MailDownloadTest, AMessageGoneIsAFailureNeverAnotherMessage) {
    for (int protocol : {1, 0}) {
        SCOPED_TRACE(protocol ? "IMAP" : "POP3");
        recorder = std::make_shared<DownloadRecorder>();
        auto client = listedClient(protocol);
        ASSERT_EQ(recorder->messages().size(), 4u) << peer->log();
        auto message = recorder->messages()[0];
        message->serverUid = protocol ? "999" : "no-such-uidl";
        message->setFilePath(newFolder(std::string("gone-") + (protocol ? "imap" : "pop3")));
        const auto guid = message->getFilePath();
        if (protocol) {
            EXPECT_FALSE(
                client->fetchIMAPEmailBodySync(nullptr, 0, message, guid, message->getParsedArray()));
            EXPECT_FALSE(std::filesystem::exists(guid / "body.html"));
        } else {
            EXPECT_FALSE(client->fetchPOPEmailSync(message));
            EXPECT_FALSE(std::filesystem::exists(guid / "body.dat"));
        }
        ASSERT_FALSE(recorder->messageErrors().empty());
        EXPECT_TRUE(recorder->completed().empty());
        EXPECT_TRUE(recorder->pop3Completed().empty());
    }
}

TEST_F(MailDownloadTest, Pop3DownloadDecodesIntoPageAndParts) {
    auto client = listedClient(0);
    const auto messages = recorder->messages();
    ASSERT_EQ(messages.size(), 4u) << peer->log();
    struct Case {
        std::size_t message;
        std::size_t parts;
        std::string inPage;
        std::size_t dataAddresses;
    };
    const std::vector<Case> cases = {
        {0, 0, "Hello Bob,", 0},
        {1, 0,
         "Gr\xFC\xDF"
         "e!",
         0},                         // the page is written in the body's own set
        {2, 2, "<b>report</b>", 0},  // the PDF and the text part marked attachment
        {3, 2, "Two pictures", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(*messages[c.message]->subject);
        auto message = messages[c.message];
        message->setFilePath(newFolder("pop-" + std::to_string(c.message)));
        ASSERT_TRUE(client->fetchPOPEmailSync(message))
            << (recorder->messageErrors().empty() ? "" : recorder->messageErrors().back());
        ASSERT_EQ(recorder->pop3Completed().back(), message);
        const std::string page = readFile(message->getFilePath() / "body.html");
        EXPECT_NE(page.find(c.inPage), std::string::npos) << page;
        EXPECT_EQ(occurrences(page, "data:image/png;base64,"), c.dataAddresses);
        std::size_t parts = 0;
        if (message->attachments) {
            for (const auto& part : *message->attachments) {
                ++parts;
                EXPECT_EQ(part->fileName->find('/'), std::string::npos);
                EXPECT_TRUE(std::filesystem::exists(part->getFilePath() / *part->fileName));
                EXPECT_NE(part->getFilePath(), message->getFilePath());
            }
        }
        EXPECT_EQ(parts, c.parts);
        // A part's file is handed out from its own folder.
        if (message->attachments && !message->attachments->empty()) {
            auto part = message->attachments->front();
            EXPECT_EQ(client->fetchIMAPEmailPartSync(part, 0, message, part->getFilePath()),
                      part->getFilePath() / *part->fileName);
        }
    }
    // Once on disk the message is not retrieved again.
    const auto reports = recorder->pop3Completed().size();
    std::filesystem::remove(messages[0]->getFilePath() / "body.html");
    EXPECT_TRUE(client->fetchPOPEmailSync(messages[0]));
    EXPECT_EQ(recorder->pop3Completed().size(), reports + 1);
    EXPECT_FALSE(std::filesystem::exists(messages[0]->getFilePath() / "body.html"));
    EXPECT_TRUE(recorder->messageErrors().empty());
}

TEST_F(MailDownloadTest, BackgroundFormsReportOnTheirOwnThread) {
    auto client = listedClient(1);
    auto message = recorder->messages().at(0);
    const auto guid = newFolder("background");
    client->fetchIMAPEmailBody(nullptr, 0, message, guid, message->getParsedArray());
    ASSERT_TRUE(recorder->waitForCompleted(1));
    client.reset();  // joins the download's thread
    ASSERT_EQ(recorder->completed().size(), 1u);
    EXPECT_TRUE(readFile(guid / "body.html").find("Hello Bob,") != std::string::npos);
}

TEST_F(MailDownloadTest, PartHeadersAndDecodingAcrossChunks) {
    auto client = listedClient(1);
    const auto messages = recorder->messages();
    ASSERT_EQ(messages.size(), 4u) << peer->log();
    auto* imap = client->emailIMAP();
    imap->setMessageUid(*messages[3]->serverUid);
    const std::string headers = imap->config("FetchMessageMIMEPartHeaders=2");
    EXPECT_NE(headers.find("Content-ID: <one@x>"), std::string::npos) << headers;
    EXPECT_EQ(headers.find("Two pictures"), std::string::npos);
    EXPECT_THROW(imap->config("FetchMessageMIMEPartHeaders=2/../1"), platform::mail::MailError);

    // Three bytes a read: every base64 quantum and quoted-printable escape
    // is cut somewhere, and the file still holds the part's own bytes.
    imap->config("InBufferSize=3");
    imap->config("AutoDecodeParts=True");
    struct Case {
        std::size_t message;
        std::string part;
        std::string bytes;
    };
    for (const auto& c : std::vector<Case>{{1, "1",
                                            "Gr\xFC\xDF"
                                            "e!"},
                                           {3, "2", "\x89PNG\r\n\x1A\n"}}) {
        SCOPED_TRACE(c.part);
        imap->setMessageUid(*messages[c.message]->serverUid);
        imap->setLocalFile(folder.path() / "chunked.dat");
        imap->fetchMessagePart(c.part);
        const std::string file = readFile(folder.path() / "chunked.dat");
        EXPECT_TRUE(file.starts_with(c.bytes)) << file;
        EXPECT_LT(file.size(), 100u);
    }
    // Without the setting the part comes as the server holds it.
    imap->config("AutoDecodeParts=False");
    imap->fetchMessagePart("2");
    EXPECT_TRUE(readFile(folder.path() / "chunked.dat").starts_with("iVBORw0KGgo"));
}

}  // namespace
}  // namespace lumora::test
