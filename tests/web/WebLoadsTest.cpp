// Every kind of content a web view is given ends its load, once, against
// the real browser: an address, about:blank, a file, a document served from
// memory (with and without a base address), content the browser cannot
// show, and a load the browser says nothing about.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/Log.h"
#include "Platform/Net/UrlConnection.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Timer.h"
#include "Platform/UI/Web/WebBrowser.h"
#include "Platform/UI/Web/WebPageLoad.h"
#include "Platform/UI/Web/WebView.h"
#include "tests/support/HeldPageProcesses.h"
#include "tests/support/LoopbackHttp.h"
#include "tests/support/LoopbackPages.h"
#include "tests/support/LoopbackTcp.h"
#include "tests/support/MainThreadBeat.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"
#include "tests/support/WebLimits.h"

namespace lumora::test {
namespace {

using platform::WebView;

// The browser lives in real time: waits are on its events, bounded.
constexpr auto kLoadLimit = std::chrono::seconds(60);

platform::UrlRequest requestOf(const std::string& url) {
    platform::UrlRequest r;
    r.url = url;
    return r;
}

struct Ends : platform::WebViewDelegate {
    std::vector<std::string> log;
    void webViewDidStartLoad(WebView&) override { log.push_back("start"); }
    void webViewDidFinishLoad(WebView&) override { log.push_back("finish"); }
    void webViewDidFailLoadWithError(WebView&, const platform::Error& e) override {
        log.push_back("fail " + std::to_string(e.code));
    }
    int ended() const {
        int n = 0;
        for (const auto& l : log) n += l == "finish" || l.rfind("fail", 0) == 0;
        return n;
    }
};

class WebLoadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.Get("/page", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<p>page</p>", "text/html");
        });
        port = listenOnLoopback(server, thread);
        view = std::make_shared<WebView>(platform::Rect::make(0, 0, 320, 400));
        ends = std::make_shared<Ends>();
        view->setDelegate(ends);
    }
    void TearDown() override {
        view.reset();
        server.stop();
        thread.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    bool settled() {
        return platform::RunLoop::main().runUntil([&] { return ends->ended() > 0 && view->isSettled(); },
                                                  kLoadLimit);
    }
    // What the view told, after a moment more in which it must tell nothing.
    std::vector<std::string> told() {
        platform::RunLoop::main().runFor(std::chrono::milliseconds(300));
        return std::exchange(ends->log, {});
    }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    TempDir files{"lumora-web-loads"};
    std::shared_ptr<WebView> view;
    std::shared_ptr<Ends> ends;
};

TEST_F(WebLoadsTest, EveryKindOfContentEndsItsLoadOnce) {
    std::ofstream(files.path() / "note.txt") << "a note";
    const std::string file = "file://" + (files.path() / "note.txt").string();
    const std::string missing = "file://" + (files.path() / "gone.txt").string();
    struct Case {
        const char* kind;
        std::function<void()> load;
        const char* end;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"an address", [&] { view->loadRequest(requestOf(url("/page"))); }, "finish", url("/page")},
        {"about:blank", [&] { view->loadRequest(requestOf("about:blank")); }, "finish", "about:blank"},
        {"a file", [&] { view->loadRequest(requestOf(file)); }, "finish", file},
        {"a missing file", [&] { view->loadRequest(requestOf(missing)); }, "fail", missing},
        {"data from memory",
         [&] { view->loadData(platform::dataFromString("<p>memory</p>"), "text/html", "utf-8", ""); },
         "finish", "about:blank"},
        {"data at a base address",
         [&] {
             view->loadData(platform::dataFromString("<p>based</p>"), "text/html", "utf-8", url("/base"));
         },
         "finish", url("/base")},
        {"text from memory",
         [&] { view->loadData(platform::dataFromString("plain"), "text/plain", "utf-8", ""); }, "finish",
         "about:blank"},
        {"content the browser cannot show",
         [&] { view->loadData(platform::dataFromString("PK\x03\x04"), "application/octet-stream", "", ""); },
         "fail", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        c.load();
        EXPECT_TRUE(view->isLoading()) << "loading from the call on";
        EXPECT_FALSE(view->isSettled());
        ASSERT_TRUE(settled());
        const auto log = told();
        ASSERT_EQ(log.size(), 2u) << ::testing::PrintToString(log);
        EXPECT_EQ(log[0], "start");
        EXPECT_EQ(log[1].substr(0, std::string(c.end).size()), c.end);
        EXPECT_FALSE(view->isLoading());
        if (!c.shown.empty()) {
            EXPECT_EQ(view->currentUrl(), c.shown);
        }
    }
}

// The browser stopped: it answers nothing, so the load fails after the
// silence limit as any failed load does, its end waits for the browser no
// longer than that again, and the main thread goes on turning throughout;
// the view then loads again.
TEST_F(WebLoadsTest, ALoadTheBrowserSaysNothingAboutFailsAfterABoundedTime) {
    view->loadRequest(requestOf(url("/page")));
    ASSERT_TRUE(settled());
    told();
    const auto pid = platform::WebBrowser::shared().processId();
    ASSERT_TRUE(pid);
    {
        ScopedSilenceLimit shortened(kShortWebLimit);
        ASSERT_EQ(::kill(*pid, SIGSTOP), 0);
        MainThreadBeat beat;
        view->loadRequest(requestOf(url("/page?again")));
        const auto asked = std::chrono::steady_clock::now();
        const bool ended = platform::RunLoop::main().runUntil([&] { return ends->ended() > 0; }, kLoadLimit);
        const auto waited = std::chrono::steady_clock::now() - asked;
        const auto held = beat.longestGap();
        ::kill(*pid, SIGCONT);
        ASSERT_TRUE(ended);
        EXPECT_EQ(ends->log,
                  (std::vector<std::string>{
                      "start", "fail " + std::to_string(platform::UrlConnection::kErrorTimedOut)}));
        EXPECT_GE(waited, std::chrono::duration<double>(kShortWebLimit * 0.9));
        EXPECT_LT(waited, std::chrono::duration<double>(kShortWebLimit * 2 + 5));
        EXPECT_LT(held, std::chrono::seconds(1)) << "the main thread waited for the browser";
        EXPECT_FALSE(view->isLoading());
    }
    ends->log.clear();

    view->loadRequest(requestOf(url("/page")));
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] { return !ends->log.empty() && ends->log.back() == "finish"; }, kLoadLimit));
}

// A browser busy with other work answers late but goes on talking: a
// navigation whose document it asks for only after longer than the silence
// limit (the page it leaves is busy that long before it lets go) is not
// failed while another page keeps it talking, and loads. Alone, with
// nothing said for the limit, the same navigation fails, and the page asked
// for still comes once the browser goes on.
TEST_F(WebLoadsTest, ABrowserThatTalksIsWaitedForPastTheSilenceLimit) {
    constexpr int kBusyLeavingMs = 3000;
    PageServer pages;
    pages.page("/leaving", "<p>leaving</p><script>onbeforeunload = () => { const end = Date.now() + " +
                               std::to_string(kBusyLeavingMs) + "; while (Date.now() < end) {} };</script>");
    pages.page("/talking", "<script>setInterval(() => fetch('/ping'), 100);</script>");
    const ScopedSilenceLimit shortened(kShortWebLimit);
    const std::string finish = "finish";
    const std::string timedOut = "fail " + std::to_string(platform::UrlConnection::kErrorTimedOut);
    for (const bool talking : {true, false}) {
        SCOPED_TRACE(talking ? "another page talks" : "nothing else talks");
        auto talker = std::make_shared<WebView>(platform::Rect::make(0, 0, 320, 400));
        if (talking) {
            talker->loadRequest(requestOf(pages.url("/talking")));
            ASSERT_TRUE(
                platform::RunLoop::main().runUntil([&] { return pages.asked("/ping") > 2; }, kLoadLimit));
        }
        view->loadRequest(requestOf(pages.url("/leaving")));
        ASSERT_TRUE(settled());
        ASSERT_EQ(told(), (std::vector<std::string>{"start", finish}));
        const auto asked = std::chrono::steady_clock::now();
        view->loadRequest(requestOf(url("/page")));
        ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return ends->ended() > 0; }, kLoadLimit));
        const auto firstEnd = std::chrono::steady_clock::now() - asked;
        ASSERT_TRUE(platform::RunLoop::main().runUntil(
            [&] { return ends->log.back() == finish && view->isSettled(); }, kLoadLimit));
        if (talking) {
            EXPECT_EQ(told(), (std::vector<std::string>{"start", finish}));
            EXPECT_GE(firstEnd, std::chrono::milliseconds(kBusyLeavingMs)) << "the page let go at once";
        } else {
            // Failed before the browser asked for the document.
            EXPECT_EQ(told(), (std::vector<std::string>{"start", timedOut, "start", finish}));
        }
        EXPECT_EQ(view->currentUrl(), url("/page"));
    }
}

// A page that keeps asking its server, every 100 ms, so that the browser
// goes on talking of its requests; each request runs `asked` on the
// server's thread.
class TalkingPage {
public:
    explicit TalkingPage(std::function<void()> asked) {
        server_.Get("/talking", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<script>setInterval(() => fetch('/ping'), 100);</script>", "text/html");
        });
        server_.Get("/ping", [asked = std::move(asked)](const httplib::Request&, httplib::Response& res) {
            asked();
            res.set_content("", "text/plain");
        });
        port_ = listenOnLoopback(server_, thread_);
    }
    ~TalkingPage() {
        server_.stop();
        thread_.join();
    }
    TalkingPage(const TalkingPage&) = delete;
    TalkingPage& operator=(const TalkingPage&) = delete;
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/talking"; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

// A new page whose process is slow to come up, as on a machine busy with
// other work, is set up however long that takes while the browser goes on
// talking (here of another page's requests): the page loads once its
// process runs, past the time a browser that says nothing is given.
TEST_F(WebLoadsTest, ANewPageIsSetUpForAsLongAsTheBrowserTalks) {
    // Past the set-up's limit for a browser that says nothing.
    constexpr auto kSlowStart = std::chrono::seconds(25);
    std::shared_ptr<HeldPageProcesses> held;
    std::mutex heldMutex;
    // The other page's requests go on throughout; one once the time has
    // come lets the new page's process start.
    TalkingPage talking([&] {
        std::lock_guard lk(heldMutex);
        if (held && std::chrono::steady_clock::now() - held->since() >= kSlowStart) held->resume();
    });
    view->loadRequest(requestOf(talking.url()));
    ASSERT_TRUE(settled()) << "the talking page did not load";
    told();
    const auto browser = platform::WebBrowser::shared().processId();
    ASSERT_TRUE(browser);
    const auto stopped = std::make_shared<HeldPageProcesses>(*browser);
    ASSERT_TRUE(stopped->holdsAny()) << "no process starts the browser's pages";
    {
        std::lock_guard lk(heldMutex);
        held = stopped;
    }
    // The process the browser keeps started for the next page goes to one
    // (or the next is started once the time has come): the next needs one
    // started anew.
    auto spare = std::make_shared<WebView>(platform::Rect::make(0, 0, 320, 400));
    spare->loadRequest(requestOf(url("/page")));
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return spare->isSettled(); }, kLoadLimit));
    auto fresh = std::make_shared<WebView>(platform::Rect::make(0, 0, 320, 400));
    auto freshEnds = std::make_shared<Ends>();
    fresh->setDelegate(freshEnds);
    fresh->loadRequest(requestOf(url("/page")));
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] { return freshEnds->ended() > 0 && fresh->isSettled(); }, kLoadLimit));
    const auto waited = std::chrono::steady_clock::now() - stopped->since();
    EXPECT_EQ(freshEnds->log, (std::vector<std::string>{"start", "finish"}));
    EXPECT_GE(waited, kSlowStart) << "the new page's process was not held back";
    EXPECT_EQ(fresh->currentUrl(), url("/page"));
}

// A load over the network fails as timed out once nothing was heard of its
// document for its request's time-out, and not before; the browser stops it
// too. What else of the page still comes does not keep it going.
TEST_F(WebLoadsTest, ANetworkLoadThatHearsNothingForItsRequestsTimeOutFails) {
    // Far longer than the time-out, in pieces closer together.
    const std::string trickling = "/trickle?pieces=40&gap=250";
    const struct {
        const char* kind;
        const char* path;
        std::string opening;  // of a stalled document
    } cases[] = {
        {"a server that never answers", "/slow", ""},
        {"a document stalled after its head", "/stall", ""},
        {"a document stalled while a frame of it keeps coming", "/stall",
         "<iframe src=\"" + trickling + "\"></iframe><p>opening</p>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        PageServer pages;
        if (!c.opening.empty()) pages.page(c.path, c.opening);
        platform::UrlRequest request = requestOf(pages.url(c.path));
        request.timeoutInterval = kShortWebLimit;
        const auto asked = std::chrono::steady_clock::now();
        view->loadRequest(request);
        ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return pages.asked(c.path) == 1; }, kLoadLimit));
        ASSERT_TRUE(settled());
        const auto waited = std::chrono::steady_clock::now() - asked;
        EXPECT_GE(waited, std::chrono::duration<double>(kShortWebLimit));
        EXPECT_LT(waited, std::chrono::seconds(10)) << "failed only once the frame had come";
        EXPECT_EQ(told(), (std::vector<std::string>{
                              "start", "fail " + std::to_string(platform::UrlConnection::kErrorTimedOut)}));
        EXPECT_FALSE(view->isLoading());
    }
}

// The browser, while it lives, is one that loads a failed page again by
// itself (as chromium does unless told not to) and logs to `lines`.
class RetryingBrowser {
public:
    RetryingBrowser(const std::filesystem::path& folder, std::function<void(const std::string&)> lines)
        : token_(platform::Log::addObserver(std::move(lines))) {
        const auto wrapper = folder / "retrying-chromium";
        std::ofstream(wrapper) << "#!/bin/sh\nexec " << platform::BrowserProcess::executable()
                               << " --enable-auto-reload \"$@\"\n";
        std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
        platform::WebBrowser::shared().shutDown();
        environment_.set("LUMORA_CHROMIUM", wrapper.string());
    }
    ~RetryingBrowser() {
        platform::Log::removeObserver(token_);
        platform::WebBrowser::shared().shutDown();
    }
    RetryingBrowser(const RetryingBrowser&) = delete;
    RetryingBrowser& operator=(const RetryingBrowser&) = delete;

private:
    int token_;
    ScopedEnvironment environment_;
};

// A main document that neither the view nor its page asked for is refused
// before anything is asked or told of it: here the browser's own retry of
// a failed page.
TEST_F(WebLoadsTest, ADocumentNobodyAskedForIsRefused) {
    std::atomic<int> refused{0};
    RetryingBrowser browser(files.path(), [&](const std::string& line) {
        if (line.find("a document nobody asked for was refused") != std::string::npos) ++refused;
    });
    int closedPort = 0;
    ::close(listenTcpOnLoopback(closedPort));
    view->loadRequest(requestOf("http://127.0.0.1:" + std::to_string(closedPort) + "/"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(told(),
              (std::vector<std::string>{
                  "start", "fail " + std::to_string(platform::UrlConnection::kErrorCannotConnectToHost)}));
    // The retry comes a second after the failure.
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return refused > 0 || !ends->log.empty(); },
                                                   std::chrono::seconds(10)));
    EXPECT_EQ(told(), std::vector<std::string>{}) << "nothing asked, started or failed again";
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(refused, 1);
}

}  // namespace
}  // namespace lumora::test
