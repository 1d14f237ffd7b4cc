// A message's parts and their hand-off to printing, through the screen layer
// against a private Dovecot: the ticks and Next, the body's HTML form (and
// its MHT form first for an activated enterprise account), a part that stays
// empty, the progress fractions, a POP3 message downloaded by the inbox; over
// both roads, mail in legacy character sets, odd part names, nesting past the
// IMAP reader's cap, repeated hand-offs with pictures, and the previews of a
// wide body and a text part.
#include <gtest/gtest.h>

#include <cstdlib>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Threads/BackgroundAction.h"
#include "Email/Decoding/MessageDecoding.h"
#include "Email/Message/EmailBodyRenditions.h"
#include "Email/Message/EmailPluginMessagePartsViewController.h"
#include "Email/Message/EmailPluginPreviewViewController.h"
#include "Platform/Foundation/AsciiText.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/FormatString.h"
#include "Platform/Mail/MimeCharset.h"
#include "Platform/UI/Web/WebView.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Facade/KVLumoraService.h"
#include "tests/mail/NestedMessage.h"
#include "tests/mailinbox/InboxFixture.h"
#include "tests/support/PageWidthCases.h"
#include "tests/support/WebLimits.h"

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
    // Each item's kind and the character set it names ("" for none).
    std::vector<PrintableContentType> types;
    std::vector<std::string> charsets;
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

// A message as a mail program writes it: its own header lines, then the
// rest (its content headers and body) as given.
std::string writtenMessage(int minute, const std::string& from, const std::string& subject,
                           const std::string& rest) {
    char date[64];
    std::snprintf(date, sizeof date, "Mon, 7 Dec 2026 09:%02d:00 +0000", minute);
    return "From: " + from + "\r\nTo: ann@example.org\r\nSubject: " + subject + "\r\nDate: " + date +
           "\r\nMessage-ID: <text-" + std::to_string(minute) + "@example.org>\r\nMIME-Version: 1.0\r\n" +
           rest;
}

// UTF-8 text written in a legacy set (8bit mail).
std::string inSet(const std::string& utf8, const char* set) {
    return platform::MimeCharset::encode(utf8, platform::MimeCharset::encodingForName(set)).value();
}

// The characters of `text` that the page draws as the box of a character
// no font has (the drawing of a private-use character), in the page's own
// font and its fallbacks.
std::string drawnAsBoxes(platform::WebView& web, const std::string& text) {
    std::string quoted;
    for (const char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return web
        .stringByEvaluatingJavaScriptFromString(
            "(function(t){var c=document.createElement('canvas');c.width=c.height=48;"
            "var x=c.getContext('2d');x.font='32px '+getComputedStyle(document.body).fontFamily;"
            "function ink(ch){x.clearRect(0,0,48,48);x.fillText(ch,4,38);"
            "return x.getImageData(0,0,48,48).data.join();}"
            "var box=ink('\\uE000'),out='';for(var ch of t){if(ch.trim()&&ink(ch)===box)out+=ch;}"
            "return out;})(\"" +
            quoted + "\")")
        .value_or("no answer");
}

// The set a printed form declares first: the text after its first
// "charset=", without quotes.
std::string declaredCharset(const std::string& bytes) {
    const auto at = bytes.find("charset=");
    if (at == std::string::npos) return "";
    std::string name;
    for (std::size_t i = at + 8; i < bytes.size() && bytes[i] != ';' && bytes[i] != '>' && bytes[i] != '\n';
         ++i)
        if (bytes[i] != '"' && bytes[i] != '\'') name += bytes[i];
    return name;
}

class MessagePartsTest : public InboxScreenFixture {
protected:
    // Each look at a preview's page is a single check: a busy browser is
    // waited for.
    ScopedAnswerLimit patient;
    void SetUp() override {
        InboxScreenFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        AppAdditions::setPrintEntryWatcher(
            [this](const std::vector<std::shared_ptr<PrintableContent>>& items, const std::string& source) {
                HandOff handOff{source, {}, {}, {}, {}};
                for (const auto& item : items)
                    handOff.lines.push_back(platform::formatString(
                        "%@ %d %@", item->fileName(), static_cast<int>(item->type()),
                        std::string(item->shouldRenderOnServer() ? "server" : "local")));
                for (const auto& item : items) {
                    handOff.files.emplace_back(item->fileName(), readFile(item->url()));
                    handOff.urls.push_back(item->url());
                    handOff.types.push_back(item->type());
                    handOff.charsets.push_back(item->charset().value_or(""));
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
    std::shared_ptr<EmailPluginMessagePartsViewController> openNewest() { return openRow(0); }
    // The parts screen of an inbox row (newest first), as a tap opens it.
    std::shared_ptr<EmailPluginMessagePartsViewController> openRow(std::size_t row) {
        tapRow(row);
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

    // The body of the message in an inbox row, shown in the preview as a
    // person opens it: its parts screen, the body row's preview button, the
    // page loaded.
    std::shared_ptr<EmailPluginPreviewViewController> previewBodyOfRow(std::size_t row) {
        auto parts = openRow(row);
        if (!parts) return nullptr;
        parts->tableViewAccessoryButtonTappedForRowWithIndexPath(*parts->partsTableView(),
                                                                 platform::IndexPath::forRow(0, 0));
        if (!pumpUntil([&] { return topClass() == EmailPluginPreviewViewController::kInterfaceName; },
                       kPeerWait))
            return nullptr;
        auto preview = std::dynamic_pointer_cast<EmailPluginPreviewViewController>(app().topViewController());
        if (!preview ||
            !pumpUntil([&] { return preview->hasRun() && !preview->webView()->isLoading(); }, kPeerWait))
            return nullptr;
        return preview;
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
            return ::testing::AssertionFailure() << "nothing handed on; " << peer()->log();
        back();
        if (topClass() != EmailPluginMessagePartsViewController::kInterfaceName)
            return ::testing::AssertionFailure() << "on " << topClass();
        return ::testing::AssertionSuccess();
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
        ASSERT_EQ(handOffs.size(), 1u) << peer()->log();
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
    ASSERT_TRUE(parts) << topClass() << "\n" << peer()->log();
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
            auto parts = openRow(fixtures.size() - 1 - i);
            ASSERT_TRUE(parts) << topClass() << "\n" << peer()->log();
            rowTitles.push_back(titles(*parts));
            parts->selectPrinter();
            ASSERT_TRUE(fetchEnded(*parts));
            ASSERT_EQ(handOffs.size(), 1u) << peer()->log();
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

// Non-ASCII Latin text as mail programs write it in ISO-8859-1 and
// Windows-1252 (its 0x80-0x9F letters included), plain and HTML, 8bit and
// quoted-printable, with encoded words in the header, one of them outside
// the body's set: both roads preview the header block and the body as
// written, and the body's printed forms declare the set their bytes are in.
TEST_F(MessagePartsTest, BothRoadsPreviewABodyInItsOwnCharacterSetAsWritten) {
    struct Case {
        const char* name;
        std::string message;
        // In the preview's text: the header block's words, the body's last.
        std::vector<std::string> shown;
    };
    const std::string pdf = "JVBERi0xLjQKJSVFT0YK";
    const std::vector<Case> cases = {
        {"ISO-8859-1 plain text, 8bit",
         writtenMessage(1, "=?ISO-8859-1?Q?J=FCrgen_M=FCller?= <juergen@example.org>",
                        "=?ISO-8859-1?Q?Gr=FC=DFe_aus_K=F6ln?=",
                        "Content-Type: text/plain; charset=ISO-8859-1; format=flowed\r\n"
                        "Content-Transfer-Encoding: 8bit\r\n\r\n" +
                            inSet("Das Menü für morgen: Crème brûlée, 5 £.\r\n", "ISO-8859-1")),
         {"Jürgen Müller", "Grüße aus Köln", "Das Menü für morgen: Crème brûlée, 5 £."}},
        {"ISO-8859-1 plain text, quoted-printable",
         writtenMessage(2, "=?iso-8859-1?Q?Ren=E9e_Lef=E8vre?= <renee@example.org>",
                        "=?iso-8859-1?Q?Caf=E9_cr=E8me?=",
                        "Content-Type: text/plain;\r\n\tcharset=iso-8859-1\r\n"
                        "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                        "Le caf=E9 est pr=EAt =E0 l'=E9tage, na=EFf et s=FBr.\r\n"),
         {"Renée Lefèvre", "Café crème", "Le café est prêt à l'étage, naïf et sûr."}},
        {"Windows-1252 HTML, quoted-printable, 0x80-0x9F",
         writtenMessage(3, "=?Windows-1252?Q?Zo=EB_=8Aimek?= <zoe@example.org>",
                        "=?Windows-1252?Q?=93Offer=94_=96_20_=80?=",
                        "Content-Type: multipart/alternative;\r\n\tboundary=\"_000_outlook_\"\r\n\r\n"
                        "--_000_outlook_\r\nContent-Type: text/plain; charset=\"Windows-1252\"\r\n"
                        "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                        "=93Quoted=94 price: 20 =80 =96 final=85 =99\r\n\r\n"
                        "--_000_outlook_\r\nContent-Type: text/html; charset=\"Windows-1252\"\r\n"
                        "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                        "<html><head>\r\n<meta http-equiv=3D\"Content-Type\" content=3D\"text/html; "
                        "charset=3DWindows-1252\">\r\n</head><body><p>=93Quoted=94 price: 20 =80 =96 fin=\r\n"
                        "al=85 =99 =8A=9E=9F</p></body></html>\r\n\r\n--_000_outlook_--\r\n"),
         {"Zoë Šimek", "“Offer” – 20 €", "“Quoted” price: 20 € – final… ™ ŠžŸ"}},
        {"Windows-1252 plain text, 8bit, 0x80-0x9F",
         writtenMessage(4, "Hans Berger <hans@example.org>", "Prices",
                        "Content-Type: text/plain; charset=\"windows-1252\"\r\n"
                        "Content-Transfer-Encoding: 8bit\r\n\r\n" +
                            inSet("„Anführung“ kostet 30 € – Ende…\r\n", "windows-1252")),
         {"Hans Berger", "Prices", "„Anführung“ kostet 30 € – Ende…"}},
        {"ISO-8859-1 HTML, 8bit",
         writtenMessage(
             5, "Stadtamt <amt@example.org>", "=?ISO-8859-1?Q?Stra=DFen?=",
             "Content-Type: text/html; charset=ISO-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" +
                 inSet("<html><body><p>Straße und Plätze in Zürich</p></body></html>\r\n", "ISO-8859-1")),
         {"Stadtamt", "Straßen", "Straße und Plätze in Zürich"}},
        {"a CJK subject and sender over an ISO-8859-1 body",
         writtenMessage(6, "=?UTF-8?B?5bGx55SwIOyCrOynhA==?= <yamada@example.org>",
                        "=?UTF-8?B?5Lya6K2w44Gu6K2w6aGMIOS8muiurue6quimgSDtmozsnZgg7JWI6rG0?=",
                        "Content-Type: text/plain; charset=ISO-8859-1\r\n"
                        "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                        "Bitte um R=FCckmeldung bis Montag. Gr=FC=DFe\r\n"),
         {"山田 사진", "会議の議題 会议纪要 회의 안건", "Bitte um Rückmeldung bis Montag. Grüße"}},
        {"an ISO-8859-1 body with a PDF after it",
         writtenMessage(
             7, "Buchhaltung <buch@example.org>", "=?ISO-8859-1?Q?Rechnung_M=E4rz?=",
             "Content-Type: multipart/mixed; boundary=\"mixed\"\r\n\r\n--mixed\r\n"
             "Content-Type: text/plain; charset=ISO-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" +
                 inSet("Die Rechnung für März liegt bei.\r\n", "ISO-8859-1") +
                 "--mixed\r\nContent-Type: application/pdf; name=\"Rechnung.pdf\"\r\n"
                 "Content-Disposition: attachment; filename=\"Rechnung.pdf\"\r\n"
                 "Content-Transfer-Encoding: base64\r\n\r\n" +
                 pdf + "\r\n--mixed--\r\n"),
         {"Buchhaltung", "Rechnung März", "Die Rechnung für März liegt bei."}},
    };
    std::vector<std::pair<std::string, std::string>> mailbox;
    for (std::size_t i = 0; i < cases.size(); ++i)
        mailbox.emplace_back("00" + std::to_string(i + 1) + ".eml", cases[i].message);
    startPeer(0, mailbox);
    std::vector<std::vector<std::string>> previewTexts(cases.size());
    bool enterprise = false;
    for (const int protocol : {1, 0}) {
        SCOPED_TRACE(protocol ? "IMAP" : "POP3");
        open("phone480", account({.protocol = protocol, .ssl = true, .tls = protocol == 1}));
        // Next hands on the MHT form too.
        if (!enterprise) activateEnterprise();
        enterprise = true;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.name);
            // Newest first: the last message is row 0.
            auto preview = previewBodyOfRow(cases.size() - 1 - i);
            ASSERT_TRUE(preview) << topClass() << "\n" << peer()->log();
            const std::string text = preview->webView()
                                         ->stringByEvaluatingJavaScriptFromString("document.body.innerText")
                                         .value_or("");
            EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << text;
            for (const auto& words : c.shown)
                EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
            // The header block's letters are drawn, none as the box of a
            // character no font has.
            EXPECT_EQ(drawnAsBoxes(*preview->webView(), c.shown[0] + c.shown[1]), "");
            previewTexts[i].push_back(text);

            handOffs.clear();
            preview->printer();
            ASSERT_TRUE(pumpUntil([&] { return !handOffs.empty(); }, kPeerWait));
            const HandOff& handOff = handOffs[0];
            ASSERT_EQ(handOff.lines,
                      (std::vector<std::string>{"Email Message.html 8 server", "Email Message.mht 8 local"}));
            for (std::size_t item = 0; item < handOff.files.size(); ++item) {
                SCOPED_TRACE(handOff.files[item].first);
                // The form names the set its bytes are in, as its item does.
                const std::string& bytes = handOff.files[item].second;
                const std::string declared = declaredCharset(bytes);
                EXPECT_EQ(platform::asciiLowercased(declared),
                          platform::asciiLowercased(handOff.charsets[item]));
                const auto read = platform::MimeCharset::decodeStrict(
                    bytes, platform::MimeCharset::encodingForName(declared));
                ASSERT_TRUE(read.has_value()) << declared;
                // The page holds the header block too.
                const auto words = item == 0 ? c.shown : std::vector<std::string>{c.shown.back()};
                for (const auto& shown : words) EXPECT_NE(read->find(shown), std::string::npos) << *read;
            }
            shell->navControl()->popToViewController(inbox, false);
            step(0.2);
        }
        inbox.reset();
        shell->applicationWillTerminate(app());
        app().reset();
    }
    // The two roads show one text.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_EQ(previewTexts[i].size(), 2u);
        EXPECT_EQ(previewTexts[i][0], previewTexts[i][1]);
    }
}

// A part's name as a sender encodes it (RFC 2231) with control characters
// in it, an encoded NUL among them: both roads drop them where they stand,
// so the row shows the name the part is handed on under, and the kind it is
// handed on as is that name's kind as every source types a name (the first
// of the ordered extension texts found anywhere in it: "report.txt.pdf" is
// text, "report.pdf.jpg" a PDF), from the parts screen's Next and from the
// part's own preview.
TEST_F(MessagePartsTest, BothRoadsDropAControlCharacterInAPartsNameAndHandItOnAsItsNameIsTyped) {
    struct Case {
        const char* disposition;  // the Content-Disposition's parameters
        const char* type;
        const char* shown;
        PrintableContentType kind;
    };
    const Case cases[] = {
        {"filename*=UTF-8''report.txt%00.pdf", "application/pdf", "report.txt.pdf",
         PrintableContentType::PlainText},
        {"filename*=UTF-8''%00notes.txt", "text/plain", "notes.txt", PrintableContentType::PlainText},
        {"filename*=UTF-8''scan%09%0D%0A2026.pdf", "application/pdf", "scan2026.pdf",
         PrintableContentType::PDF},
        {"filename*=UTF-8''photo%7F%1B.jpg", "image/jpeg", "photo.jpg", PrintableContentType::Image},
        {"filename*=UTF-8''minutes%C2%85.doc", "application/msword", "minutes.doc",
         PrintableContentType::MicrosoftWord},
        {"filename*0*=UTF-8''budget.xls%00;\r\n filename*1*=.pdf", "application/pdf", "budget.xls.pdf",
         PrintableContentType::MicrosoftExcel},
        {"filename*=ISO-8859-1''Gr%FC%DFe%00.png", "image/png", "Grüße.png", PrintableContentType::Image},
        // Not RFC 2231, but common: an encoded word inside the quotes.
        {"filename=\"=?utf-8?Q?memo.txt=00.pdf?=\"", "application/pdf", "memo.txt.pdf",
         PrintableContentType::PlainText},
        // Typed by its earlier extension text, as the shared files type it
        // and as the inbox's badge counts it.
        {"filename*=UTF-8''report.pdf%1F.jpg", "image/jpeg", "report.pdf.jpg", PrintableContentType::PDF},
    };
    std::string message =
        writtenMessage(1, "Mallory <mallory@example.org>", "Control names",
                       "Content-Type: multipart/mixed; boundary=\"names\"\r\n\r\n--names\r\n"
                       "Content-Type: text/plain; charset=us-ascii\r\n\r\nNine files.\r\n");
    for (const Case& c : cases)
        message += std::string("--names\r\nContent-Type: ") + c.type +
                   "\r\nContent-Disposition: attachment;\r\n " + c.disposition +
                   "\r\nContent-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQKJSVFT0YK\r\n";
    message += "--names--\r\n";
    startPeer(0, {{"001.eml", message}});
    const std::size_t count = std::size(cases);
    for (const int protocol : {1, 0}) {
        SCOPED_TRACE(protocol ? "IMAP" : "POP3");
        handOffs.clear();
        open("phone480", account({.protocol = protocol, .ssl = true, .tls = protocol == 1}));
        auto parts = openNewest();
        ASSERT_TRUE(parts) << topClass() << "\n" << peer()->log();
        ASSERT_EQ(parts->rows().size(), count + 1);
        // Every part, not the body.
        std::vector<bool> ticks(count + 1, true);
        ticks[0] = false;
        tick(*parts, ticks);
        parts->selectPrinter();
        ASSERT_TRUE(fetchEnded(*parts));
        ASSERT_EQ(handOffs.size(), 1u) << peer()->log();
        ASSERT_EQ(handOffs[0].lines.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.shown);
            EXPECT_EQ(parts->rows()[i + 1].title, c.shown);
            const std::string& handed = handOffs[0].files[i].first;
            // POP3 hands the part on under the shown name; IMAP under its
            // number and the name's Latin letters, with the same ending.
            if (protocol == 0) {
                EXPECT_EQ(handed, c.shown);
            }
            const std::string shown = c.shown;
            EXPECT_EQ(std::filesystem::path(handed).extension(), std::filesystem::path(shown).extension());
            for (unsigned char byte : handed) EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << handed;
            EXPECT_EQ(handOffs[0].types[i], c.kind) << handed;
        }

        // Back on the parts (a covered screen's work waits for the person),
        // the first and the last part's own previews hand them on alike.
        shell->navControl()->popToViewController(parts, false);
        step(0.2);
        for (const std::size_t i : {std::size_t{0}, count - 1}) {
            SCOPED_TRACE(cases[i].shown);
            handOffs.clear();
            parts->tableViewAccessoryButtonTappedForRowWithIndexPath(*parts->partsTableView(),
                                                                     platform::IndexPath::forRow(i + 1, 0));
            ASSERT_TRUE(pumpUntil(
                [&] { return topClass() == EmailPluginPreviewViewController::kInterfaceName; }, kPeerWait));
            auto preview =
                std::dynamic_pointer_cast<EmailPluginPreviewViewController>(app().topViewController());
            ASSERT_TRUE(preview);
            ASSERT_TRUE(pumpUntil([&] { return preview->nextEnabled(); }, kPeerWait));
            preview->printer();
            ASSERT_TRUE(pumpUntil([&] { return !handOffs.empty(); }, kPeerWait));
            ASSERT_EQ(handOffs[0].types.size(), 1u);
            EXPECT_EQ(handOffs[0].types[0], cases[i].kind) << handOffs[0].files[0].first;
            const std::string shown = cases[i].shown;
            EXPECT_EQ(std::filesystem::path(handOffs[0].files[0].first).extension(),
                      std::filesystem::path(shown).extension());
            shell->navControl()->popToViewController(parts, false);
            step(0.2);
        }

        parts.reset();
        inbox.reset();
        shell->applicationWillTerminate(app());
        app().reset();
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
            auto parts = openRow(cases.size() - 1 - i);
            ASSERT_TRUE(parts) << topClass() << "\n" << peer()->log();
            EXPECT_EQ(parts->title(), c.subject);
            // IMAP cannot list the parts; POP3 offers the nested part as a
            // file of its own, left unticked here so both roads hand on
            // the same.
            const auto shownTitles = titles(*parts);
            ASSERT_FALSE(shownTitles.empty());
            EXPECT_EQ(shownTitles.front(), platform::localizedString("Message Body"));
            if (protocol == 1) {
                EXPECT_EQ(shownTitles.size(), 1u);
            }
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
        ASSERT_TRUE(parts) << topClass() << "\n" << peer()->log();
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

// The letters' height on screen in points, of the page's text (the first
// block of preformatted text, else the body): the font's size times the
// zoom the page shows at.
double shownLetterSize(platform::WebView& web) {
    const auto css = web.stringByEvaluatingJavaScriptFromString(
        "(function(){var e=document.querySelector('pre')||document.body;"
        "return String(parseFloat(getComputedStyle(e).fontSize)*visualViewport.scale);})()");
    return css ? std::atof(css->c_str()) * web.pageZoom() : 0;
}

// Whether the mail's header block shows whole across the view at its top,
// its letters at half their size at least.
bool showsHeaderBlock(platform::WebView& web) {
    const auto shown = web.stringByEvaluatingJavaScriptFromString(
        "(function(){var t=document.querySelector('table.mail-header'),r=t.getBoundingClientRect(),"
        "v=visualViewport;return r.left>=v.offsetLeft-0.5&&r.right<=v.offsetLeft+v.width+0.5&&"
        "r.top>=v.offsetTop-0.5&&r.height>0?String(parseFloat(getComputedStyle(t).fontSize)*v.scale):'';})("
        ")");
    return shown && !shown->empty() && std::atof(shown->c_str()) * web.pageZoom() >= 14 * 0.5;
}

// A newsletter's line kept whole and the width table's widest page (a line
// of preformatted text thousands of characters long) in one body, and a
// text part of one long line, through an IMAP and a POP3 account of one
// mailbox: the body, far wider than the phone, shows at half size with its
// header block whole across and readable, its text all there, fitted where
// it is (its link still going nowhere), and a sideways drag reaches its last
// character; the text part wraps at the phone's width with its letters at
// the body's own size.
TEST_F(MessagePartsTest, AWideBodyShowsAtHalfSizeAndATextPartWrapsAtFullSizeOnBothRoads) {
    const std::string line =
        "Start of a newsletter line kept whole by its sender, running on well past the right edge of a phone "
        "before it ends here.";
    const auto& widest = pageWidthCases().back();
    const std::string textLine(400, 'w');
    const std::string message =
        "From: Letters <news@example.org>\r\nTo: ann@example.org\r\nSubject: A wide letter\r\n"
        "Date: Mon, 7 Dec 2026 23:00:00 +0000\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"XYZ\"\r\n\r\n--XYZ\r\n"
        "Content-Type: text/html; charset=utf-8\r\n\r\n<p style=\"white-space:nowrap\">" +
        line + "</p><p><a href=\"http://127.0.0.1:9/away\">a link</a></p>" + widest.body + "\r\n--XYZ\r\n" +
        "Content-Type: text/plain; charset=utf-8; name=\"notes.txt\"\r\n"
        "Content-Disposition: attachment; filename=\"notes.txt\"\r\n\r\n" +
        textLine + "\r\n--XYZ--\r\n";
    startPeer(0, {{"001.eml", message}});
    for (const int protocol : {1, 0}) {
        SCOPED_TRACE(protocol ? "IMAP" : "POP3");
        open("phone480", account({.protocol = protocol, .ssl = true, .tls = protocol == 1}));
        auto parts = openNewest();
        ASSERT_TRUE(parts) << topClass() << "\n" << peer()->log();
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
        ASSERT_GT(web.bounds().width(), 0);
        EXPECT_EQ(body->wideFits(), 1);
        EXPECT_EQ(body->contentScaleFactor(), widest.scale);
        EXPECT_DOUBLE_EQ(body->contentScaleFactor(), web.pageZoom());
        EXPECT_TRUE(showsHeaderBlock(web));
        const auto text = web.stringByEvaluatingJavaScriptFromString("document.body.innerText").value_or("");
        EXPECT_NE(text.find(line), std::string::npos) << text;
        EXPECT_FALSE(web.isLoading()) << "fitted where it is, not loaded again";
        const auto shownUrl = web.currentUrl();
        web.tapAtPoint(web.bounds().center());
        step(0.5);
        EXPECT_EQ(web.currentUrl(), shownUrl);
        EXPECT_FALSE(web.isLoading());
        EXPECT_EQ(body->wideFits(), 1);
        expectShownAcross(widest, web);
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
