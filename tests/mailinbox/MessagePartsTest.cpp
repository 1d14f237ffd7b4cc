// A message's parts and their hand-off to printing, through the screen layer
// against a private Dovecot: the ticks and Next, the body's HTML form (and
// its MHT form first for an activated enterprise account), a part that stays
// empty, the progress fractions, and a POP3 message downloaded by the inbox.
#include <gtest/gtest.h>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Threads/BackgroundAction.h"
#include "Email/Decoding/MessageDecoding.h"
#include "Email/Message/EmailBodyRenditions.h"
#include "Email/Message/EmailPluginMessagePartsViewController.h"
#include "Email/Message/EmailPluginPreviewViewController.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/FormatString.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Facade/KVLumoraService.h"
#include "tests/mail/NestedMessage.h"
#include "tests/mailinbox/InboxFixture.h"

namespace lumora::test {
namespace {

// The newest message: an HTML body, a PDF and a text part; `emptyPart`
// adds a part with no bytes at all.
std::string messageWithAttachments(bool emptyPart) {
    std::string parts;
    const std::vector<std::tuple<std::string, std::string, std::string>> files = {
        {"Report.pdf", "application/pdf", "JVBERi0xLjQKJSVFT0YK"}, {"notes.txt", "text/plain", "aGVsbG8K"}};
    for (const auto& [name, type, data] : files) {
        parts += "--XYZ\r\nContent-Type: " + type + "; name=\"" + name +
                 "\"\r\nContent-Disposition: attachment; filename=\"" + name +
                 "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + data + "\r\n";
    }
    if (emptyPart)
        parts +=
            "--XYZ\r\nContent-Type: application/octet-stream; name=\"empty.dat\"\r\n"
            "Content-Disposition: attachment; filename=\"empty.dat\"\r\n"
            "Content-Transfer-Encoding: base64\r\n\r\n\r\n";
    return "From: Quarterly desk <q@example.org>\r\nTo: ann@example.org\r\nSubject: Figures with parts\r\n"
           "Date: Mon, 7 Dec 2026 23:00:00 +0000\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"XYZ\"\r\n\r\n--XYZ\r\n"
           "Content-Type: text/html; charset=utf-8\r\n\r\n<p>See the <b>parts</b>.</p>\r\n" +
           parts + "--XYZ--\r\n";
}

struct HandOff {
    std::string source;
    std::vector<std::string> lines;
    // Each item's file name and its bytes.
    std::vector<std::pair<std::string, std::string>> files;
    // Each item's file.
    std::vector<std::filesystem::path> urls{};
};

// What an MHT document holds: its boundary, its HTML part and each picture
// part's Content-ID with its decoded bytes, in order.
struct MhtDocument {
    std::string boundary;
    std::string html;
    std::vector<std::pair<std::string, std::string>> pictures;
};

MhtDocument readMht(const std::string& text) {
    MhtDocument doc;
    const std::string key = "boundary=\"";
    const auto at = text.find(key);
    if (at == std::string::npos) return doc;
    const auto start = at + key.size();
    doc.boundary = text.substr(start, text.find('"', start) - start);
    const std::string separator = "\n--" + doc.boundary;
    std::vector<std::string> segments;
    for (auto from = text.find(separator); from != std::string::npos;) {
        const auto begin = from + separator.size();
        const auto next = text.find(separator, begin);
        segments.push_back(text.substr(begin, next == std::string::npos ? std::string::npos : next - begin));
        from = next;
    }
    for (const auto& segment : segments) {
        const auto split = segment.find("\n\n");
        if (split == std::string::npos) continue;
        const std::string headers = segment.substr(0, split);
        const std::string body = segment.substr(split + 2);
        if (headers.find("Content-Type: text/html") != std::string::npos) {
            doc.html = body;
            continue;
        }
        const std::string idKey = "Content-ID: ";
        const auto id = headers.find(idKey);
        if (id == std::string::npos) continue;
        const auto idEnd = headers.find('\n', id);
        std::string base64;
        for (char c : body)
            if (c != '\n' && c != '\r') base64 += c;
        const auto bytes = platform::Base64::decode(base64);
        doc.pictures.emplace_back(headers.substr(id + idKey.size(), idEnd - id - idKey.size()),
                                  bytes ? std::string(bytes->begin(), bytes->end()) : std::string("?"));
    }
    return doc;
}

std::string fixtureText(const std::string& name) {
    return readFile(std::filesystem::path(LUMORA_MAIL_FIXTURES) / "roads" / name);
}

class MessagePartsTest : public InboxScreenFixture {
protected:
    void SetUp() override {
        InboxScreenFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        AppAdditions::setPrintEntryWatcher(
            [this](const std::vector<std::shared_ptr<PrintableContent>>& items, const std::string& source) {
                HandOff handOff{source, {}, {}};
                for (const auto& item : items)
                    handOff.lines.push_back(platform::formatString(
                        "%@ %d %@", item->fileName(), static_cast<int>(item->type()),
                        std::string(item->shouldRenderOnServer() ? "server" : "local")));
                for (const auto& item : items) {
                    handOff.files.emplace_back(item->fileName(), readFile(item->url()));
                    handOff.urls.push_back(item->url());
                }
                handOffs.push_back(handOff);
            });
    }
    void TearDown() override {
        AppAdditions::setPrintEntryWatcher({});
        // The store outlives the test: no later test may find the account
        // activated.
        auto context = DataModelService::sharedDataModelService().managedObjectContext();
        if (auto directory = DataAccessHelper::getDirectoryOfTypeOnContext("ENTERPRISE", context)) {
            if (auto account = directory->UserAccount()) account->setIsActivated(false);
            EXPECT_TRUE(context->save());
        }
        BackgroundAction::waitForWorkInFlight(kPeerWait);
        InboxScreenFixture::TearDown();
    }

    // Taps the newest message and answers its parts screen.
    std::shared_ptr<EmailPluginMessagePartsViewController> openNewest() {
        tapRow(0);
        if (!pumpUntil([&] { return topClass() == EmailPluginMessagePartsViewController::kInterfaceName; },
                       kPeerWait))
            return nullptr;
        step(0.6);
        return std::dynamic_pointer_cast<EmailPluginMessagePartsViewController>(app().topViewController());
    }
    std::vector<std::string> titles(const EmailPluginMessagePartsViewController& parts) const {
        std::vector<std::string> out;
        for (const auto& row : parts.rows()) out.push_back(row.title);
        return out;
    }
    void tick(EmailPluginMessagePartsViewController& parts, const std::vector<bool>& wanted) {
        for (std::size_t i = 0; i < wanted.size(); ++i)
            if (parts.rows()[i].selected != wanted[i])
                parts.tableViewDidSelectRowAtIndexPath(*parts.partsTableView(),
                                                       platform::IndexPath::forRow(i, 0));
    }
    // Until the fetch thread has ended and its end step ran on the main
    // thread (the cover goes there, just before a hand-off).
    bool fetchEnded(const EmailPluginMessagePartsViewController& parts) {
        return BackgroundAction::waitForWorkInFlight(kPeerWait) &&
               pumpUntil([&] { return parts.opacityView()->isHidden(); }, kPeerWait);
    }
    static ContextPtr mainContext() {
        return DataModelService::sharedDataModelService().managedObjectContext();
    }
    static void activateEnterprise() {
        auto context = mainContext();
        ASSERT_TRUE(
            KVLumoraService::sharedKVLumoraService().createEnterpriseDirectory("https://127.0.0.1:9"));
        auto account = context->insertNew<UserAccount>();
        account->setEmail("ann@example.com");
        account->setUserTag("tag-enterprise");
        account->setIsActivated(true);
        DataAccessHelper::getDirectoryOfTypeOnContext("ENTERPRISE", context)->setUserAccount(account);
        ASSERT_TRUE(context->save());
    }

    // Taps the row's information button and answers the preview it opens.
    std::shared_ptr<EmailPluginPreviewViewController> preview(EmailPluginMessagePartsViewController& parts,
                                                              std::size_t row) {
        parts.tableViewAccessoryButtonTappedForRowWithIndexPath(*parts.partsTableView(),
                                                                platform::IndexPath::forRow(row, 0));
        if (!pumpUntil([&] { return topClass() == EmailPluginPreviewViewController::kInterfaceName; },
                       kPeerWait))
            return nullptr;
        step(0.6);
        return std::dynamic_pointer_cast<EmailPluginPreviewViewController>(app().topViewController());
    }
    // Back one screen, as the back button goes.
    void back() {
        shell->navControl()->popViewControllerAnimated(true);
        step(0.6);
    }
    // Next on the parts screen until its hand-off (the printer selection
    // opens above it), then back to it.
    ::testing::AssertionResult nextAndBack(EmailPluginMessagePartsViewController& parts) {
        const auto before = handOffs.size();
        parts.selectPrinter();
        if (!fetchEnded(parts)) return ::testing::AssertionFailure() << "the fetch did not end";
        step(0.6);
        if (handOffs.size() != before + 1)
            return ::testing::AssertionFailure() << "nothing handed on; " << peer->log();
        back();
        if (topClass() != EmailPluginMessagePartsViewController::kInterfaceName)
            return ::testing::AssertionFailure() << "on " << topClass();
        return ::testing::AssertionSuccess();
    }
    void closeApp() {
        inbox.reset();
        shell->applicationWillTerminate(app());
        app().reset();
    }

    std::vector<HandOff> handOffs;
};

TEST_F(MessagePartsTest, NextHandsOnEveryTickedPartWithTheBodyInItsForms) {
    startPeer(3, {{"004.eml", messageWithAttachments(false)}});
    struct Case {
        const char* profile;
        bool enterprise;
        std::vector<bool> ticks;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"phone480", false, {true, true, false}, {"Email Message.html 8 server", "2-Report.pdf 1 local"}},
        {"phone568", false, {false, true, true}, {"2-Report.pdf 1 local", "3-notes.txt 2 local"}},
        {"phone480",
         true,
         {true, true, true},
         {"Email Message.mht 8 local", "Email Message.html 8 server", "2-Report.pdf 1 local",
          "3-notes.txt 2 local"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + (c.enterprise ? ", enterprise" : ""));
        handOffs.clear();
        open(c.profile, account({}));
        if (c.enterprise) activateEnterprise();
        auto parts = openNewest();
        ASSERT_TRUE(parts) << topClass();
        EXPECT_EQ(parts->title(), "Figures with parts");
        EXPECT_EQ(titles(*parts), (std::vector<std::string>{platform::localizedString("Message Body"),
                                                            "Report.pdf", "notes.txt"}));
        // Next follows the ticks: none ticked, none to print.
        tick(*parts, {false, false, false});
        EXPECT_FALSE(parts->nextEnabled());
        tick(*parts, c.ticks);
        EXPECT_TRUE(parts->nextEnabled());
        shoot(std::string("mail-parts-") + c.profile);

        parts->selectPrinter();
        EXPECT_FALSE(parts->nextEnabled());
        EXPECT_FALSE(parts->opacityView()->isHidden());
        EXPECT_TRUE(app().isIdleTimerDisabled());
        ASSERT_TRUE(fetchEnded(*parts));
        EXPECT_FALSE(app().isIdleTimerDisabled());
        ASSERT_EQ(handOffs.size(), 1u) << peer->log();
        EXPECT_EQ(handOffs[0].source, "EMAILAPP");
        EXPECT_EQ(handOffs[0].lines, c.expected);
        EXPECT_TRUE(parts->opacityView()->isHidden());

        parts.reset();
        inbox.reset();
        if (c.enterprise) {
            DataAccessHelper::getDirectoryOfTypeOnContext("ENTERPRISE", mainContext())
                ->UserAccount()
                ->setIsActivated(false);
            ASSERT_TRUE(mainContext()->save());
        }
        shell->applicationWillTerminate(app());
        app().reset();
    }
}

TEST_F(MessagePartsTest, APartThatStaysEmptyHandsNothingOn) {
    startPeer(2, {{"003.eml", messageWithAttachments(true)}});
    open("phone480", account({}));
    auto parts = openNewest();
    ASSERT_TRUE(parts) << topClass();
    ASSERT_EQ(parts->rows().size(), 4u);
    parts->selectPrinter();
    EXPECT_TRUE(app().isIdleTimerDisabled());
    ASSERT_TRUE(fetchEnded(*parts));
    EXPECT_FALSE(app().isIdleTimerDisabled());
    EXPECT_TRUE(handOffs.empty());
    EXPECT_TRUE(bannerShows(platform::localizedString("notification41")));
    // The banner and the cover go; Next works again.
    EXPECT_TRUE(parts->opacityView()->isHidden());
    EXPECT_TRUE(parts->nextEnabled());
    EXPECT_EQ(topClass(), EmailPluginMessagePartsViewController::kInterfaceName);
}

TEST_F(MessagePartsTest, ProgressIsTheShareOfTheTickedPartsDone) {
    startPeer(1, {{"002.eml", messageWithAttachments(false)}});
    open("phone480", account({}));
    auto parts = openNewest();
    ASSERT_TRUE(parts) << topClass();
    parts->notificationView()->showTypeWithTimerDelegateShowView("x", NotificationViewType::Progress, false,
                                                                 {}, parts->view());
    struct Case {
        int total;
        int current;
        int percent;
        double fraction;
    };
    const Case cases[] = {{2, 2, 50, 0.75}, {3, 3, 100, 0.99}, {1, 1, 40, 0.4}, {2, 1, 100, 0.5}};
    for (const Case& c : cases) {
        parts->fetchState()->totalPartInFile.store(c.total);
        parts->fetchState()->currentPartInFile.store(c.current);
        parts->fetchState()->currentFileSize.store(2048);
        parts->percentUpdateMT(c.percent);
        EXPECT_DOUBLE_EQ(parts->notificationView()->progressView()->progress(), c.fraction)
            << c.total << "/" << c.percent;
        EXPECT_EQ(parts->notificationView()->progressLabel()->text(),
                  platform::formatString(platform::localizedString("kb of kb"), c.fraction * 2, 2.0));
    }
    // Nothing changes for nothing done.
    parts->percentUpdateMT(0);
    EXPECT_DOUBLE_EQ(parts->notificationView()->progressView()->progress(), 0.5);
}

// A POP3 message: the inbox downloads it whole behind its progress banner,
// then its parts open and Next hands them on from the device's files.
TEST_F(MessagePartsTest, APop3MessageIsDownloadedThenItsPartsHandedOn) {
    startPeer(2, {{"003.eml", messageWithAttachments(false)}});
    open("phone568", account({.protocol = 0, .ssl = true, .tls = false}));
    auto parts = openNewest();
    ASSERT_TRUE(parts) << topClass() << "\n" << peer->log();
    EXPECT_TRUE(inbox->opacityView()->isHidden());
    EXPECT_EQ(titles(*parts), (std::vector<std::string>{platform::localizedString("Message Body"),
                                                        "Report.pdf", "notes.txt"}));
    tick(*parts, {true, true, false});
    parts->selectPrinter();
    ASSERT_TRUE(fetchEnded(*parts));
    ASSERT_EQ(handOffs.size(), 1u);
    EXPECT_EQ(handOffs[0].lines,
              (std::vector<std::string>{"Email Message.html 8 server", "Report.pdf 1 local"}));
}

// Mail as people send it, through an IMAP and a POP3 account of one
// mailbox: the same rows, and Next hands on the same items (the body as
// "Email Message.html" rendered on the server, each part under one safe
// file name with the same bytes).
TEST_F(MessagePartsTest, BothRoadsHandOnTheSameItems) {
    const std::vector<std::string> fixtures = {"01-thunderbird-flowed-pdf.eml", "03-rfc2231-names.eml",
                                               "05-bare-pdf.eml", "07-unsafe-names.eml"};
    std::vector<std::pair<std::string, std::string>> mailbox;
    for (std::size_t i = 0; i < fixtures.size(); ++i)
        mailbox.emplace_back("00" + std::to_string(i + 1) + ".eml", fixtureText(fixtures[i]));
    startPeer(0, mailbox);
    for (std::size_t i = 0; i < fixtures.size(); ++i) {
        SCOPED_TRACE(fixtures[i]);
        std::vector<std::vector<std::string>> rowTitles;
        std::vector<HandOff> roads;
        for (const int protocol : {1, 0}) {
            SCOPED_TRACE(protocol ? "IMAP" : "POP3");
            handOffs.clear();
            open("phone480", account({.protocol = protocol, .ssl = true, .tls = protocol == 1}));
            // Newest first: the last fixture is row 0.
            tapRow(fixtures.size() - 1 - i);
            ASSERT_TRUE(
                pumpUntil([&] { return topClass() == EmailPluginMessagePartsViewController::kInterfaceName; },
                          kPeerWait))
                << topClass() << "\n"
                << peer->log();
            step(0.6);
            auto parts =
                std::dynamic_pointer_cast<EmailPluginMessagePartsViewController>(app().topViewController());
            ASSERT_TRUE(parts);
            rowTitles.push_back(titles(*parts));
            parts->selectPrinter();
            ASSERT_TRUE(fetchEnded(*parts));
            ASSERT_EQ(handOffs.size(), 1u) << peer->log();
            roads.push_back(handOffs[0]);
            parts.reset();
            inbox.reset();
            shell->applicationWillTerminate(app());
            app().reset();
        }
        EXPECT_EQ(rowTitles[0], rowTitles[1]);
        const HandOff& imap = roads[0];
        const HandOff& pop = roads[1];
        ASSERT_EQ(imap.lines.size(), rowTitles[0].size());
        ASSERT_EQ(pop.lines.size(), imap.lines.size());
        EXPECT_EQ(imap.lines[0], "Email Message.html 8 server");
        EXPECT_EQ(pop.lines[0], imap.lines[0]);
        for (std::size_t item = 1; item < imap.lines.size(); ++item) {
            SCOPED_TRACE(rowTitles[0][item]);
            // The same kind of item with the same bytes; the IMAP road's name
            // is the part's number and the name's Latin letters.
            // The line's last two words: the type and where it renders.
            const auto kind = [](const std::string& line) {
                return line.substr(line.rfind(' ', line.rfind(' ') - 1));
            };
            EXPECT_EQ(kind(imap.lines[item]), kind(pop.lines[item]));
            EXPECT_EQ(imap.files[item].second, pop.files[item].second);
            for (const auto& road : {imap, pop}) {
                const std::string& name = road.files[item].first;
                EXPECT_EQ(name.find_first_of("/\\\n\r"), std::string::npos) << name;
                EXPECT_FALSE(name.empty());
            }
        }
    }
}

// A message nested past the IMAP reader's cap opens and prints on both
// roads: the preview shows its outermost text (or the page that says none
// could be read), and Next there and on the parts screen hands that page on.
TEST_F(MessagePartsTest, AMessageNestedPastTheCapOpensAndPrintsOnBothRoads) {
    const std::string plain = "Content-Type: text/plain; charset=utf-8\r\n\r\nOuter words, read first.";
    struct Case {
        std::string subject;
        int levels;
        std::string outer;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"One past", kListedNestingLevels + 1, plain, "Outer words, read first."},
        {"Far past, no text", 200, "", MessageDecoding::kNoBodyText},
    };
    std::vector<std::pair<std::string, std::string>> mailbox;
    for (std::size_t i = 0; i < cases.size(); ++i)
        mailbox.emplace_back("00" + std::to_string(i + 1) + ".eml",
                             nestedMessage(cases[i].subject, cases[i].levels, cases[i].outer));
    startPeer(0, mailbox);
    const std::string html = "Email Message.html 8 server";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.subject);
        for (const int protocol : {1, 0}) {
            SCOPED_TRACE(protocol ? "IMAP" : "POP3");
            handOffs.clear();
            open("phone480", account({.protocol = protocol, .ssl = true, .tls = protocol == 1}));
            // Newest first: the last message is row 0.
            tapRow(cases.size() - 1 - i);
            ASSERT_TRUE(
                pumpUntil([&] { return topClass() == EmailPluginMessagePartsViewController::kInterfaceName; },
                          kPeerWait))
                << topClass() << "\n"
                << peer->log();
            step(0.6);
            auto parts =
                std::dynamic_pointer_cast<EmailPluginMessagePartsViewController>(app().topViewController());
            ASSERT_TRUE(parts);
            EXPECT_EQ(parts->title(), c.subject);
            // IMAP cannot list the parts; POP3 offers the nested part as a
            // file of its own, left unticked here so both roads hand on
            // the same.
            const auto shownTitles = titles(*parts);
            ASSERT_FALSE(shownTitles.empty());
            EXPECT_EQ(shownTitles.front(), platform::localizedString("Message Body"));
            if (protocol == 1) EXPECT_EQ(shownTitles.size(), 1u);
            std::vector<bool> ticks(shownTitles.size(), false);
            ticks[0] = true;
            tick(*parts, ticks);

            auto shown = preview(*parts, 0);
            ASSERT_TRUE(shown) << topClass();
            ASSERT_TRUE(shown->contentURL());
            const std::string page = readFile(*shown->contentURL());
            EXPECT_NE(page.find(c.shown), std::string::npos) << page;
            EXPECT_EQ(page.find("At the bottom."), std::string::npos);
            ASSERT_TRUE(pumpUntil([&] { return shown->nextEnabled(); }, kPeerWait));
            shown->printer();
            step(0.6);
            ASSERT_EQ(handOffs.size(), 1u);
            EXPECT_EQ(handOffs[0].lines, std::vector<std::string>{html});
            back();
            back();
            ASSERT_EQ(topClass(), EmailPluginMessagePartsViewController::kInterfaceName);

            ASSERT_TRUE(nextAndBack(*parts));
            EXPECT_EQ(handOffs[1].lines, std::vector<std::string>{html});
            for (const auto& handOff : handOffs)
                EXPECT_NE(handOff.files[0].second.find(c.shown), std::string::npos);
            shown.reset();
            parts.reset();
            closeApp();
        }
    }
}

// With an activated enterprise account a message with inline pictures goes
// to printing as often as the user asks, each time in a fresh MHT document
// (its own boundary, its own folder) that keeps the "cid:" references and
// one part per picture, whatever the hand-offs before it did: Next twice,
// then from the preview, then Next again; on both roads.
TEST_F(MessagePartsTest, EveryHandOffOfAMessageWithPicturesWritesAFreshMht) {
    startPeer(0, {{"001.eml", fixtureText("04-related-pictures.eml")}});
    std::vector<MhtDocument> firstOfRoad;
    for (const int protocol : {1, 0}) {
        SCOPED_TRACE(protocol ? "IMAP" : "POP3");
        handOffs.clear();
        open("phone480", account({.protocol = protocol, .ssl = true, .tls = protocol == 1}));
        // The store outlives a launch: the account stays activated.
        if (!EmailBodyRenditions::enterpriseAccountActivated()) activateEnterprise();
        ASSERT_TRUE(EmailBodyRenditions::enterpriseAccountActivated());
        auto parts = openNewest();
        ASSERT_TRUE(parts) << topClass() << "\n" << peer->log();
        tick(*parts, {true, false, false});
        ASSERT_TRUE(nextAndBack(*parts));
        ASSERT_TRUE(nextAndBack(*parts));
        {
            auto shown = preview(*parts, 0);
            ASSERT_TRUE(shown) << topClass();
            ASSERT_TRUE(pumpUntil([&] { return shown->nextEnabled(); }, kPeerWait));
            shown->printer();
            step(0.6);
            back();
            back();
        }
        ASSERT_EQ(handOffs.size(), 3u);
        ASSERT_TRUE(nextAndBack(*parts));

        std::vector<MhtDocument> docs;
        std::vector<std::filesystem::path> folders;
        for (const auto& handOff : handOffs) {
            const auto mht =
                std::find(handOff.lines.begin(), handOff.lines.end(), "Email Message.mht 8 local");
            ASSERT_NE(mht, handOff.lines.end());
            const auto item = static_cast<std::size_t>(mht - handOff.lines.begin());
            docs.push_back(readMht(handOff.files[item].second));
            folders.push_back(handOff.urls[item].parent_path());
        }
        const MhtDocument& first = docs.front();
        EXPECT_NE(first.html.find("<p>Two photos:</p>"), std::string::npos) << first.html;
        std::size_t references = 0;
        for (auto at = first.html.find("cid:"); at != std::string::npos; at = first.html.find("cid:", at + 1))
            ++references;
        EXPECT_EQ(references, 2u) << first.html;
        EXPECT_EQ(first.html.find("data:"), std::string::npos);
        ASSERT_EQ(first.pictures.size(), 2u);
        for (const auto& [cid, bytes] : first.pictures) {
            EXPECT_NE(first.html.find("cid:" + cid), std::string::npos) << cid;
            EXPECT_GT(bytes.size(), 8u);
        }
        for (std::size_t n = 1; n < docs.size(); ++n) {
            SCOPED_TRACE("hand-off " + std::to_string(n + 1));
            EXPECT_EQ(docs[n].html, first.html);
            EXPECT_EQ(docs[n].pictures, first.pictures);
            for (std::size_t m = 0; m < n; ++m) {
                EXPECT_NE(docs[n].boundary, docs[m].boundary);
                EXPECT_NE(folders[n], folders[m]);
            }
        }
        firstOfRoad.push_back(first);
        parts.reset();
        closeApp();
    }
    // The same pictures under the same Content-IDs on both roads.
    ASSERT_EQ(firstOfRoad.size(), 2u);
    EXPECT_EQ(firstOfRoad[0].pictures, firstOfRoad[1].pictures);
}

}  // namespace
}  // namespace lumora::test
