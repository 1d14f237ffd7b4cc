// Nothing a web view is asked holds the main thread while its browser says
// nothing (stopped with SIGSTOP): what the view answers at once (the page's
// measures when a fitted page turns or is fitted, the history) is the
// browser's last answer, and a script, a picture or a preview's check of
// its picture waits a short bound at most, the silence being that call's
// failure; a 50-ms main-thread timer finds no gap of a second. The user's
// hands are taken though the browser answers them late, a drag moves what
// the view draws before the browser draws the page anew, and the picture
// after a tap shows what the tap did.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Widgets/StoredFilePreview.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/Render/Renderer.h"
#include "Platform/UI/Web/WebBrowser.h"
#include "Platform/UI/Web/WebView.h"
#include "tests/support/LoopbackPages.h"
#include "tests/support/MainThreadBeat.h"
#include "tests/support/TempDir.h"
#include "tests/support/WebLimits.h"

namespace lumora::test {
namespace {

using platform::WebView;

// The browser lives in real time: waits are on its events, bounded.
constexpr auto kBrowserWait = std::chrono::seconds(60);
// What a call may hold the main thread for, and what the timer may miss.
constexpr auto kHeldAtMost = std::chrono::milliseconds(900);
constexpr auto kLongestBeatGap = std::chrono::seconds(1);

// One picture element of one pixel, whole.
const std::string kDot(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04\x01\x00\x00\x00\x00\x2c\x00\x00"
    "\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
    43);

struct LoadEndHooks : platform::WebViewDelegate {
    int ended = 0;
    int finished = 0;
    // Runs first thing at a load's end (the browser stops there).
    std::function<void(WebView&)> atEnd;
    std::function<void(WebView&)> atFinish;
    void webViewDidFinishLoad(WebView& view) override {
        if (atEnd) atEnd(view);
        if (atFinish) atFinish(view);
        ++ended;
        ++finished;
    }
    void webViewDidFailLoadWithError(WebView& view, const platform::Error&) override {
        if (atEnd) atEnd(view);
        ++ended;
    }
};

class WebViewWaitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string deviceWidth = "<meta name=viewport content='width=device-width, initial-scale=1'>";
        server.page("/first", "<p>first</p>");
        server.page("/second", "<p>second</p>");
        server.page("/wide", deviceWidth +
                                 "<body style='margin:0'><div style='width:1280px;height:2000px'>"
                                 "wide</div></body>");
        view = std::make_shared<WebView>(platform::Rect::make(0, 0, 320, 400));
        view->setScalesPageToFit(true);
        ends = std::make_shared<LoadEndHooks>();
        view->setDelegate(ends);
    }
    void TearDown() override {
        resume();
        view.reset();
    }
    // Loads the page with the browser answering, at the product's limits:
    // the load finishes.
    void load(const std::string& path) {
        const int before = ends->ended;
        const int finished = ends->finished;
        platform::UrlRequest request;
        request.url = server.url(path);
        view->loadRequest(request);
        ASSERT_TRUE(platform::RunLoop::main().runUntil(
            [&] { return ends->ended > before && view->isSettled(); }, kBrowserWait));
        ASSERT_EQ(ends->finished, finished + 1) << path << " failed";
    }
    // The browser says nothing from now on, until resumed. For that time
    // alone the silence limit is shortened, so that a test waits out a
    // silent browser's failure, and what the view is asked waits for the
    // browser as long as the application's does; while it answers, a busy
    // browser gets the application's silence limit and the test's own
    // checks wait for it.
    void stop() {
        const auto pid = platform::WebBrowser::shared().processId();
        ASSERT_TRUE(pid);
        shortened.emplace(kShortWebLimit);
        answeredAsTheApplication.emplace(platform::WebPage::kAnswerLimit);
        ASSERT_EQ(::kill(*pid, SIGSTOP), 0);
        stopped = *pid;
    }
    void resume() {
        if (stopped) ::kill(*stopped, SIGCONT);
        stopped.reset();
        shortened.reset();
        answeredAsTheApplication.reset();
    }

    PageServer server;
    TempDir files{"lumora-web-waits"};
    std::shared_ptr<WebView> view;
    std::shared_ptr<LoadEndHooks> ends;
    ScopedAnswerLimit patient;
    std::optional<pid_t> stopped;
    std::optional<ScopedSilenceLimit> shortened;
    std::optional<ScopedAnswerLimit> answeredAsTheApplication;
};

TEST_F(WebViewWaitsTest, NothingTheViewIsAskedHoldsTheMainThreadWhileItsBrowserIsSilent) {
    std::shared_ptr<platform::Image> picture;
    // The preview of a picture, whose browser stops as the load ends.
    StoredFilePreview preview;
    auto host = std::make_shared<platform::View>(platform::Rect::make(0, 0, 320, 400));
    auto empty = std::make_shared<platform::View>();
    bool shown = false;
    struct Case {
        const char* name;
        std::function<void()> prepare;  // the browser answering
        std::function<void()> ask;      // the browser stopped, unless the case stops it
        bool stopsAtLoadEnd = false;
    };
    const std::vector<Case> cases = {
        {"the history",
         [&] {
             load("/first");
             load("/second");
         },
         [&] {
             EXPECT_TRUE(view->canGoBack());
             EXPECT_FALSE(view->canGoForward());
         }},
        {"a script", [] {},
         [&] { EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("1 + 1"), std::nullopt); }},
        {"a picture",
         [&] {
             // A busy machine's browser may take its time over a picture.
             ASSERT_TRUE(platform::RunLoop::main().runUntil(
                 [&] { return (picture = view->pageImage()) != nullptr; }, kBrowserWait));
         },
         [&] { EXPECT_EQ(view->pageImage(), picture) << "the last picture stays"; }},
        {"fitting a wide page", [&] { load("/wide"); },
         [&] {
             view->zoomToFitWidth(1280);
             EXPECT_EQ(view->pageZoom(), 0.5);
             ASSERT_TRUE(view->scrollView()->contentSize().width == 640) << "from the last measure";
         }},
        {"turning a fitted page", [] {},
         [&] {
             view->setFrame(platform::Rect::make(0, 0, 900, 400));
             view->layoutSubviews();
             EXPECT_NEAR(view->scrollView()->contentSize().width, 900, 0.5);
             EXPECT_NEAR(view->scrollView()->contentSize().height, 2000 * 900.0 / 1280, 0.5);
         }},
        {"going back", [] {},
         [&] {
             view->goBack();
             EXPECT_TRUE(view->isLoading()) << "asked of the browser without waiting";
             EXPECT_TRUE(view->canGoForward()) << "the history shows the step at once";
         }},
        {"a preview checking its picture",
         [&] {
             preview.attach(view, empty, ends);
             ends->atFinish = [&](WebView& web) { shown = preview.didFinish(web); };
             ends->atEnd = [&](WebView&) { stop(); };
         },
         [&] {
             const int before = ends->ended;
             const auto file = files.path() / "dot.gif";
             std::ofstream(file, std::ios::binary) << kDot;
             ASSERT_EQ(preview.show(*host, file, "dot.gif"), StoredFilePreview::Outcome::Loading);
             ASSERT_TRUE(
                 platform::RunLoop::main().runUntil([&] { return ends->ended > before; }, kBrowserWait));
             EXPECT_TRUE(shown) << "not shown as damaged for want of an answer";
             EXPECT_TRUE(preview.isLoaded());
             EXPECT_TRUE(empty->isHidden());
             EXPECT_FALSE(view->isHidden());
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        MainThreadBeat beat;
        platform::RunLoop::main().runFor(std::chrono::milliseconds(100));
        if (!c.stopsAtLoadEnd) stop();
        const auto asked = std::chrono::steady_clock::now();
        c.ask();
        const auto took = std::chrono::steady_clock::now() - asked;
        platform::RunLoop::main().runFor(std::chrono::milliseconds(200));
        const auto held = beat.longestGap();
        resume();
        if (!c.stopsAtLoadEnd) {
            EXPECT_LT(took, kHeldAtMost);
        }
        EXPECT_LT(held, kLongestBeatGap) << "the main thread waited for the browser";
        // The browser catches up with what it was asked before the next case.
        ASSERT_TRUE(platform::RunLoop::main().runUntil(
            [&] { return view->isSettled() && view->stringByEvaluatingJavaScriptFromString("1") == "1"; },
            kBrowserWait));
    }
}

// The user's hands are the browser's to take once sent, in order after
// whatever the view asked of the page before: a tap, typed text and the
// return key are taken, without holding the main thread, by a page busy
// with a click for longer than the answer limit and by a browser that says
// nothing for a while after the view's layout changed, and each lands.
TEST_F(WebViewWaitsTest, TheUsersHandsAreTakenWhenTheBrowserAnswersLate) {
    server.page("/hands",
                "<meta name=viewport content='width=device-width, initial-scale=1'>"
                "<body style='margin:0'><form onsubmit=\"document.title = 'sent ' + t.value; return false\">"
                "<input id=t style='display:block;box-sizing:border-box;width:300px;height:100px'></form>"
                "<button style='display:block;width:300px;height:100px' onclick=\"const from = Date.now();"
                " while (Date.now() - from < 800) {} document.title = 'clicked'\">slow</button></body>");
    // Each gesture is taken, and answered at once as far as the main
    // thread is concerned.
    const auto taken = [](const char* what, const std::function<bool()>& hand) {
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_TRUE(hand()) << what;
        EXPECT_LT(std::chrono::steady_clock::now() - asked, kHeldAtMost) << what;
    };
    struct Case {
        const char* name;
        std::function<void()> hands;
        std::string title;  // once they landed
    };
    const std::vector<Case> cases = {
        {"a click the page takes 0.8 s over",
         [&] {
             ScopedAnswerLimit asTheApplication(platform::WebPage::kAnswerLimit);
             taken("the tap", [&] { return view->tapAtPoint(platform::Point{150, 150}); });
         },
         "clicked"},
        {"typing while the browser is silent after the view's layout changed",
         [&] {
             view->setFrame(platform::Rect::make(0, 0, 320, 480));
             view->layoutSubviews();
             stop();
             taken("the tap", [&] { return view->tapAtPoint(platform::Point{150, 50}); });
             taken("the text", [&] { return view->insertText("typed"); });
             taken("the return key", [&] { return view->pressReturn(); });
         },
         "sent typed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load("/hands");
        c.hands();
        resume();
        EXPECT_TRUE(platform::RunLoop::main().runUntil(
            [&] { return view->stringByEvaluatingJavaScriptFromString("document.title") == c.title; },
            kBrowserWait));
    }
}

TEST_F(WebViewWaitsTest, ADragMovesWhatTheViewDrawsBeforeTheBrowserDrawsThePageAnew) {
    // A band of red 200 points high at the top of a blue page, shown at
    // its own scale (as wide as the view).
    server.page("/bands",
                "<meta name=viewport content='width=device-width, initial-scale=1'>"
                "<body style='margin:0'><div style='height:200px;background:#f00'></div>"
                "<div style='height:3000px;background:#00f'></div></body>");
    load("/bands");
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return view->hasCurrentPicture(); }, kBrowserWait));
    const double scale = platform::Image::mainScreenScale();
    std::shared_ptr<platform::Image> drawn;
    const auto draw = [&] { drawn = platform::renderViewImage(*view, view->bounds().size, scale); };
    // What the view shows at a height of its own: red, blue or its white
    // background.
    const auto at = [&](double y) {
        const auto px = static_cast<std::size_t>(160 * scale);
        const auto py = static_cast<std::size_t>(y * scale);
        const auto* p = drawn->rgba().data() + (py * static_cast<std::size_t>(drawn->pixelWidth()) + px) * 4;
        if (p[0] > 200 && p[1] < 60 && p[2] < 60) return std::string("red");
        if (p[0] < 60 && p[1] < 60 && p[2] > 200) return std::string("blue");
        if (p[0] > 200 && p[1] > 200 && p[2] > 200) return std::string("white");
        return std::string("other");
    };
    draw();
    EXPECT_EQ(at(150), "red");
    EXPECT_EQ(at(250), "blue");

    // The browser says nothing while the person drags 150 points down:
    // the band's foot moves up by as much at once, and below the part the
    // picture holds the view shows its background.
    stop();
    ASSERT_TRUE(view->scrollView()->userScroll(0, 150));
    draw();
    EXPECT_EQ(at(30), "red");
    EXPECT_EQ(at(100), "blue");
    EXPECT_EQ(at(390), "white");

    // Once the browser goes on, the page is drawn where the view is.
    resume();
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return view->hasCurrentPicture(); }, kBrowserWait));
    draw();
    EXPECT_EQ(at(30), "red");
    EXPECT_EQ(at(100), "blue");
    EXPECT_EQ(at(390), "blue");
}

// What a tap did is in the view's next picture: a button's press, and a
// menu that a link's click opens in the page (its script took the click
// over, as menus, accordions and dialogs are made), drawn while the view
// still waits to learn whether the script follows the link, which it does
// not.
TEST_F(WebViewWaitsTest, ThePictureAfterATapShowsWhatTheTapDid) {
    const std::string deviceWidth = "<meta name=viewport content='width=device-width, initial-scale=1'>";
    server.page("/press", deviceWidth +
                              "<body style='margin:0'><button style='display:block;width:320px;height:300px;"
                              "background:#888;border:0' onclick=\"this.style.background='#0a0'\">press"
                              "</button></body>");
    server.page("/menu", deviceWidth +
                             "<body style='margin:0'><a href='/products' style='display:block;width:320px;"
                             "height:100px;background:#888' onclick=\"event.preventDefault();"
                             " document.getElementById('menu').style.display = 'block'\">products</a>"
                             "<div id=menu style='display:none;width:320px;height:200px;background:#0a0'>"
                             "</div></body>");
    struct Row {
        const char* name;
        const char* path;
        // The tap is on a link to another page, whose follow is awaited.
        bool onLink;
    };
    for (const Row& row :
         {Row{"a button", "/press", false}, Row{"a link that opens a menu", "/menu", true}}) {
        SCOPED_TRACE(row.name);
        load(row.path);
        ASSERT_TRUE(
            platform::RunLoop::main().runUntil([&] { return view->hasCurrentPicture(); }, kBrowserWait));
        // A drawing takes the picture it has rather than wait for a new one,
        // as with a browser slow to answer: what it shows is what the view
        // asked for by itself. (The tap and the question after it wait for
        // a busy browser as long as the test's other looks.)
        const auto green = [&] {
            const ScopedAnswerLimit drawnAtOnce(std::chrono::milliseconds(1));
            const double scale = platform::Image::mainScreenScale();
            const auto drawn = platform::renderViewImage(*view, view->bounds().size, scale);
            const auto x = static_cast<std::size_t>(160 * scale);
            const auto y = static_cast<std::size_t>(200 * scale);
            const auto* p =
                drawn->rgba().data() + (y * static_cast<std::size_t>(drawn->pixelWidth()) + x) * 4;
            return p[0] < 60 && p[1] > 140 && p[2] < 60;
        };
        ASSERT_FALSE(green());
        const auto tapped = std::chrono::steady_clock::now();
        EXPECT_TRUE(view->tapAtPoint(platform::Point{160, 50}));
        if (!row.onLink) {
            ASSERT_TRUE(
                platform::RunLoop::main().runUntil([&] { return view->hasCurrentPicture(); }, kBrowserWait));
            EXPECT_TRUE(green());
            continue;
        }
        // The menu is drawn while the view still waits for the link's page
        // (WebPage::kLinkFollowLimit), not once it gave up.
        bool drawnWhileAwaited = false;
        platform::RunLoop::main().runUntil([&] { return view->isSettled() || (drawnWhileAwaited = green()); },
                                           kBrowserWait);
        EXPECT_TRUE(drawnWhileAwaited) << "the menu was drawn only once the view stopped waiting, "
                                       << std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - tapped)
                                              .count()
                                       << " ms after the tap";
        ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return view->isSettled(); }, kBrowserWait));
        EXPECT_EQ(view->currentUrl(), server.url(row.path)) << "the script followed no link";
        EXPECT_TRUE(green());
    }
}

}  // namespace
}  // namespace lumora::test
