// The web source screen on a navigation stack in a window, against a test
// site of its own for each test, in a real headless chromium: addresses, Next's state,
// pages behind Basic authentication and the hand-off of the rendered page.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "App/Shell/ScreenRegistration.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Net/UrlCredentialStorage.h"
#include "Platform/Pdf/PdfDocument.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Web/WebBrowser.h"
#include "Services/Helpers/JobFolders.h"
#include "Simulator/WebTestSite.h"
#include "Sources/Model/PrintableContent.h"
#include "Sources/Web/WebPluginViewController.h"
#include "tests/support/BusyCores.h"
#include "tests/support/LoopbackPages.h"
#include "tests/support/LoopbackTcp.h"
#include "tests/support/LoopbackWebSocket.h"
#include "tests/support/StoreFaults.h"
#include "tests/support/WebLimits.h"
#include "tests/support/WindowedStack.h"

namespace lumora::test {

using namespace lumora::sim;
namespace {

using platform::InputResult;
using platform::ScreenInput;

// The browser lives in real time: waits are on its events, bounded.
constexpr auto kWebSourceWait = std::chrono::seconds(60);
// A page that keeps coming in pieces closer together than its time-out.
constexpr int kPieceGapMs = 250;
// A request's time-out long enough for a busy machine's browser to take in
// a short page, and short enough for a test to wait out many times.
constexpr double kPageTakenInLimit = 2.5;
// A new page whose picture never answers, loaded that many times: a page
// process the browser once started for such a page's first load without
// its network reports failed it in about one load of six.
constexpr int kStalledPictureLoads = 16;
// A page's script or socket talking more often than that time-out.
constexpr int kTalkGapMs = 250;
// Pieces a stream's server writes after its reader went, before the write
// fails; a stream that goes on is read past them.
constexpr int kPiecesAfterTheEnd = 3;
// How soon a page whose picture never answers is finished: its time-out
// and the end's last exchange with a busy browser, well short of the
// seconds a browser reads a live stream before it has enough.
constexpr auto kStalledPictureFinish =
    std::chrono::milliseconds(static_cast<int>(kPageTakenInLimit * 1000 * 3));
// A frame whose document keeps coming for 1.1 times the page's time-out
// (and in one more piece, 1.2 times), a piece every kPieceGapMs: past the
// time-out's first look, which hears it last just before.
constexpr int kFramePieces = 12;
// How soon after a frame's last piece its page is finished: well within a
// time-out, which a page finishing at the time-out's next look would wait
// out nearly whole.
constexpr auto kFrameEndToFinish = std::chrono::milliseconds(static_cast<int>(kPageTakenInLimit * 1000 / 2));
// Past a browser's second retry of a failed page, which comes 1 s after
// the failure and then 5 s after the first retry failed.
constexpr auto kPastTheSecondRetry = std::chrono::seconds(9);

// Stands between the web view and its screen, counting what the view tells:
// the main documents it asks about and the failures (each shows a banner).
class LoadCounter : public platform::WebViewDelegate {
public:
    explicit LoadCounter(const std::shared_ptr<platform::WebViewDelegate>& screen) : screen_(screen) {}
    int documents = 0;
    int failures = 0;

    bool webViewShouldStartLoadWithRequestNavigationType(platform::WebView& view,
                                                         const platform::UrlRequest& request,
                                                         platform::WebViewNavigationType type) override {
        if (request.mainDocumentUrl == request.url) ++documents;
        auto screen = screen_.lock();
        return !screen || screen->webViewShouldStartLoadWithRequestNavigationType(view, request, type);
    }
    void webViewDidStartLoad(platform::WebView& view) override {
        if (auto screen = screen_.lock()) screen->webViewDidStartLoad(view);
    }
    void webViewDidFinishLoad(platform::WebView& view) override {
        if (auto screen = screen_.lock()) screen->webViewDidFinishLoad(view);
    }
    void webViewDidFailLoadWithError(platform::WebView& view, const platform::Error& error) override {
        ++failures;
        if (auto screen = screen_.lock()) screen->webViewDidFailLoadWithError(view, error);
    }
    void webViewDidReceiveAuthenticationChallenge(
        platform::WebView& view, std::shared_ptr<platform::WebAuthenticationChallenge> challenge) override {
        if (auto screen = screen_.lock())
            return screen->webViewDidReceiveAuthenticationChallenge(view, std::move(challenge));
        challenge->performDefaultHandling();
    }

private:
    std::weak_ptr<platform::WebViewDelegate> screen_;
};

struct WebSourceHandOff {
    std::vector<std::shared_ptr<PrintableContent>> items;
    std::string source;
};

class WebSourceTest : public ::testing::Test {
protected:
    // Each look at a page is a single check: a busy browser is waited for.
    ScopedAnswerLimit patient;
    void SetUp() override {
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
        platform::LocalizationTable::shared().reload();
        registerApplicationScreens();
        std::filesystem::create_directories(JobFolders::printFolder());
        // The printer selection stands aside: the test looks at what reaches it.
        formerSelection = ScreenCatalogue::shared().replace(
            "SelectPrinterViewController",
            [](const ScreenRequest&) -> std::shared_ptr<platform::ViewController> {
                return std::make_shared<platform::ViewController>("");
            });
        AppAdditions::setPrintEntryWatcher(
            [this](const std::vector<std::shared_ptr<PrintableContent>>& items, const std::string& source) {
                handOffs.push_back({items, source});
            });
        platform::UrlCredentialStorage::shared().removeAllCredentials();
        // A site of its own on a new port: the browser, which lives on from
        // test to test, holds no sign-in and no page of an earlier test's
        // for it (it keeps both by the server's address), as a new browser
        // would not, without a new browser's start for every test.
        site_ = std::make_unique<WebTestSite>();
        ASSERT_TRUE(site_->start());
        stack = std::make_unique<WindowedStack>();
        open();
    }
    void TearDown() override {
        screen.reset();
        stack.reset();
        AppAdditions::setPrintEntryWatcher({});
        ScreenCatalogue::shared().replace("SelectPrinterViewController", formerSelection);
        platform::UrlCredentialStorage::shared().removeAllCredentials();
        platform::MainBundle::setResourcesFolder(std::nullopt);
        site_.reset();
    }
    WebTestSite* site() const { return site_.get(); }
    void open() {
        screen = ScreenCatalogue::shared().makeAs<WebPluginViewController>("WebPluginViewController");
        ASSERT_TRUE(screen);
        stack->nav->pushViewController(screen, false);
        platform::RunLoop::main().runFor(std::chrono::milliseconds(0));
    }
    bool waitFor(const std::function<bool()>& pred) {
        return platform::RunLoop::main().runUntil(pred, kWebSourceWait);
    }
    // Types the address into the field and presses return, as a person does.
    void enter(const std::string& text) {
        ASSERT_EQ(ScreenInput::tap(platform::localizedString("URL Address")), InputResult::Done);
        screen->addrTextField()->setText("");
        if (!text.empty()) {
            ASSERT_EQ(ScreenInput::typeText(text), InputResult::Done);
        }
        ASSERT_EQ(ScreenInput::pressReturn(), InputResult::Done);
    }
    bool loaded() const {
        return !screen->webView()->isLoading() && !screen->activityIndicator()->isAnimating();
    }
    // Loads the site's page and waits until its load ended.
    void load(const std::string& path) {
        enter(site()->url(path));
        ASSERT_TRUE(
            waitFor([&] { return screen->printButton()->isEnabled() || screen->authenticationAlert(); }));
    }
    // A banner of this screen (one of an earlier test may still be
    // leaving) shows the key's text.
    bool bannerShows(const char* key) const {
        for (const auto& banner : NotificationView::visibleBanners()) {
            auto label = banner->notificationLabel();
            if (banner->isViewLoaded() && banner->view()->superview() == screen->view().get() && label &&
                label->text() == platform::localizedString(key))
                return true;
        }
        return false;
    }
    std::string pageText() {
        return screen->webView()
            ->stringByEvaluatingJavaScriptFromString("document.body.innerText")
            .value_or("");
    }
    // Answers the sign-in alert with a pair, typed as a person does.
    void signIn(const std::string& user, const std::string& password) {
        ASSERT_TRUE(screen->authenticationAlert());
        ASSERT_EQ(ScreenInput::typeText(user), InputResult::Done);
        ASSERT_EQ(ScreenInput::pressReturn(), InputResult::Done) << "on to the password";
        ASSERT_EQ(ScreenInput::typeText(password), InputResult::Done);
        ASSERT_EQ(ScreenInput::chooseAlertButton(platform::localizedString("Log In")), InputResult::Done);
    }

    std::unique_ptr<WebTestSite> site_;
    std::unique_ptr<WindowedStack> stack;
    std::shared_ptr<WebPluginViewController> screen;
    ScreenCatalogue::Factory formerSelection;
    std::vector<WebSourceHandOff> handOffs;
};

TEST(WebSourceAddress, TypedTextBecomesTheAddressToLoad) {
    const struct {
        const char* typed;
        std::optional<std::string> address;
    } cases[] = {
        {"example.com/path?q=1", "http://example.com/path?q=1"},
        {"127.0.0.1:8080/rows", "http://127.0.0.1:8080/rows"},
        {"http://example.com", "http://example.com"},
        {"https://example.com/a", "https://example.com/a"},
        {"ftp://example.com/file.txt", "ftp://example.com/file.txt"},
        {"HTTPS://Example.com", "HTTPS://Example.com"},
        {"", std::nullopt},
        {"a b", std::nullopt},
        {"http://a b", std::nullopt},
        {"example.com/%zz", std::nullopt},
        {"http://", std::nullopt},
        // The source browses the web, not this device's files or scripts.
        {"file:///etc/passwd", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(WebPluginViewController::addressForText(c.typed), c.address);
    }
}

TEST_F(WebSourceTest, StartsEmptyWithNextDisabled) {
    EXPECT_FALSE(screen->emptyView()->isHidden());
    EXPECT_TRUE(screen->webView()->isHidden());
    EXPECT_FALSE(screen->printButton()->isEnabled());
    EXPECT_EQ(screen->title(), platform::localizedString("Web browser"));
    EXPECT_EQ(screen->addrTextField()->placeholder(), platform::localizedString("URL Address"));
    // Next does nothing while disabled.
    screen->edit();
    EXPECT_FALSE(screen->activityView()->isShowing());
}

TEST_F(WebSourceTest, AnAddressThatIsNoneShowsTheBannerAndLoadsNothing) {
    for (const char* typed : {"", "a b"}) {
        SCOPED_TRACE(typed);
        enter(typed);
        EXPECT_TRUE(bannerShows("notification6"));
        EXPECT_FALSE(screen->webView()->isLoading());
        EXPECT_TRUE(screen->webView()->isHidden()) << "the page stays as it was";
        EXPECT_FALSE(screen->addrTextField()->isFirstResponder()) << "the keyboard closes";
    }
}

TEST_F(WebSourceTest, ABareHostIsLoadedOverHttpAndTheFieldShowsTheWholeAddress) {
    const std::string typed = site()->hostAndPort() + "/rows?n=3";
    enter(typed);
    EXPECT_EQ(screen->addrTextField()->text(), "http://" + typed);
    ASSERT_TRUE(waitFor([&] { return screen->printButton()->isEnabled(); }));
    EXPECT_EQ(screen->webView()->currentUrl(), "http://" + typed);
    EXPECT_NE(pageText().find("row 2"), std::string::npos);
    EXPECT_TRUE(screen->emptyView()->isHidden());
    EXPECT_FALSE(screen->webView()->isHidden());
}

// From the return key on, before the browser has said a word about the
// page, the screen shows a page loading in place of the empty view; at the
// end the mark goes and the page is there.
TEST_F(WebSourceTest, APageAskedForShowsItIsLoadingUntilItsLoadEnds) {
    auto& app = platform::Application::sharedApplication();
    const auto address = site()->url("/rows?n=3");
    enter(address);
    EXPECT_TRUE(screen->emptyView()->isHidden());
    EXPECT_FALSE(screen->webView()->isHidden());
    const auto asked = app.describeScreen();
    EXPECT_NE(asked.find("LumoraWebView"), std::string::npos) << asked;
    EXPECT_NE(asked.find("(loading)"), std::string::npos) << asked;
    ASSERT_TRUE(waitFor([&] { return loaded(); }));
    const auto shown = app.describeScreen();
    EXPECT_NE(shown.find("LumoraWebView \"" + address + "\""), std::string::npos) << shown;
    EXPECT_EQ(shown.find("(loading)"), std::string::npos) << shown;
    EXPECT_TRUE(screen->printButton()->isEnabled());
}

TEST_F(WebSourceTest, NextIsDisabledFromEveryStartUntilTheLoadEnds) {
    // What the web view tells the screen, in turn: each start disables Next,
    // a finished or failed load enables it; a frame's document changes
    // nothing.
    auto& view = *screen->webView();
    platform::UrlRequest page;
    page.url = site()->url("/rows?n=5");
    page.mainDocumentUrl = page.url;
    platform::UrlRequest frame;
    frame.url = site()->url("/block?h=10");
    frame.mainDocumentUrl = page.url;
    const platform::Error refused{"URLErrorDomain", -1004, "refused"};
    const auto other = platform::WebViewNavigationType::Other;
    EXPECT_FALSE(screen->printButton()->isEnabled());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(screen->webViewShouldStartLoadWithRequestNavigationType(view, page, other));
        EXPECT_FALSE(screen->printButton()->isEnabled());
        EXPECT_TRUE(screen->activityIndicator()->isAnimating());
        if (round == 0) {
            screen->webViewDidFinishLoad(view);
        } else {
            screen->webViewDidFailLoadWithError(view, refused);
            EXPECT_TRUE(bannerShows("notification7"));
        }
        EXPECT_TRUE(screen->printButton()->isEnabled());
        EXPECT_FALSE(screen->activityIndicator()->isAnimating());
        EXPECT_TRUE(screen->webViewShouldStartLoadWithRequestNavigationType(view, frame, other));
        EXPECT_TRUE(screen->printButton()->isEnabled()) << "a frame's document";
    }

    // The same through the browser: a page that fails (nothing listens on
    // port 1) enables Next and shows the banner.
    enter("http://127.0.0.1:1/");
    ASSERT_TRUE(waitFor([&] { return !screen->printButton()->isEnabled(); }));
    ASSERT_TRUE(waitFor([&] { return screen->printButton()->isEnabled(); }));
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());
}

// How many times the server was asked for its slow page.
std::size_t slowAsked(PageServer& pages) {
    return pages.asked("/slow");
}

// How a load ends decides whether the screen tells of a failure: a page
// that could not be had does (a download, a server that goes quiet for the
// request's time-out, a browser that says nothing), a load the person
// cancelled (Stop, or a newer address while it loaded) does not, whether or
// not the page was redirected first. Every ending leaves the spinner still
// and Next enabled.
TEST_F(WebSourceTest, OnlyALoadThatFailedIsToldAsAFailure) {
    int closedPort = 0;
    ::close(listenTcpOnLoopback(closedPort));
    const std::string closedAddress = "http://127.0.0.1:" + std::to_string(closedPort) + "/";
    std::optional<pid_t> stoppedBrowser;
    std::optional<ScopedSilenceLimit> shortSilence;
    std::shared_ptr<LoadCounter> counted;
    std::optional<LoggedLines> logged;
    std::optional<LoopbackWebSocket> socket;
    std::optional<BusyCores> busy;
    // A load of the address as the field asks for it, but with a shorter
    // time-out than the platform's minute.
    const auto loadQuietly = [&](const std::string& address, double timeout = kShortWebLimit) {
        platform::UrlRequest request;
        request.url = address;
        request.timeoutInterval = timeout;
        screen->webView()->loadRequest(request);
    };
    // The first load is gone; the newer goes on as a load does, to the end
    // its server then lets it reach.
    const auto newerLoadGoesOn = [&](PageServer& pages) {
        EXPECT_FALSE(bannerShows("notification7"));
        EXPECT_TRUE(screen->activityIndicator()->isAnimating());
        EXPECT_FALSE(screen->printButton()->isEnabled());
        pages.release();
    };
    // A slow page reached at `first`, then a newer address while it loads.
    const auto newerAddressDuring = [&](PageServer& pages, const std::string& first) {
        enter(first);
        ASSERT_TRUE(waitFor([&] { return slowAsked(pages) == 1; }));
        enter(pages.url("/slow?second"));
        ASSERT_TRUE(waitFor([&] { return slowAsked(pages) == 2; }));
        newerLoadGoesOn(pages);
    };
    // A page whose picture never answers, with `beside` in it.
    const auto stalledPicture = [&](PageServer& pages, const std::string& beside) {
        pages.page("/pictured", "<p>words</p><img src=\"/stall\">" + beside);
        loadQuietly(pages.url("/pictured"), kPageTakenInLimit);
    };
    // A stream of the page's server that talks more often than the time-out.
    const auto talking = [](const std::string& path) { return path + "?gap=" + std::to_string(kTalkGapMs); };
    // The stream at `path` goes on past the page's end, read by the page.
    const auto goesOnTalking = [&](PageServer& pages, const std::string& path) {
        const int atTheEnd = pages.delivered(path);
        EXPECT_TRUE(waitFor([&] { return pages.delivered(path) > atTheEnd + kPiecesAfterTheEnd; }))
            << "the stream went on after the page finished";
    };
    struct Ending {
        std::string name;
        std::function<void(PageServer&)> bring;
        bool told;
        // What is seen once the end was told, if anything.
        std::function<void()> afterwards = {};
    };
    std::vector<Ending> endings = {
        {"a closed port", [&](PageServer&) { enter(closedAddress); }, true},
        // The browser would load a failed page again by itself, and again,
        // for as long as it shows its error: nobody asked for that.
        {"a closed port, waited on past the browser's own retries of it",
         [&](PageServer&) {
             counted = std::make_shared<LoadCounter>(screen->webView()->delegate());
             screen->webView()->setDelegate(counted);
             logged.emplace();
             enter(closedAddress);
         },
         true,
         [&] {
             EXPECT_FALSE(platform::RunLoop::main().runUntil(
                 [&] { return counted->documents > 1 || counted->failures > 1; }, kPastTheSecondRetry));
             EXPECT_EQ(counted->documents, 1) << "the document was asked for once";
             EXPECT_EQ(counted->failures, 1) << "one failure, one banner";
             EXPECT_FALSE(screen->webView()->isLoading());
             EXPECT_TRUE(logged->with("a document nobody asked for").empty()) << "the browser asked once too";
             logged.reset();
         }},
        {"a page the browser will not show (a download)",
         [&](PageServer& pages) { enter(pages.url("/download")); }, true},
        {"a time-out: the browser says nothing of the page",
         [&](PageServer& pages) {
             // A page shown first: the browser has its page when it stops.
             enter(pages.url("/page"));
             ASSERT_TRUE(waitFor([&] { return loaded() && screen->printButton()->isEnabled(); }));
             ASSERT_FALSE(bannerShows("notification7"));
             stoppedBrowser = platform::WebBrowser::shared().processId();
             ASSERT_TRUE(stoppedBrowser);
             shortSilence.emplace(kShortWebLimit);
             ASSERT_EQ(::kill(*stoppedBrowser, SIGSTOP), 0);
             enter(pages.url("/page?again"));
         },
         true},
        {"a server that never answers, for longer than the request's time-out",
         [&](PageServer& pages) { loadQuietly(pages.url("/slow")); }, true},
        // What a page's scripts keep sending or hearing holds its load no
        // more than it keeps a stalled picture alive.
        {"a page shown whose picture never answers, beside a script that keeps asking its server",
         [&](PageServer& pages) {
             stalledPicture(pages, "<script>setInterval(() => fetch('/ping'), " + std::to_string(kTalkGapMs) +
                                       ");</script>");
             ASSERT_TRUE(waitFor([&] { return loaded(); }));
             EXPECT_GT(pages.asked("/ping"), 2u) << "the script went on asking";
         },
         false},
        {"a page shown whose picture never answers, beside a socket that keeps sending",
         [&](PageServer& pages) {
             socket.emplace(std::chrono::milliseconds(kTalkGapMs));
             stalledPicture(pages, "<script>new WebSocket('" + socket->url() + "');</script>");
             ASSERT_TRUE(waitFor([&] { return loaded(); }));
             EXPECT_GT(socket->sent(), 2) << "the socket went on sending";
         },
         false},
        // Finishing the page ends nothing it keeps open.
        {"a page shown whose picture never answers, beside an event stream",
         [&](PageServer& pages) {
             stalledPicture(pages, "<script>let heard = 0; const events = new EventSource('" +
                                       talking("/events") + "'); events.onmessage = () => ++heard;</script>");
             ASSERT_TRUE(waitFor([&] { return loaded(); }));
             goesOnTalking(pages, "/events");
             EXPECT_EQ(screen->webView()->stringByEvaluatingJavaScriptFromString(
                           "String(events.readyState === EventSource.OPEN && heard > 2)"),
                       "true")
                 << "the page still hears its stream";
         },
         false},
        // A medium holds the load until its first data only: a live stream
        // would hold it while it plays.
        {"a page shown whose picture never answers, beside a live sound",
         [&](PageServer& pages) {
             const auto asked = std::chrono::steady_clock::now();
             stalledPicture(
                 pages, "<audio autoplay muted preload=\"auto\" src=\"" + talking("/live") + "\"></audio>");
             ASSERT_TRUE(waitFor([&] { return loaded(); }));
             EXPECT_LT(std::chrono::steady_clock::now() - asked, kStalledPictureFinish)
                 << "finished when the picture's time-out ran out";
             EXPECT_GT(pages.delivered("/live"), 0) << "the sound was heard of";
             goesOnTalking(pages, "/live");
         },
         false},
        {"a page that comes a piece at a time, for longer than the request's time-out in all",
         [&](PageServer& pages) {
             loadQuietly(pages.url("/trickle?pieces=10&gap=" + std::to_string(kPieceGapMs)));
             ASSERT_TRUE(waitFor([&] { return loaded(); }));
             EXPECT_NE(pageText().find("piece 10"), std::string::npos) << "the whole page came";
         },
         false},
        {"Stop during a slow load",
         [&](PageServer& pages) {
             enter(pages.url("/slow"));
             ASSERT_TRUE(waitFor([&] { return slowAsked(pages) == 1; }));
             ASSERT_EQ(ScreenInput::tap("Stop"), InputResult::Done);
         },
         false},
        {"a newer address during a slow load",
         [&](PageServer& pages) { newerAddressDuring(pages, pages.url("/slow?first")); }, false},
        {"the page's own navigation while it loads",
         [&](PageServer& pages) {
             pages.page("/stall", "<script>location.href = '/slow?own';</script>");
             enter(pages.url("/stall"));
             ASSERT_TRUE(waitFor([&] { return slowAsked(pages) == 1; }));
             newerLoadGoesOn(pages);
         },
         false},
        {"a newer address that fails, during a slow load",
         [&](PageServer& pages) {
             enter(pages.url("/slow"));
             ASSERT_TRUE(waitFor([&] { return slowAsked(pages) == 1; }));
             enter(closedAddress);
         },
         true},
        // A redirect asks should-start as a newer navigation does, but
        // replaces nothing: the load goes on to its own end.
        {"Stop after a redirect",
         [&](PageServer& pages) {
             enter(pages.url("/redirect?to=/stall"));
             ASSERT_TRUE(waitFor([&] { return pages.asked("/stall") == 1; }));
             ASSERT_EQ(ScreenInput::tap("Stop"), InputResult::Done);
         },
         false},
        {"a redirect to a download", [&](PageServer& pages) { enter(pages.url("/redirect?to=/download")); },
         true},
        {"a newer address after a redirect",
         [&](PageServer& pages) { newerAddressDuring(pages, pages.url("/redirect?to=/slow%3Ffirst")); },
         false},
        {"a redirect that finishes",
         [&](PageServer& pages) {
             enter(pages.url("/redirect?to=/page"));
             ASSERT_TRUE(waitFor([&] { return loaded(); }));
             EXPECT_EQ(pageText(), "plain");
         },
         false},
    };
    // A frame's document that keeps coming holds the load as the document
    // does, past the time-out's first look, and the stalled picture is left
    // out once it came: the page finishes with the frame's last piece, not
    // a time-out after the word the look heard last.
    for (const int pieces : {kFramePieces, kFramePieces + 1}) {
        endings.push_back(
            {"a page shown whose picture never answers, with a frame that comes in " +
                 std::to_string(pieces) + " pieces",
             [&, pieces](PageServer& pages) {
                 stalledPicture(pages, "<iframe src=\"/trickle?pieces=" + std::to_string(pieces) +
                                           "&gap=" + std::to_string(kPieceGapMs) + "\"></iframe>");
                 ASSERT_TRUE(waitFor([&] { return loaded(); }));
                 const auto finished = std::chrono::steady_clock::now();
                 EXPECT_NE(screen->webView()
                               ->stringByEvaluatingJavaScriptFromString(
                                   "document.querySelector('iframe').contentDocument.body.innerText")
                               .value_or("")
                               .find("piece " + std::to_string(pieces)),
                           std::string::npos)
                     << "the whole frame came";
                 EXPECT_LT(finished - pages.lastDelivered("/trickle"), kFrameEndToFinish)
                     << "finished with the frame's document";
             },
             false});
    }
    // The platform's time-out ends the picture's request alone, and the
    // page it leaves out has finished: on a new page each time, on a busy
    // machine.
    for (int load = 1; load <= kStalledPictureLoads; ++load) {
        endings.push_back(
            {"a new page shown whose picture never answers, on a busy machine, load " + std::to_string(load),
             [&](PageServer& pages) {
                 busy.emplace(2);
                 stalledPicture(pages, "");
                 ASSERT_TRUE(waitFor([&] { return loaded(); }));
                 EXPECT_EQ(pages.asked("/stall"), 1u);
                 EXPECT_NE(pageText().find("words"), std::string::npos);
                 EXPECT_EQ(screen->webView()->stringByEvaluatingJavaScriptFromString(
                               "String(document.images[0].naturalWidth)"),
                           "0")
                     << "the picture stays missing";
             },
             false});
    }
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        stack->nav->popViewControllerAnimated(false);
        open();
        PageServer pages;
        ending.bring(pages);
        EXPECT_TRUE(waitFor([&] { return loaded() && screen->printButton()->isEnabled(); }));
        EXPECT_EQ(bannerShows("notification7"), ending.told);
        if (ending.afterwards) ending.afterwards();
        if (stoppedBrowser) ::kill(*std::exchange(stoppedBrowser, std::nullopt), SIGCONT);
        shortSilence.reset();
        busy.reset();
        // Whatever the browser still had to say of the page is said before
        // its server goes.
        EXPECT_TRUE(waitFor([&] { return screen->webView()->isSettled(); }));
        socket.reset();
    }
}

TEST_F(WebSourceTest, AProtectedPageAsksOnceAndAWrongPairIsRefused) {
    const int before = site()->protectedRequests();
    load("/protected");
    ASSERT_TRUE(screen->authenticationAlert());
    const auto alert = screen->authenticationAlert();
    EXPECT_EQ(alert->title(), platform::localizedString("Authentication Required"));
    EXPECT_EQ(alert->message(), "127.0.0.1");
    EXPECT_EQ(alert->alertViewStyle(), platform::AlertViewStyle::LoginAndPasswordInput);
    EXPECT_TRUE(screen->isAuthenticating());
    // The page's own request waits for the answer: nothing was asked twice.
    EXPECT_EQ(site()->protectedRequests(), before + 1);
    EXPECT_TRUE(screen->webView()->isLoading());

    signIn("reader", "wrong");
    ASSERT_TRUE(waitFor([&] { return bannerShows("notification68"); }));
    EXPECT_FALSE(screen->authenticationAlert()) << "no second prompt for the refused pair";
    EXPECT_EQ(site()->protectedRequests(), before + 2);
    ASSERT_TRUE(waitFor([&] { return screen->printButton()->isEnabled(); }));
    EXPECT_FALSE(screen->isAuthenticating());
    // The refused pair is not kept: the next visit asks again.
    EXPECT_FALSE(platform::UrlCredentialStorage::shared().defaultCredentialForProtectionSpace(
        {"http", "127.0.0.1", site()->port(), WebTestSite::kRealm, "basic"}));
}

TEST_F(WebSourceTest, TheRightPairShowsThePageAndIsKeptForItsPlaceAlone) {
    load("/protected");
    ASSERT_TRUE(screen->authenticationAlert());
    signIn(WebTestSite::kUser, WebTestSite::kPassword);
    ASSERT_TRUE(waitFor([&] { return screen->printButton()->isEnabled(); }));
    EXPECT_NE(pageText().find("protected page"), std::string::npos);
    EXPECT_FALSE(bannerShows("notification68"));
    const platform::ProtectionSpace space{"http", "127.0.0.1", site()->port(), WebTestSite::kRealm, "basic"};
    auto kept = platform::UrlCredentialStorage::shared().defaultCredentialForProtectionSpace(space);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->user, WebTestSite::kUser);
    // Another realm, port or scheme of the same host is another place.
    for (auto other :
         {platform::ProtectionSpace{"http", "127.0.0.1", site()->port(), "Other", "basic"},
          platform::ProtectionSpace{"http", "127.0.0.1", site()->port() + 1, WebTestSite::kRealm, "basic"},
          platform::ProtectionSpace{"https", "127.0.0.1", site()->port(), WebTestSite::kRealm, "basic"}}) {
        EXPECT_FALSE(platform::UrlCredentialStorage::shared().defaultCredentialForProtectionSpace(other));
    }

    // A new screen (a new page of the browser) gets through without a prompt.
    stack->nav->popViewControllerAnimated(false);
    open();
    load("/protected");
    EXPECT_FALSE(screen->authenticationAlert());
    EXPECT_NE(pageText().find("protected page"), std::string::npos);
}

TEST_F(WebSourceTest, CancelSendsNoCredential) {
    load("/protected");
    ASSERT_TRUE(screen->authenticationAlert());
    const int before = site()->protectedRequests();
    ASSERT_EQ(ScreenInput::chooseAlertButton(platform::localizedString("Cancel")), InputResult::Done);
    ASSERT_TRUE(waitFor([&] { return screen->printButton()->isEnabled(); }));
    EXPECT_EQ(site()->protectedRequests(), before) << "nothing more was sent";
    EXPECT_NE(pageText().find("Not signed in"), std::string::npos) << "the server's refusal shows";
    EXPECT_FALSE(bannerShows("notification68"));
    EXPECT_FALSE(platform::UrlCredentialStorage::shared().defaultCredentialForProtectionSpace(
        {"http", "127.0.0.1", site()->port(), WebTestSite::kRealm, "basic"}));
}

TEST_F(WebSourceTest, LeavingWhileAskedCancelsTheSignIn) {
    load("/protected");
    ASSERT_TRUE(screen->authenticationAlert());
    auto alert = screen->authenticationAlert();
    auto view = screen->webView();
    const int asked = site()->protectedRequests();
    stack->nav->popViewControllerAnimated(false);
    platform::RunLoop::main().runFor(std::chrono::milliseconds(0));
    EXPECT_FALSE(alert->isShowing());
    EXPECT_FALSE(platform::Application::sharedApplication().topAlert());
    // The page's request is answered (with nothing): its load ends.
    ASSERT_TRUE(waitFor([&] { return !view->isLoading(); }));
    EXPECT_EQ(site()->protectedRequests(), asked) << "no credential went";
}

TEST_F(WebSourceTest, AFormIsPostedOnce) {
    load("/form");
    const int before = site()->formPosts();
    // Clicked after the script's answer: the post's navigation waits for
    // this thread.
    screen->webView()->stringByEvaluatingJavaScriptFromString(
        "setTimeout(function () { document.getElementById('send').click(); }, 0)");
    ASSERT_TRUE(waitFor([&] { return !screen->printButton()->isEnabled(); }));
    ASSERT_TRUE(waitFor([&] { return screen->printButton()->isEnabled(); }));
    EXPECT_NE(pageText().find("posts " + std::to_string(before + 1)), std::string::npos);
    EXPECT_EQ(site()->formPosts(), before + 1);
}

TEST_F(WebSourceTest, NextHandsOnePdfItemNamedForTheBrowser) {
    load("/rows?n=25&h=100");
    ASSERT_TRUE(screen->printButton()->isEnabled());
    screen->edit();
    EXPECT_TRUE(screen->activityView()->isShowing());
    EXPECT_TRUE(screen->webBackgroundView()->isHidden());
    ASSERT_TRUE(waitFor([&] { return !handOffs.empty(); }));
    ASSERT_EQ(handOffs.size(), 1u);
    EXPECT_EQ(handOffs[0].source, "BROWSER");
    ASSERT_EQ(handOffs[0].items.size(), 1u);
    const auto& item = *handOffs[0].items[0];
    EXPECT_EQ(item.fileName(), "webContent.pdf");
    EXPECT_EQ(item.type(), PrintableContentType::PDF);
    EXPECT_FALSE(item.data());
    EXPECT_FALSE(item.shouldRenderOnServer());
    EXPECT_EQ(item.url().filename(), "output.pdf") << "the stored file keeps the renderer's name";
    EXPECT_EQ(item.url().parent_path().parent_path(), JobFolders::printFolder());
    auto pdf = platform::PdfDocument::open(item.url());
    ASSERT_TRUE(pdf);
    const auto frame = screen->webView()->frame().size;
    const int sheetContent = static_cast<int>(frame.height);
    EXPECT_EQ(pdf->pageCount(), (2500 + sheetContent - 1) / sheetContent);
    EXPECT_NEAR(pdf->pageSize(0).width, frame.width + 10, 0.5);
    EXPECT_NEAR(pdf->pageSize(0).height, frame.height + 10, 0.5);
    EXPECT_FALSE(screen->activityView()->isShowing());
    EXPECT_FALSE(screen->webBackgroundView()->isHidden());
    EXPECT_NE(stack->nav->topViewController(), screen) << "the printer selection opened";
}

}  // namespace
}  // namespace lumora::test
