// How a page's load ends on the web source screen, in a real headless
// chromium against pages on loopback: which endings are told as failures,
// and that a page is finished when what its load waits for has ended or
// gone quiet, while what it keeps open goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Pdf/PdfDocument.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/Web/WebBrowser.h"
#include "Platform/UI/Web/WebView.h"
#include "tests/support/BusyCores.h"
#include "tests/support/HeldPageProcesses.h"
#include "tests/support/LoopbackPages.h"
#include "tests/support/LoopbackTcp.h"
#include "tests/support/LoopbackWebSocket.h"
#include "tests/support/StoreFaults.h"
#include "tests/support/WebLimits.h"
#include "tests/websource/WebSourceFixture.h"

namespace lumora::test {
namespace {

using platform::InputResult;
using platform::ScreenInput;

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
// A request's time-out far longer than a page's own requests take: a page
// finished that long after its last one ended waited it out.
constexpr double kLongPageLimit = 20;
// A live sound as a slow network brings it: a second of it at once, then
// 200 bytes a second, far less than it plays, for as long as it is read.
constexpr const char* kStarvedSound = "/live?gap=1000&lead=16000&piece=200";
// How soon after a stream's first bytes a page whose every other request has
// ended is finished: a moment to ask for more, and the end's last exchange
// with a busy browser.
constexpr auto kStreamToFinish = std::chrono::seconds(3);
// A picture that comes whole well after a page's stream has started.
constexpr int kLatePictureMs = 3000;
// The colour of a frame's late picture, and less of it than a sheet shows
// of the picture, 200 by 150 pixels on a page laid out at the screen's
// width.
constexpr const char* kLateColour = "c01020";
constexpr int kLatePictureInk = 2000;

// The busy limit while a page's set-up or navigation is held for good: a
// busy machine's browser sets a page up or takes a navigation within it.
constexpr double kHeldBusyLimit = 4;
// A stream of another page's, for far longer than that: its document
// comes a piece every quarter second for a minute.
constexpr const char* kLongStream = "/trickle?pieces=240&gap=250";
// How long a page's beforeunload keeps it busy when it is left, far past
// the busy limit: the browser asks for the next document only then.
constexpr int kLeavingMs = 20000;
// How soon after the busy limit the failure's banner shows: the set-up or
// the navigation ends at the limit, and the banner on the next turns.
constexpr auto kBannerAfterTheLimit = std::chrono::seconds(6);

// How many pixels of sheet `k`, drawn at its size, are of the late picture's colour.
int latePictureInk(const platform::PdfDocument& pdf, int k) {
    auto picture = pdf.renderPage(k, 1);
    if (!picture) return 0;
    const auto& px = picture->rgba();
    int ink = 0;
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
        const auto near = [](std::uint8_t value, int wanted) { return std::abs(int(value) - wanted) < 24; };
        ink += near(px[i], 0xc0) && near(px[i + 1], 0x10) && near(px[i + 2], 0x20);
    }
    return ink;
}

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
    // A second site, on another loopback address: the browser shows its
    // frames in a page process of their own.
    std::optional<PageServer> otherSite;
    // Another page that keeps the browser talking, the page processes held,
    // the busy limit shortened, and when the held page was asked for.
    std::shared_ptr<platform::WebView> talker;
    std::shared_ptr<platform::WebView> spare;
    std::optional<HeldPageProcesses> held;
    std::optional<ScopedBusyLimit> busyLimit;
    // The application's own answer limit: a page busy as it is left holds
    // each look at it no longer than on a person's screen.
    std::optional<ScopedAnswerLimit> quickLooks;
    std::chrono::steady_clock::time_point heldAsked;
    // Another page of the site streams: the browser talks of it throughout.
    const auto anotherPageStreams = [&](PageServer& pages) {
        talker = std::make_shared<platform::WebView>(platform::Rect::make(0, 0, 320, 400));
        platform::UrlRequest request;
        request.url = pages.url(kLongStream);
        talker->loadRequest(request);
        ASSERT_TRUE(waitFor([&] { return pages.delivered("/trickle") > 2; }));
    };
    // The failure is told once the busy limit is out and the end has had
    // the last answers it waits for, within the silence limit (shortened),
    // and the log says why.
    const auto failedAtTheBusyLimit = [&] {
        const auto waited = std::chrono::steady_clock::now() - heldAsked;
        EXPECT_GE(waited, std::chrono::duration<double>(kHeldBusyLimit * 0.9));
        EXPECT_LT(waited,
                  std::chrono::duration<double>(kHeldBusyLimit + kShortWebLimit) + kBannerAfterTheLimit)
            << "held past the busy limit";
        ASSERT_TRUE(logged);
        EXPECT_FALSE(logged->with("though it talked").empty()) << "the log says why";
        logged.reset();
        held.reset();
        spare.reset();
        talker.reset();
    };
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
    // A medium holds the load until its first data only: once every other
    // request it waits for has ended, the page is finished, however long its
    // time-out, and the stream goes on.
    const auto played = [&](PageServer& pages, const std::string& element, const std::string& beside) {
        pages.page("/played", "<p>words</p><" + element + " autoplay muted preload=\"auto\" src=\"" +
                                  kStarvedSound + "\"></" + element + ">" + beside);
        loadQuietly(pages.url("/played"), kLongPageLimit);
        ASSERT_TRUE(waitFor([&] { return loaded() && screen->printButton()->isEnabled(); }));
    };
    for (const auto& [element, kind] : {std::pair{"audio", "sound"}, std::pair{"video", "video"}}) {
        endings.push_back(
            {std::string("a page whose only request still coming is a slow stream, its ") + kind,
             [&, element = std::string(element)](PageServer& pages) {
                 played(pages, element, "");
                 const auto finished = std::chrono::steady_clock::now();
                 ASSERT_GT(pages.delivered("/live"), 0) << "the stream was heard of";
                 EXPECT_LT(finished - pages.firstDelivered("/live"), kStreamToFinish)
                     << "finished long after the stream's first bytes";
                 goesOnTalking(pages, "/live");
             },
             false});
    }
    // The last request it waits for, a picture, ends the load when it ends.
    endings.push_back({"a page beside a slow stream whose picture comes last",
                       [&](PageServer& pages) {
                           played(pages, "audio",
                                  "<img src=\"/late?after=" + std::to_string(kLatePictureMs) + "\">");
                           const auto finished = std::chrono::steady_clock::now();
                           ASSERT_EQ(pages.delivered("/late"), 1) << "finished before the picture came";
                           EXPECT_LT(finished - pages.lastDelivered("/late"), kFrameEndToFinish)
                               << "finished long after the picture came";
                           EXPECT_EQ(screen->webView()->stringByEvaluatingJavaScriptFromString(
                                         "String(document.images[0].naturalWidth)"),
                                     "1")
                               << "the picture shows";
                           goesOnTalking(pages, "/live");
                       },
                       false});
    // A frame from another site runs in a page process of its own: its
    // picture, which comes last, is waited for as the page's own are, and
    // is in the print; beside a stream, which holds the browser's own load
    // for good, the page finishes with the picture all the same.
    for (const bool streaming : {false, true}) {
        endings.push_back(
            {std::string("a page with a frame from another site whose picture comes last") +
                 (streaming ? ", beside a slow stream" : ""),
             [&, streaming](PageServer& pages) {
                 otherSite.emplace("127.0.0.2");
                 otherSite->page("/framed",
                                 "<p>framed</p><img src=\"/late?after=" + std::to_string(kLatePictureMs) +
                                     "&color=" + kLateColour + "\" width=\"200\" height=\"150\">");
                 pages.page(
                     "/framing",
                     "<meta name=\"viewport\" content=\"width=device-width\"><p>words</p><iframe src=\"" +
                         otherSite->url("/framed") + "\" width=\"240\" height=\"190\"></iframe>" +
                         (streaming ? std::string("<audio autoplay muted preload=\"auto\" src=\"") +
                                          kStarvedSound + "\"></audio>"
                                    : std::string()));
                 loadQuietly(pages.url("/framing"), kLongPageLimit);
                 ASSERT_TRUE(waitFor([&] { return loaded() && screen->printButton()->isEnabled(); }));
                 const auto finished = std::chrono::steady_clock::now();
                 ASSERT_EQ(otherSite->delivered("/late"), 1) << "Next came on before the frame's picture";
                 EXPECT_LT(finished - otherSite->lastDelivered("/late"), kFrameEndToFinish)
                     << "finished long after the frame's picture came";
                 if (streaming) goesOnTalking(pages, "/live");
             },
             false,
             [&] {
                 handOffs.clear();
                 screen->edit();
                 ASSERT_TRUE(waitFor([&] { return !handOffs.empty(); }));
                 ASSERT_EQ(handOffs[0].items.size(), 1u);
                 auto pdf = platform::PdfDocument::open(handOffs[0].items[0]->url());
                 ASSERT_TRUE(pdf);
                 ASSERT_GT(pdf->pageCount(), 0);
                 EXPECT_GT(latePictureInk(*pdf, 0), kLatePictureInk) << "the print shows the frame's picture";
             }});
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
    // A browser that talks is waited for, but for the busy limit at most: one
    // that streams another page and never brings this page's process up, or
    // never asks for a navigation's document, holds the screens no longer.
    endings.push_back({"a new page whose process never comes up, while another page streams",
                       [&](PageServer& pages) {
                           anotherPageStreams(pages);
                           busyLimit.emplace(kHeldBusyLimit);
                           shortSilence.emplace(kShortWebLimit);
                           logged.emplace();
                           const auto browser = platform::WebBrowser::shared().processId();
                           ASSERT_TRUE(browser);
                           held.emplace(*browser);
                           ASSERT_TRUE(held->holdsAny()) << "no process starts the browser's pages";
                           // The page process the browser keeps started goes
                           // to a page: the next needs one started anew.
                           spare = std::make_shared<platform::WebView>(platform::Rect::make(0, 0, 320, 400));
                           platform::UrlRequest request;
                           request.url = pages.url("/page?spare");
                           spare->loadRequest(request);
                           ASSERT_TRUE(waitFor([&] { return spare->isSettled(); }));
                           heldAsked = std::chrono::steady_clock::now();
                           enter(pages.url("/page?held"));
                           ASSERT_TRUE(waitFor([&] { return bannerShows("notification7"); }));
                       },
                       true, failedAtTheBusyLimit});
    endings.push_back(
        {"a navigation whose document the browser never asks for, while another page streams",
         [&](PageServer& pages) {
             pages.page("/leaving",
                        "<p>leaving</p><script>onbeforeunload = () => { const end = Date.now() + " +
                            std::to_string(kLeavingMs) + "; while (Date.now() < end) {} };</script>");
             enter(pages.url("/leaving"));
             ASSERT_TRUE(waitFor([&] { return loaded() && screen->printButton()->isEnabled(); }));
             anotherPageStreams(pages);
             busyLimit.emplace(kHeldBusyLimit);
             shortSilence.emplace(kShortWebLimit);
             quickLooks.emplace(platform::WebPage::kAnswerLimit);
             logged.emplace();
             heldAsked = std::chrono::steady_clock::now();
             enter(pages.url("/page?never"));
             ASSERT_TRUE(waitFor([&] { return bannerShows("notification7"); }));
         },
         true, failedAtTheBusyLimit});
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        stack->nav->popViewControllerAnimated(false);
        open();
        PageServer pages;
        LoggedLines lines;
        ending.bring(pages);
        EXPECT_TRUE(waitFor([&] { return loaded() && screen->printButton()->isEnabled(); }));
        EXPECT_EQ(bannerShows("notification7"), ending.told);
        // A failure told says in the log why.
        EXPECT_EQ(lines.with("a page's load failed").empty(), !ending.told);
        if (ending.afterwards) ending.afterwards();
        if (stoppedBrowser) ::kill(*std::exchange(stoppedBrowser, std::nullopt), SIGCONT);
        shortSilence.reset();
        busy.reset();
        busyLimit.reset();
        quickLooks.reset();
        // Whatever the browser still had to say of the page is said before
        // its server goes.
        EXPECT_TRUE(waitFor([&] { return screen->webView()->isSettled(); }));
        socket.reset();
        otherSite.reset();
    }
}

}  // namespace
}  // namespace lumora::test
