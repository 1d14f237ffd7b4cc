// A message's parts and their hand-off to printing, through the screen layer
// against a private Dovecot: the ticks and Next, the body's HTML form (and
// its MHT form first for an activated enterprise account), a part that stays
// empty, the progress fractions, a POP3 message downloaded by the inbox, and
// the previews of a wide body and a text part on both roads.
#include <gtest/gtest.h>

#include <cstdlib>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Threads/BackgroundAction.h"
#include "Email/Message/EmailBodyRenditions.h"
#include "Email/Message/EmailPluginMessagePartsViewController.h"
#include "Email/Message/EmailPluginPreviewViewController.h"
#include "Platform/Foundation/FormatString.h"
#include "Platform/UI/Web/WebView.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Facade/KVLumoraService.h"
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
};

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
                for (const auto& item : items)
                    handOff.files.emplace_back(item->fileName(), readFile(item->url()));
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

// The letters' height on screen in points, of the page's text (the first
// block of preformatted text, else the body): the font's size times the
// zoom the page shows at.
double shownLetterSize(platform::WebView& web) {
    const auto css = web.stringByEvaluatingJavaScriptFromString(
        "(function(){var e=document.querySelector('pre')||document.body;"
        "return String(parseFloat(getComputedStyle(e).fontSize)*visualViewport.scale);})()");
    return css ? std::atof(css->c_str()) * web.pageZoom() : 0;
}

// A newsletter's line kept whole and a text part of one long line, through
// an IMAP and a POP3 account of one mailbox: the body, wider than the
// phone, shows whole across (nothing left to drag sideways, its text all
// there, fitted where it is and its link still going nowhere); the text
// part wraps at the phone's width with its letters at the body's own size.
TEST_F(MessagePartsTest, AWideBodyIsFittedAndATextPartWrapsAtFullSizeOnBothRoads) {
    const std::string line =
        "Start of a newsletter line kept whole by its sender, running on well past the right edge of a phone "
        "before it ends here.";
    const std::string textLine(400, 'w');
    const std::string message =
        "From: Letters <news@example.org>\r\nTo: ann@example.org\r\nSubject: A wide letter\r\n"
        "Date: Mon, 7 Dec 2026 23:00:00 +0000\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"XYZ\"\r\n\r\n--XYZ\r\n"
        "Content-Type: text/html; charset=utf-8\r\n\r\n<p style=\"white-space:nowrap\">" +
        line + "</p><p><a href=\"http://127.0.0.1:9/away\">a link</a></p>\r\n--XYZ\r\n" +
        "Content-Type: text/plain; charset=utf-8; name=\"notes.txt\"\r\n"
        "Content-Disposition: attachment; filename=\"notes.txt\"\r\n\r\n" +
        textLine + "\r\n--XYZ--\r\n";
    startPeer(0, {{"001.eml", message}});
    for (const int protocol : {1, 0}) {
        SCOPED_TRACE(protocol ? "IMAP" : "POP3");
        open("phone480", account({.protocol = protocol, .ssl = true, .tls = protocol == 1}));
        auto parts = openNewest();
        ASSERT_TRUE(parts) << topClass() << "\n" << peer->log();
        ASSERT_EQ(titles(*parts),
                  (std::vector<std::string>{platform::localizedString("Message Body"), "notes.txt"}));
        const auto preview = [&](std::size_t row) -> std::shared_ptr<EmailPluginPreviewViewController> {
            parts->tableViewAccessoryButtonTappedForRowWithIndexPath(*parts->partsTableView(),
                                                                     platform::IndexPath::forRow(row, 0));
            std::shared_ptr<EmailPluginPreviewViewController> shown;
            const bool settled = pumpUntil(
                [&] {
                    shown = std::dynamic_pointer_cast<EmailPluginPreviewViewController>(
                        app().topViewController());
                    return shown && shown->hasRun() && shown->webView()->isSettled();
                },
                kPeerWait);
            return settled ? shown : nullptr;
        };

        auto body = preview(0);
        ASSERT_TRUE(body) << topClass();
        auto& web = *body->webView();
        const double width = web.bounds().width();
        ASSERT_GT(width, 0);
        EXPECT_EQ(body->wideFits(), 1);
        EXPECT_LT(body->contentScaleFactor(), 1);
        EXPECT_DOUBLE_EQ(body->contentScaleFactor(), web.pageZoom());
        EXPECT_LE(web.scrollView()->contentSize().width, width + 0.5) << "the page fits across";
        web.scrollView()->userScroll(300, 0);
        EXPECT_EQ(web.scrollView()->contentOffset().x, 0) << "nothing to drag sideways";
        const auto text = web.stringByEvaluatingJavaScriptFromString("document.body.innerText").value_or("");
        EXPECT_NE(text.find(line), std::string::npos) << text;
        EXPECT_FALSE(web.isLoading()) << "fitted where it is, not loaded again";
        const auto shownUrl = web.currentUrl();
        web.tapAtPoint(web.bounds().center());
        step(0.5);
        EXPECT_EQ(web.currentUrl(), shownUrl);
        EXPECT_FALSE(web.isLoading());
        EXPECT_EQ(body->wideFits(), 1);
        shell->navControl()->popViewControllerAnimated(false);
        step(0.1);

        auto part = preview(1);
        ASSERT_TRUE(part) << topClass();
        auto& partWeb = *part->webView();
        EXPECT_EQ(part->wideFits(), 0);
        EXPECT_EQ(part->contentScaleFactor(), 1);
        EXPECT_LE(partWeb.scrollView()->contentSize().width, partWeb.bounds().width() + 0.5);
        // The body page's text, a plain body's, is 13 pixels at scale 1.
        EXPECT_NEAR(shownLetterSize(partWeb), 13, 0.5);
        EXPECT_NE(partWeb.stringByEvaluatingJavaScriptFromString("document.body.innerText")
                      .value_or("")
                      .find(textLine),
                  std::string::npos);

        part.reset();
        body.reset();
        parts.reset();
        inbox.reset();
        shell->applicationWillTerminate(app());
        app().reset();
    }
}

}  // namespace
}  // namespace lumora::test
