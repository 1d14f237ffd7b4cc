// Mail as people send it, read through both protocols against a real
// Dovecot: each message of fixtures/roads (written as Thunderbird, Apple
// Mail, Outlook and a scanner write them) is listed and downloaded over IMAP
// and over POP3, and the two roads must agree: the same subject and sender,
// the same rows with the same titles, the same body with its pictures in
// place, the same bytes for every part under a safe name. And a message
// nested past the reader's cap hides nothing listed after it, and opens on
// both roads with its outermost text.
#include <gtest/gtest.h>

#include <fstream>

#include "Email/Decoding/MessageDecoding.h"
#include "Platform/Mail/EncodedWords.h"
#include "Platform/Mail/MailError.h"
#include "tests/mail/MailPeerFixture.h"
#include "tests/mail/NestedMessage.h"

namespace lumora::test {
namespace {

std::vector<std::filesystem::path> roadsFixtures() {
    std::vector<std::filesystem::path> files;
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(LUMORA_MAIL_FIXTURES) / "roads"))
        if (e.path().extension() == ".eml") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// One file name a folder can hold: no path, no control character, valid
// UTF-8 within a file system's length.
void expectSafeName(const std::string& name) {
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find_first_of("/\\"), std::string::npos) << name;
    for (unsigned char c : name) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << name;
    EXPECT_TRUE(platform::mail::isValidUtf8(name)) << name;
    EXPECT_LE(name.size(), 255u);
    EXPECT_NE(name, "..");
}

class MailRoadsTest : public MailPeerTest {
protected:
    // A connected client of the protocol (1 IMAP, 0 POP3) with messages
    // `from` to `to` listed, oldest first; its own recorder.
    std::unique_ptr<EmailClient> listedClient(int protocol, const std::shared_ptr<DownloadRecorder>& recorder,
                                              int from, int to) {
        auto client = connectedPeerClient(*peer, protocol, "ann@example.org", "secret", recorder);
        EXPECT_TRUE(client->fetchEmailInfoFromPos(from, to));
        return client;
    }

    static std::vector<std::string> titles(const EmailMessage& message) {
        std::vector<std::string> out;
        for (const auto& row : message.getParsedArray()) out.push_back(row.title);
        return out;
    }
};

TEST_F(MailRoadsTest, BothRoadsListAndDownloadEveryMessageAlike) {
    const auto files = roadsFixtures();
    // The last fixture (nested past the cap) has a test of its own.
    startPeer("ann@example.org", {files.begin(), files.end() - 1});
    const int total = static_cast<int>(files.size()) - 1;
    auto imapRecorder = std::make_shared<DownloadRecorder>();
    auto popRecorder = std::make_shared<DownloadRecorder>();
    auto imap = listedClient(1, imapRecorder, 1, total);
    auto pop = listedClient(0, popRecorder, 1, total);
    const auto imapMessages = imapRecorder->messages();
    const auto popMessages = popRecorder->messages();
    ASSERT_EQ(imapMessages.size(), static_cast<std::size_t>(total)) << peer->log();
    ASSERT_EQ(popMessages.size(), imapMessages.size());

    const std::string body = platform::localizedString("Message Body");
    struct Case {
        std::string subject;
        std::string from;
        std::vector<std::string> titles;
        // In the body page of both roads.
        std::vector<std::string> inPage;
        // "data:" pictures in the page, and "Content-ID" parts in the MHT.
        std::size_t pictures;
    };
    const std::vector<Case> cases = {
        {"Quarterly report",
         "Eve Sender <eve@example.org>",
         {body, "Report.pdf"},
         {"the report for the quarter is attached. Grüße,"},
         0},
        {"Lunch?", "Eve Sender <eve@example.org>", {body}, {"Lunch at the café at noon?"}, 0},
        {"Scans",
         "Jo Example <jo@example.org>",
         {body, "Prüfbericht März.pdf", "Jahresabschluss der Gesellschaft für das Geschäftsjahr 2026.pdf",
          "a-very-long-picture-name-that-a-mail-program-continued-over-two-lines.gif"},
         {"Three scans."},
         0},
        {"Photos from the trip",
         "Frank Example <frank@example.org>",
         {body, "beach.png", "hill.gif"},
         {"<p>Two photos:</p>", "data:image/png;base64,iVBOR", "data:image/gif;base64,R0lGOD"},
         2},
        {"Scanned document",
         "Office Scanner <scanner@example.org>",
         {body, "Scan 0042.pdf"},
         {"Not supported, sorry."},
         0},
        {"Café, thé et crème", "Jürgen Müller <juergen@example.org>", {body}, {"Das Menü für morgen."}, 0},
        {"Odd names",
         "Mallory <mallory@example.org>",
         {body, "..\\..\\x.txt", "twolines.dat"},
         {"Two files."},
         0},
    };
    ASSERT_EQ(cases.size(), imapMessages.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.subject);
        auto onImap = imapMessages[i];
        auto onPop = popMessages[i];
        EXPECT_EQ(onImap->subject, c.subject);
        EXPECT_EQ(onPop->subject, c.subject);
        EXPECT_EQ(onImap->from, c.from);
        EXPECT_EQ(onPop->from, c.from);

        // POP3: the whole message, decoded into its page and parts.
        onPop->setFilePath(newFolder("pop-" + std::to_string(i)));
        ASSERT_TRUE(pop->fetchPOPEmailSync(onPop))
            << (popRecorder->messageErrors().empty() ? "" : popRecorder->messageErrors().back());
        EXPECT_EQ(titles(*onImap), c.titles);
        EXPECT_EQ(titles(*onPop), c.titles);

        // IMAP: the body page as the parts screen fetches it: the body, or
        // the HTML alternative chosen for it, rendered as a page.
        onImap->setFilePath(newFolder("imap-" + std::to_string(i)));
        const auto imapRows = onImap->getParsedArray();
        std::optional<std::filesystem::path> imapPage;
        if (auto bodyPart = imapRows.front().part) {
            imapPage = imap->fetchIMAPEmailPartSync(bodyPart, 0, onImap, bodyPart->getFilePath());
            EXPECT_EQ(imapPage->extension(), ".html");
        } else {
            imapPage = imap->fetchIMAPEmailBodySync(nullptr, 0, onImap, onImap->getFilePath(), imapRows);
        }
        ASSERT_TRUE(imapPage.has_value())
            << (imapRecorder->messageErrors().empty() ? "" : imapRecorder->messageErrors().back());
        const std::string imapHtml = readFile(*imapPage);
        const std::string popHtml = readFile(onPop->getFilePath() / EmailClient::getBodyName());
        for (const std::string& page : {imapHtml, popHtml}) {
            for (const auto& text : c.inPage)
                EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
            EXPECT_EQ(occurrences(page, "cid:"), 0u);
            EXPECT_EQ(occurrences(page, ";base64,"), c.pictures);
            EXPECT_NE(page.find(c.subject), std::string::npos);
        }
        for (const auto& message : {onImap, onPop}) {
            const auto mht = message->getMHT();
            ASSERT_TRUE(mht.has_value());
            EXPECT_EQ(occurrences(*mht, "Content-ID: "), c.pictures);
        }

        // Every part: the same bytes on both roads, under a safe name.
        const auto popRows = onPop->getParsedArray();
        for (std::size_t row = 1; row < imapRows.size(); ++row) {
            SCOPED_TRACE(imapRows[row].title);
            auto imapPart = imapRows[row].part;
            const auto imapFile = imap->fetchIMAPEmailPartSync(imapPart, 0, onImap, imapPart->getFilePath());
            auto popPart = popRows[row].part;
            const auto popFile = popPart->getFilePath() / popPart->fileName.value_or("");
            expectSafeName(*imapPart->fileName);
            expectSafeName(*popPart->fileName);
            EXPECT_EQ(imapFile.filename(), *imapPart->fileName);
            const std::string bytes = readFile(popFile);
            EXPECT_FALSE(bytes.empty());
            EXPECT_EQ(readFile(imapFile), bytes);
        }
    }
    EXPECT_TRUE(imapRecorder->messageErrors().empty()) << imapRecorder->messageErrors()[0];
    EXPECT_TRUE(popRecorder->messageErrors().empty()) << popRecorder->messageErrors()[0];
}

TEST_F(MailRoadsTest, AMessageNestedPastTheCapHidesNothingListedAfterIt) {
    const auto files = roadsFixtures();
    // A page of five: the deep message second oldest, others around it.
    std::vector<std::filesystem::path> page = {files[0], files.back(), files[1], files[4], files[5]};
    startPeer("ann@example.org", page);
    auto recorder = std::make_shared<DownloadRecorder>();
    auto imap = listedClient(1, recorder, 1, 5);
    auto messages = recorder->messages();
    ASSERT_EQ(messages.size(), 5u) << peer->log();
    EXPECT_TRUE(recorder->errors().empty()) << recorder->errors()[0];
    const std::vector<std::string> subjects = {"Quarterly report", "Nested too deep", "Lunch?",
                                               "Scanned document", "Café, thé et crème"};
    for (std::size_t i = 0; i < subjects.size(); ++i) EXPECT_EQ(messages[i]->subject, subjects[i]);
    // Listed with its headers and no parts.
    auto deep = messages[1];
    EXPECT_EQ(deep->from, "Loop Sender <loop@example.org>");
    EXPECT_FALSE(deep->attachments.has_value());
    EXPECT_TRUE(deep->partsUnreadable);
    EXPECT_EQ(messages[4]->attachments->size(), 1u);

    // It opens with the page that says no text could be read (its only
    // text is deeper than the decoder reads); the session stays in step for
    // the next download and the next page.
    deep->setFilePath(newFolder("deep"));
    const auto deepPage =
        imap->fetchIMAPEmailBodySync(nullptr, 0, deep, deep->getFilePath(), deep->getParsedArray());
    ASSERT_TRUE(deepPage.has_value());
    EXPECT_NE(readFile(*deepPage).find(MessageDecoding::kNoBodyText), std::string::npos);
    EXPECT_EQ(readFile(*deepPage).find("At the bottom."), std::string::npos);
    EXPECT_TRUE(recorder->messageErrors().empty()) << recorder->messageErrors()[0];
    auto next = messages[2];
    next->setFilePath(newFolder("next"));
    const auto nextPage =
        imap->fetchIMAPEmailBodySync(nullptr, 0, next, next->getFilePath(), next->getParsedArray());
    ASSERT_TRUE(nextPage.has_value());
    EXPECT_NE(readFile(*nextPage).find("Lunch at the café"), std::string::npos);
    EXPECT_TRUE(imap->fetchEmailInfoFromPos(1, 5));
    EXPECT_EQ(recorder->messages().size(), 10u);
    EXPECT_EQ(recorder->messages()[9]->subject, subjects[4]);
    EXPECT_TRUE(recorder->errors().empty());
}

TEST_F(MailRoadsTest, AMessageNestedPastTheCapOpensOnBothRoadsWithItsOutermostText) {
    const std::string plain = "Content-Type: text/plain; charset=utf-8\r\n\r\nOuter words, read first.";
    const std::string html = "Content-Type: text/html; charset=utf-8\r\n\r\n<p>The <b>outer</b> letter.</p>";
    const std::string tooMany = "The message has too many multipart parts.";
    struct Case {
        std::string subject;
        int levels;
        std::string outer;
        bool listedWithParts;
        // In the page of both roads, or the failure both report.
        std::string inPage;
        bool opens = true;
    };
    const std::vector<Case> cases = {
        // The last one the reader reads whole: the limit is where it was.
        {"At the limit", kListedNestingLevels, plain, true, "Outer words, read first."},
        {"One past, plain", kListedNestingLevels + 1, plain, false, "Outer words, read first."},
        {"Far past, HTML", 200, html, false, "<p>The <b>outer</b> letter.</p>"},
        {"One past, no text", kListedNestingLevels + 1, "", false, MessageDecoding::kNoBodyText},
        {"Far past, no text", 200, "", false, MessageDecoding::kNoBodyText},
        // More containers than the decoder takes on: refused on both roads.
        {"Too many to decode", 300, plain, false, tooMany, false},
    };
    std::vector<std::filesystem::path> files;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        files.push_back(newFolder("eml") / ("deep-" + std::to_string(i) + ".eml"));
        std::ofstream(files.back(), std::ios::binary)
            << nestedMessage(cases[i].subject, cases[i].levels, cases[i].outer);
    }
    startPeer("ann@example.org", files);
    const int total = static_cast<int>(cases.size());
    auto imapRecorder = std::make_shared<DownloadRecorder>();
    auto popRecorder = std::make_shared<DownloadRecorder>();
    auto imap = listedClient(1, imapRecorder, 1, total);
    auto pop = listedClient(0, popRecorder, 1, total);
    ASSERT_EQ(imapRecorder->messages().size(), cases.size()) << peer->log();
    ASSERT_EQ(popRecorder->messages().size(), cases.size());
    const auto lastError = [](const std::shared_ptr<DownloadRecorder>& recorder) {
        const auto errors = recorder->messageErrors();
        return errors.empty() ? std::string() : errors.back();
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.subject);
        auto onImap = imapRecorder->messages()[i];
        auto onPop = popRecorder->messages()[i];
        ASSERT_EQ(onImap->subject, c.subject);
        ASSERT_EQ(onPop->subject, c.subject);
        EXPECT_EQ(onImap->partsUnreadable, !c.listedWithParts);
        EXPECT_EQ(onImap->attachments.has_value(), c.listedWithParts);

        const auto imapErrors = imapRecorder->messageErrors().size();
        const auto popErrors = popRecorder->messageErrors().size();
        onPop->setFilePath(newFolder("pop-deep-" + std::to_string(i)));
        const bool popOpened = pop->fetchPOPEmailSync(onPop);
        onImap->setFilePath(newFolder("imap-deep-" + std::to_string(i)));
        const auto rows = onImap->getParsedArray();
        // Past the cap the IMAP road has the body alone to offer.
        if (!c.listedWithParts) {
            EXPECT_EQ(titles(*onImap), std::vector<std::string>{rows.front().title});
        }
        std::optional<std::filesystem::path> imapPage;
        if (auto bodyPart = rows.front().part) {
            imapPage = imap->fetchIMAPEmailPartSync(bodyPart, 0, onImap, bodyPart->getFilePath());
        } else {
            imapPage = imap->fetchIMAPEmailBodySync(nullptr, 0, onImap, onImap->getFilePath(), rows);
        }
        if (!c.opens) {
            EXPECT_FALSE(popOpened);
            EXPECT_FALSE(imapPage.has_value());
            EXPECT_EQ(lastError(popRecorder), c.inPage);
            EXPECT_EQ(lastError(imapRecorder), c.inPage);
            continue;
        }
        ASSERT_TRUE(popOpened) << lastError(popRecorder);
        ASSERT_TRUE(imapPage.has_value()) << lastError(imapRecorder);
        EXPECT_EQ(imapRecorder->messageErrors().size(), imapErrors) << lastError(imapRecorder);
        EXPECT_EQ(popRecorder->messageErrors().size(), popErrors) << lastError(popRecorder);
        EXPECT_EQ(titles(*onPop).front(), titles(*onImap).front());
        const std::string popPage = readFile(onPop->getFilePath() / EmailClient::getBodyName());
        for (const std::string& page : {readFile(*imapPage), popPage}) {
            EXPECT_NE(page.find(c.inPage), std::string::npos) << page;
            EXPECT_NE(page.find(c.subject), std::string::npos);
            // The text past the decoder's own cap stays unread.
            EXPECT_EQ(page.find("At the bottom."), std::string::npos);
        }
        // The body's single-file form holds the same text.
        for (const auto& message : {onImap, onPop}) {
            const auto mht = message->getMHT();
            ASSERT_TRUE(mht.has_value());
            EXPECT_NE(mht->find(c.inPage), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace lumora::test
