// The preview of a mail part or body against the real browser: a page wider
// than a phone is fitted once, to half size at most, a link tapped in a shown page opens nothing,
// a file that cannot be shown gives the empty view with Next usable, a mail's
// remote picture is never fetched, Next hands on once, and the body's forms
// follow the enterprise account and the message's character set.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <mutex>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "App/Shell/ScreenRegistration.h"
#include "Email/Message/EmailBodyRenditions.h"
#include "Email/Message/EmailPluginPreviewViewController.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Runtime/RunLoop.h"
#include "Sources/Model/PrintableContent.h"
#include "tests/support/LoopbackHttp.h"
#include "tests/support/WebPicture.h"
#include "tests/support/WebPreviewFixture.h"
#include "tests/support/WindowedStack.h"

namespace lumora::test {
namespace {

// Another address on loopback that a shown page may try to reach: it
// answers every request with a page of its own and records the paths asked.
class ElsewhereServer {
public:
    ElsewhereServer() {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            asked_.push_back(req.path);
            res.set_content("<p>elsewhere</p>", "text/html");
        });
        port_ = listenOnLoopback(server_, thread_);
    }
    ~ElsewhereServer() { stop(); }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Stops the server; answers the paths it was asked for.
    std::vector<std::string> stop() {
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    httplib::Server server_;
    std::mutex mutex_;
    std::vector<std::string> asked_;
    std::thread thread_;
    int port_ = 0;
};

class MailPreviewWebTest : public WebPreviewFixture {
protected:
    void SetUp() override {
        WebPreviewFixture::SetUp();
        // Next opens the printer selection from the catalogue.
        registerApplicationScreens();
        // The shell makes the job folders' parent at launch.
        std::filesystem::create_directories(platform::FileManagerPaths::libraryDirectory() / "Print");
        AppAdditions::setPrintEntryWatcher(
            [this](const std::vector<std::shared_ptr<PrintableContent>>& items, const std::string& source) {
                std::vector<std::string> lines;
                for (const auto& item : items)
                    lines.push_back(item->fileName() + " " + std::to_string(static_cast<int>(item->type())) +
                                    (item->shouldRenderOnServer() ? " server " : " local ") +
                                    item->charset().value_or("-") + " " + source);
                handOffs.push_back(lines);
            });
    }
    void TearDown() override {
        AppAdditions::setPrintEntryWatcher({});
        WebPreviewFixture::TearDown();
    }
    std::shared_ptr<EmailPluginPreviewViewController> show(const std::filesystem::path& file,
                                                           const std::string& type, const std::string& name,
                                                           std::shared_ptr<EmailMessage> message = nullptr) {
        auto preview = std::make_shared<EmailPluginPreviewViewController>();
        preview->initWithPDelegateEmailClient({}, nullptr);
        preview->loadContentContentTypeFileNameMessageEncoding(file, type, name, std::move(message), "utf-8");
        stack->nav->pushViewController(preview, false);
        return preview;
    }
    static bool settled(EmailPluginPreviewViewController& preview) {
        return settledLoad([&] { return preview.hasRun() || !preview.emptyView()->isHidden(); },
                           *preview.webView()) &&
               (platform::RunLoop::main().runFor(platform::milliseconds(300)), true);
    }

    std::vector<std::vector<std::string>> handOffs;
};

TEST_F(MailPreviewWebTest, AWideBodyIsFittedOnceAndNextHandsItOnOnce) {
    for (const auto& c : pageWidthCases()) {
        SCOPED_TRACE(c.name);
        handOffs.clear();
        const auto body = write("body-" + c.name, "<html><body>" + c.body + "</body></html>");
        auto preview = show(body, "text/html", EmailClient::getBodyName());
        EXPECT_FALSE(preview->nextEnabled()) << "Next waits for the first load";
        ASSERT_TRUE(settled(*preview));
        ASSERT_TRUE(settle([&] { return !preview->webView()->isLoading(); }));
        EXPECT_EQ(preview->wideFits(), c.fits);
        EXPECT_EQ(preview->contentScaleFactor(), c.scale);
        EXPECT_EQ(preview->refusedLoads(), 0) << "fitted where it is, with no load of its own";
        expectShownAcross(c, *preview->webView());
        EXPECT_TRUE(preview->webView()->showsFileAlone());
        EXPECT_TRUE(preview->nextEnabled());
        // Two quick taps: one hand-off, the body as its HTML form.
        preview->printer();
        preview->printer();
        platform::RunLoop::main().runFor(platform::milliseconds(100));
        ASSERT_EQ(handOffs.size(), 1u);
        EXPECT_EQ(handOffs[0], (std::vector<std::string>{"Email Message.html 8 server utf-8 EMAILAPP"}));
        stack->nav->popToRootViewControllerAnimated(false);
    }
}

TEST_F(MailPreviewWebTest, ALinkInAShownPageOpensNothingAndARemotePictureIsNeverFetched) {
    ElsewhereServer elsewhere;
    const std::string base = elsewhere.base();
    const auto page = write("body.html",
                            "<html><head><meta name=viewport content='width=device-width'></head>"
                            "<body style='margin:0'><a href='" +
                                base +
                                "/link' style='display:block;width:100%;height:2000px'>"
                                "a link over the whole page</a><img src='" +
                                base + "/seen.png' width=1 height=1></body></html>");
    auto preview = show(page, "text/html", EmailClient::getBodyName());
    ASSERT_TRUE(settled(*preview));
    const auto shown = preview->webView()->currentUrl();
    preview->webView()->tapAtPoint(preview->webView()->bounds().center());
    platform::RunLoop::main().runFor(platform::milliseconds(800));
    EXPECT_EQ(preview->webView()->currentUrl(), shown);
    const auto asked = elsewhere.stop();
    EXPECT_TRUE(asked.empty()) << asked.front();
}

// A body that would leave for another document (a refresh to another
// address or to itself, a form sent by a tap) stays on screen: no request
// goes out, the view keeps its address and its picture, and no load fails.
TEST_F(MailPreviewWebTest, ARefreshOrAFormLeavesTheBodyWhereItIs) {
    ElsewhereServer elsewhere;
    const std::string base = elsewhere.base();
    const std::string text = "<h1>Header block</h1><p>The body's own text, long enough to see.</p>";
    struct Case {
        const char* name;
        std::string head;
        std::string body;
        bool tap;
    };
    const Case cases[] = {
        {"a refresh to another address", "<meta http-equiv='refresh' content='0;url=" + base + "/away'>", "",
         false},
        {"a refresh to itself", "<meta http-equiv='refresh' content='0'>", "", false},
        {"a form sent by a tap", "",
         "<form action='" + base +
             "/sent' method=get><button style='width:100%;height:2000px' name=b value=1>send</button></form>",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = write(std::string("body-") + c.name + ".html",
                                "<html><head>" + c.head + "</head><body>" + text + c.body + "</body></html>");
        auto preview = show(page, "text/html", EmailClient::getBodyName());
        ASSERT_TRUE(settled(*preview));
        const auto shown = preview->webView()->currentUrl();
        auto before = currentPageImage(*preview->webView());
        ASSERT_TRUE(before) << "the body shows";
        if (c.tap) preview->webView()->tapAtPoint(preview->webView()->bounds().center());
        platform::RunLoop::main().runFor(platform::milliseconds(1500));
        EXPECT_EQ(preview->webView()->currentUrl(), shown);
        EXPECT_FALSE(preview->webView()->isLoading());
        EXPECT_TRUE(preview->emptyView()->isHidden());
        EXPECT_FALSE(preview->webView()->isHidden());
        auto after = currentPageImage(*preview->webView());
        ASSERT_TRUE(after);
        // The header block at the top is drawn as before (a tapped button
        // below it may show itself pressed).
        ASSERT_EQ(after->pixelWidth(), before->pixelWidth());
        const auto top = static_cast<std::ptrdiff_t>(before->pixelWidth()) * 4 * (before->pixelHeight() / 5);
        EXPECT_TRUE(std::equal(before->rgba().begin(), before->rgba().begin() + top, after->rgba().begin()))
            << "the same document stays on screen";
        stack->nav->popToRootViewControllerAnimated(false);
    }
    const auto asked = elsewhere.stop();
    EXPECT_TRUE(asked.empty()) << asked.front();
}

TEST_F(MailPreviewWebTest, AFileThatCannotShowGivesTheEmptyViewAndStillPrints) {
    auto preview = show(dir.path() / "gone.pdf", "application/pdf", "gone.pdf");
    ASSERT_TRUE(settle([&] { return !preview->emptyView()->isHidden(); }));
    EXPECT_TRUE(preview->nextEnabled());
    EXPECT_TRUE(preview->webView()->isHidden());
    preview->printer();
    platform::RunLoop::main().runFor(platform::milliseconds(100));
    ASSERT_EQ(handOffs.size(), 1u);
    EXPECT_EQ(handOffs[0], (std::vector<std::string>{"gone.pdf 1 local - EMAILAPP"}));
}

// The body's forms, built as Next builds them: the MHT form only for an
// activated enterprise account, written in the message's character set; a
// form that cannot be made or a set nobody knows never names a missing file.
TEST_F(MailPreviewWebTest, TheBodysFormsFollowTheAccountAndTheCharacterSet) {
    const auto page = write("body.html", "<html><body><p>caf\xc3\xa9</p></body></html>");
    struct Case {
        const char* name;
        bool withMht;
        std::optional<std::string> originalText;
        std::optional<std::string> charset;
        EmailBodyRenditions::Outcome outcome;
        bool mhtWritten;
    };
    const Case cases[] = {
        {"no enterprise", false, "<p>caf\xc3\xa9</p>", "utf-8", EmailBodyRenditions::Outcome::Built, false},
        {"enterprise", true, "<p>caf\xc3\xa9</p>", "iso-8859-1", EmailBodyRenditions::Outcome::Built, true},
        {"no charset named", true, "<p>plain</p>", std::nullopt, EmailBodyRenditions::Outcome::Built, true},
        {"no MHT text", true, std::nullopt, "utf-8", EmailBodyRenditions::Outcome::NoMht, false},
        {"unknown charset", true, "<p>x</p>", "x-no-such-set", EmailBodyRenditions::Outcome::UnknownCharset,
         false},
        {"not writable in the set", true, "<p>\xe2\x82\xac</p>", "iso-8859-1",
         EmailBodyRenditions::Outcome::NoMht, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmailMessage message;
        message.charset = c.charset;
        message.body = std::make_shared<EmailBody>();
        message.body->originalText = c.originalText;
        const auto built = EmailBodyRenditions::build(page, "utf-8", message, c.withMht);
        EXPECT_EQ(built.outcome, c.outcome);
        ASSERT_TRUE(built.html);
        EXPECT_EQ(built.html->fileName(), "Email Message.html");
        EXPECT_EQ(built.html->type(), PrintableContentType::EmailBody);
        EXPECT_TRUE(built.html->shouldRenderOnServer());
        EXPECT_EQ(built.html->url(), page);
        ASSERT_EQ(static_cast<bool>(built.mht), c.mhtWritten);
        if (!built.mht) continue;
        EXPECT_EQ(built.mht->fileName(), "Email Message.mht");
        EXPECT_EQ(built.mht->type(), PrintableContentType::EmailBody);
        EXPECT_FALSE(built.mht->shouldRenderOnServer());
        EXPECT_EQ(built.mht->charset(), "utf-8");
        // A job folder of its own, the text in the message's set.
        EXPECT_NE(built.mht->url().parent_path(), page.parent_path());
        std::ifstream in(built.mht->url(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (c.charset == "iso-8859-1") {
            EXPECT_NE(bytes.find("caf\xe9"), std::string::npos);
        }
        EXPECT_NE(bytes.find("multipart/related"), std::string::npos);
    }
}

// Nothing handed on: Next works again; the body page alone is printed when
// its MHT form cannot be made.
TEST_F(MailPreviewWebTest, AnUnknownSetCountsOnlyForTheMhtFormAndNoFileHandsNothingOn) {
    const auto page = write("body.html", "<html><body><p>x</p></body></html>");
    auto message = std::make_shared<EmailMessage>();
    message->charset = "x-no-such-set";
    message->body = std::make_shared<EmailBody>();
    message->body->originalText = "<p>x</p>";
    auto preview = show(page, "text/html", EmailClient::getBodyName(), message);
    ASSERT_TRUE(settled(*preview));
    // Without an activated enterprise account the set is never asked about.
    preview->printer();
    platform::RunLoop::main().runFor(platform::milliseconds(100));
    EXPECT_EQ(handOffs.size(), 1u);

    auto empty = std::make_shared<EmailPluginPreviewViewController>();
    empty->initWithPDelegateEmailClient({}, nullptr);
    stack->nav->pushViewController(empty, false);
    platform::RunLoop::main().runFor(platform::milliseconds(100));
    empty->printer();
    EXPECT_FALSE(empty->isPrinting()) << "no file: nothing handed on";
    EXPECT_EQ(handOffs.size(), 1u);
}

}  // namespace
}  // namespace lumora::test
