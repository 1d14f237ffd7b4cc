/*
 * Runs a web view against a real browser process and pages served on the loopback, and checks what
 * the view tells its delegate. The fixture gives a test a fresh view, a server and a recorder that
 * writes delegate calls down as short texts. The usual path is to start a load, turn the main loop
 * until the recorder's last entry is an end, then take the log, which empties it for the next
 * load. The browser and the cookie store are shared by the whole process, so tests that change
 * them or kill the browser must leave them usable. The last tests look at interface files and at
 * the browser's start flags without the fixture.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Net/Url.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/InterfaceLoader.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/ViewClassRegistry.h"
#include "Platform/UI/Web/BrowserProcess.h"
#include "Platform/UI/Web/WebBrowser.h"
#include "Platform/UI/Web/WebView.h"
#include "tests/support/LoopbackPages.h"
#include "tests/support/LoopbackTcp.h"
#include "tests/support/ManualClockFixture.h"
#include "tests/support/RealTimeTicker.h"
#include "tests/support/TempDir.h"
#include "tests/support/WebLimits.h"
#include "tests/support/WebPicture.h"

namespace lumora::test {
namespace {

using platform::WebView;
using platform::WebViewNavigationType;

// The browser lives in real time: waits are on its events, with a
// generous bound.
constexpr auto kLimit = std::chrono::seconds(60);

// Gives the word that closes a "should" entry of the log, so the expected lists below can be read
// and compared as plain text.
const char* typeName(WebViewNavigationType t) {
    switch (t) {
        case WebViewNavigationType::LinkClicked:
            return "link";
        case WebViewNavigationType::FormSubmitted:
            return "form";
        case WebViewNavigationType::BackForward:
            return "backforward";
        case WebViewNavigationType::Reload:
            return "reload";
        case WebViewNavigationType::FormResubmitted:
            return "resubmit";
        case WebViewNavigationType::Other:
            return "other";
    }
    // The switch has no default, so a compiler that checks enum switches can point out a new
    // enumerator; a value outside the enum ends here.
    return "?";
}

// Logs what the view reports; refuses addresses that contain `refuse`.
class Recorder : public platform::WebViewDelegate {
public:
    // Entries in the order of the calls: "should <address> <type>", "start", "finish" or "fail
    // <code>". Tests compare whole lists, so a missing, doubled or misplaced call shows.
    std::vector<std::string> log;
    // A control byte that no address in these tests holds, so nothing is refused until a test sets
    // a text of its own. An empty text would be found in any address and refuse them all.
    std::string refuse = "\x01";
    // Stays from the last failure on: a later load that finishes does not clear it, and neither
    // does take().
    std::optional<platform::Error> lastError;
    // Starts true and is only ever narrowed, so a single question asked off the main thread keeps
    // it false to the end of the test.
    bool wasMainThread = true;
    // Each request's main document, by the request's address.
    std::map<std::string, std::string> mainDocuments;

    // Answers whether the load may go on and writes the question down first, so a refused request
    // still leaves its "should" entry. The refused text may stand anywhere in the address, not
    // only at its start.
    bool webViewShouldStartLoadWithRequestNavigationType(WebView&, const platform::UrlRequest& r,
                                                         WebViewNavigationType t) override {
        wasMainThread = wasMainThread && platform::Runtime::isMainThread();
        // A second request for the same address replaces the first one's main document.
        mainDocuments[r.url] = r.mainDocumentUrl;
        log.push_back("should " + r.url + " " + typeName(t));
        return r.url.find(refuse) == std::string::npos;
    }
    void webViewDidStartLoad(WebView&) override { log.push_back("start"); }
    void webViewDidFinishLoad(WebView&) override { log.push_back("finish"); }
    // The log holds only the code; the whole error is kept aside for tests that look at its
    // domain.
    void webViewDidFailLoadWithError(WebView&, const platform::Error& e) override {
        lastError = e;
        log.push_back("fail " + std::to_string(e.code));
    }
    // Looks at the last entry alone. A redirect's "should" that follows "start" is therefore not
    // taken for an end, but an older "finish" still in the log is, so the log must be taken before
    // the next wait.
    bool ended() const {
        return !log.empty() && (log.back() == "finish" || log.back().rfind("fail", 0) == 0);
    }
};

// A link that fills the page, so a tap anywhere follows it.
std::string linkPage(const std::string& href) {
    // The address goes unescaped into an attribute in single quotes, so it must not hold one. With
    // no margin and the full width and height of the window, the link covers whatever point a test
    // taps.
    return "<html><body style='margin:0'><a id=l href='" + href +
           "' style='display:block;width:100vw;height:100vh;background:#0a0'>go</a></body></html>";
}

// Sets nothing but the address; the rest of the request keeps its defaults.
platform::UrlRequest requestFor(const std::string& url) {
    platform::UrlRequest r;
    r.url = url;
    return r;
}

// Holds what a browser test needs: the page server, a view of 320 by 400 points and the recorder
// that listens to it. Tests reckon with these measures, as in 2000 - 400 for the furthest scroll
// of a tall page.
class WebViewTest : public ::testing::Test {
protected:
    // Each look at a page is a single check: a busy browser is waited for.
    ScopedAnswerLimit patient;
    // View and recorder are made anew for each test, so neither log nor history carries over; the
    // browser behind them may still be the one an earlier test started.
    void SetUp() override {
        view = std::make_shared<WebView>(platform::Rect::make(0, 0, 320, 400));
        recorder = std::make_shared<Recorder>();
        view->setDelegate(recorder);
    }
    // The view goes first, while the server and the recorder are still there. The cookies are then
    // deleted because their store is shared by the process, and one left behind would be sent in a
    // later test.
    void TearDown() override {
        view.reset();
        platform::CookieStore::shared().deleteAllCookies();
    }
    // Turns the main loop until the view reports the end of a load.
    bool waitForEnd() {
        // Gives false when the limit passes first, so callers assert it. If the log already ends
        // with "finish" or "fail" the condition holds from the start, and the wait says nothing
        // about a newer load.
        return platform::RunLoop::main().runUntil([&] { return recorder->ended(); }, kLimit);
    }
    // Hands over the log and leaves it empty, which makes ended() false again until the next load
    // reports its own end.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(recorder->log);
        return out;
    }

    PageServer server;
    std::shared_ptr<WebView> view;
    std::shared_ptr<Recorder> recorder;
};

TEST_F(WebViewTest, ReportsEachLoadInThePlatformsOrderOnTheMainThread) {
    server.page("/first", linkPage("/second"));
    server.page("/second", "<html><body style='height:1500px'>second</body></html>");
    view->loadRequest(requestFor(server.url("/first")));
    // The delegate is first asked from the main loop, which has not turned since loadRequest, so
    // an entry here would mean a call made from within loadRequest.
    EXPECT_TRUE(recorder->log.empty()) << "nothing is reported inside the call";
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(take(),
              (std::vector<std::string>{"should " + server.url("/first") + " other", "start", "finish"}));
    EXPECT_EQ(view->currentUrl(), server.url("/first"));

    // The user follows the link.
    ASSERT_TRUE(view->tapAtPoint(platform::Point{160, 200}));
    // The log was taken before the tap, so this waits for the end of the link's load and not for
    // that of the first page.
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(take(),
              (std::vector<std::string>{"should " + server.url("/second") + " link", "start", "finish"}));
    // The body is 1500 high, and a browser's default style adds a margin of 8 above and 8 below,
    // which makes 1516.
    EXPECT_EQ(view->scrollView()->contentSize().height, 1500 + 16) << "the page's height with its margins";
    EXPECT_EQ(view->scrollView()->contentSize().width, 320);

    ASSERT_TRUE(view->canGoBack());
    // Going back is a load like the others: it asks the delegate, starts and finishes, and only
    // the type tells it apart.
    view->goBack();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(take(), (std::vector<std::string>{"should " + server.url("/first") + " backforward", "start",
                                                "finish"}));
    EXPECT_FALSE(view->canGoBack()) << "the blank page a view starts with is not history";

    // The reload names the address the view went back to, not the one loaded last by a request or
    // a link.
    view->reload();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(take(),
              (std::vector<std::string>{"should " + server.url("/first") + " reload", "start", "finish"}));
    EXPECT_TRUE(recorder->wasMainThread);
}

TEST_F(WebViewTest, ARefusedNavigationIsNeverRequestedAndTheShownPageStays) {
    server.page("/first", linkPage("/refused"));
    // Set before the first load, whose address does not hold this text, so that page is shown and
    // only its link is refused.
    recorder->refuse = "/refused";
    view->loadRequest(requestFor(server.url("/first")));
    ASSERT_TRUE(waitForEnd());
    take();

    ASSERT_TRUE(view->tapAtPoint(platform::Point{10, 10}));
    // A refused navigation reports neither a start nor an end, so waitForEnd() would run into its
    // limit; the question itself is waited for instead.
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !recorder->log.empty(); }, kLimit));
    // A later load proves the refused one left nothing behind.
    view->stringByEvaluatingJavaScriptFromString("1");
    EXPECT_EQ(take(), (std::vector<std::string>{"should " + server.url("/refused") + " link"}));
    EXPECT_EQ(view->currentUrl(), server.url("/first"));
    // The view's own idea of its address and the browser's are compared separately, as they could
    // differ after a navigation that was stopped halfway.
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("location.href"), server.url("/first"));
    // Looks at what reached the server: the question must come before the request is sent, not
    // merely before the page is shown.
    for (const auto& p : server.paths()) EXPECT_NE(p, "/refused");

    // Refusing the first request of a load reports nothing else either.
    recorder->refuse = "/first";
    view->loadRequest(requestFor(server.url("/first")));
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !recorder->log.empty(); }, kLimit));
    // Gives the main loop one more turn for reports that are already due, so that a stray "start"
    // or "fail" after the refusal would be in the log when it is compared.
    platform::RunLoop::main().runFor(platform::Duration::zero());
    EXPECT_EQ(take(), (std::vector<std::string>{"should " + server.url("/first") + " other"}));
}

// A page's redirect is asked about before it is followed, once; one to
// the application's own scheme, which the browser cannot load, is asked
// about too and, refused, never followed.
TEST_F(WebViewTest, ARedirectIsAskedAboutOnceBeforeItIsFollowed) {
    server.page("/second", "<p>second</p>");
    // The redirect's question comes between "start" and "finish": one load with two questions, not
    // two loads.
    view->loadRequest(requestFor(server.url("/redirect?to=/second")));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(take(),
              (std::vector<std::string>{"should " + server.url("/redirect?to=/second") + " other", "start",
                                        "should " + server.url("/second") + " other", "finish"}));
    EXPECT_EQ(view->currentUrl(), server.url("/second")) << "the view names where the redirect took it";

    // Refused by the whole address: the first request's query holds the
    // link too, encoded, and must not match.
    const std::string appLink = "boxsdk-lumoratest://boxsdkoauth2redirect?state=s&code=c";
    recorder->refuse = "boxsdk-lumoratest://";
    // The link has to be encoded because it holds a "&": left bare, the server would read "code=c"
    // as a parameter of its own and redirect to a shortened address.
    view->loadRequest(requestFor(server.url("/redirect?to=") + httplib::detail::encode_query_param(appLink)));
    ASSERT_TRUE(waitForEnd());
    const auto log = take();
    // The four entries are the question for the first address, the start, the question for the
    // redirect's target and the failure. The size is asserted because the lines below index into
    // the log.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2], "should " + appLink + " other");
    // A refusal after the load has started must end it, unlike the refusal of a first request,
    // which reports nothing more. The code is the one a cancelled load gets.
    EXPECT_EQ(log[3], "fail -999");
    // A refused redirect to a page is not followed either.
    recorder->refuse = server.url("/second");
    view->loadRequest(requestFor(server.url("/redirect?to=/second")));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(take().back(), "fail -999");
    const auto paths = server.paths();
    // The target was fetched once, by the first load of this test. A second count would mean that
    // the refused redirect was followed before or in spite of the answer.
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/second"), 1);
}

// The view names the address of the page it shows: where a redirect of a
// link took it, where the page's script stepped within its document
// (pushState) or a link to a part of it, and back again.
TEST_F(WebViewTest, TheViewNamesThePagesAddressAfterARedirectOrAStepWithinItsDocument) {
    server.page("/art3", "<p>Article 3</p>");
    server.page("/to-redirect", linkPage("/redirect?to=/art3"));
    server.page("/to-part", linkPage("#part"));
    server.page("/pushing",
                "<html><body style='margin:0'><a href='#' onclick=\"history.pushState({}, '', "
                "'/pushed'); return false\" style='display:block;width:100vw;height:100vh'>push</a>"
                "</body></html>");
    // One way an address changes after a tap. The two rows that do not load also go back, to see
    // that the address follows in both directions.
    struct Row {
        const char* name;
        const char* start;
        const char* shown;  // the address after the tap
        bool loads;         // the tap starts a load
    };
    const Row rows[] = {
        {"a link to an address that redirects", "/to-redirect", "/art3", true},
        {"a tap whose script calls pushState", "/pushing", "/pushed", false},
        {"a link to a part of the page", "/to-part", "/to-part#part", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The first take() clears what the row before left, such as reports of its step back;
        // without it an old end could satisfy the wait for this row's page.
        take();
        view->loadRequest(requestFor(server.url(row.start)));
        ASSERT_TRUE(waitForEnd());
        take();
        ASSERT_EQ(view->currentUrl(), server.url(row.start));
        ASSERT_TRUE(view->tapAtPoint(platform::Point{160, 200}));
        // A step within the document reports no start and no end, so waiting for an end there
        // would only run into the limit.
        if (row.loads) {
            ASSERT_TRUE(waitForEnd());
        }
        const auto shown = server.url(row.shown);
        // Both are awaited together: the right address alone could be seen while the view is still
        // busy with the navigation, and the look at the page below should meet a quiet one.
        EXPECT_TRUE(platform::RunLoop::main().runUntil(
            [&] { return view->currentUrl() == shown && view->isSettled(); }, kLimit))
            << view->currentUrl();
        EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("location.href"), shown);
        if (row.loads) continue;
        // A step back within the document names the address it left.
        view->stringByEvaluatingJavaScriptFromString("history.back()");
        // Only the address is awaited, since this step too stays within the document and gives no
        // load to wait for.
        EXPECT_TRUE(platform::RunLoop::main().runUntil(
            [&] { return view->currentUrl() == server.url(row.start); }, kLimit))
            << view->currentUrl();
    }
}

TEST_F(WebViewTest, AFramesRequestNamesThePageAsItsMainDocument) {
    server.page("/framed", "<html><body><iframe src='/inner'></iframe></body></html>");
    view->loadRequest(requestFor(server.url("/framed")));
    ASSERT_TRUE(waitForEnd());
    // The page's end does not by itself prove that the frame's question was asked, so that is
    // waited for too. It looks with count() because operator[] would add an empty entry for an
    // address not asked about.
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] { return recorder->mainDocuments.count(server.url("/inner")) == 1; }, kLimit));
    // A page's own request names itself as its main document, and the frame's names the page
    // around it rather than "/inner".
    EXPECT_EQ(recorder->mainDocuments[server.url("/framed")], server.url("/framed"));
    EXPECT_EQ(recorder->mainDocuments[server.url("/inner")], server.url("/framed"));
}

TEST_F(WebViewTest, ALoadThatCannotConnectFailsAfterItStarted) {
    // A port nobody listens on: bound without listening, then closed.
    int port;
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, which lets the system choose a free one;
        // getsockname then tells which it was.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        // The port is kept in network byte order in the address and has to be turned round before
        // it goes into a URL.
        port = ntohs(a.sin_port);
        ::close(fd);
    }
    // The socket is closed by now, so the connection is refused at once and the test does not
    // depend on a timeout.
    view->loadRequest(requestFor("http://127.0.0.1:" + std::to_string(port) + "/"));
    ASSERT_TRUE(waitForEnd());
    // The start is reported although no byte ever came: the load counts as begun once the delegate
    // allowed it, and the failure ends it.
    EXPECT_EQ(take(), (std::vector<std::string>{"should http://127.0.0.1:" + std::to_string(port) + "/ other",
                                                "start", "fail -1004"}));
    EXPECT_EQ(recorder->lastError->domain, "URLErrorDomain");
}

TEST_F(WebViewTest, StoppingALoadFailsItAsCancelledAndANewerLoadCancelsTheOlder) {
    server.page("/fast", "<p>fast</p>");
    view->loadRequest(requestFor(server.url("/slow")));
    // Two entries are the question and the start. The page has not ended at this point, so the
    // stop below meets a load under way.
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return recorder->log.size() == 2; }, kLimit));
    view->stopLoading();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(take(),
              (std::vector<std::string>{"should " + server.url("/slow") + " other", "start", "fail -999"}));

    view->loadRequest(requestFor(server.url("/slow")));
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return recorder->log.size() == 2; }, kLimit));
    view->loadRequest(requestFor(server.url("/fast")));
    // Waits for a count, because waitForEnd() would already be content with the older load's "fail
    // -999" as the last entry. The six are question and start of the slow page, question for the
    // fast one, the slow one's failure, then start and finish of the fast one.
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return recorder->log.size() == 6; }, kLimit));
    EXPECT_EQ(take(), (std::vector<std::string>{"should " + server.url("/slow") + " other", "start",
                                                "should " + server.url("/fast") + " other", "fail -999",
                                                "start", "finish"}));
    // The finish of the newer load leaves the error in place, so this is still the older load's
    // cancellation.
    EXPECT_EQ(recorder->lastError->code, -999);
    server.release();
}

TEST_F(WebViewTest, CookiesComeFromAndGoToTheApplicationsStore) {
    auto& store = platform::CookieStore::shared();
    // Only the host and path of this address matter to the store; the page itself is loaded
    // further down.
    const auto url = platform::Url::parse(server.url("/echo"));
    platform::HeaderFields set;
    // The application's cookie enters by the way a server's answer would bring it, with a path of
    // "/" so that it goes with requests for the other pages too.
    set.set("Set-Cookie", "fromApp=app-value; Path=/");
    store.setCookiesFromResponseHeaders(set, *url);

    server.page("/echo", "<script>document.cookie = 'fromScript=script-value; path=/';</script>");
    view->loadRequest(requestFor(server.url("/echo")));
    ASSERT_TRUE(waitForEnd());
    // The page's script sets its cookie only after the page has arrived, so this request can carry
    // nothing but the application's.
    EXPECT_EQ(server.cookieSentTo("/echo"), "fromApp=app-value");
    take();

    view->loadRequest(requestFor(server.url("/setcookie")));
    ASSERT_TRUE(waitForEnd());
    std::map<std::string, std::string> stored;
    // Sorted by name into a map, so the comparison does not depend on the order in which the store
    // lists its cookies.
    for (const auto& c : store.cookiesForUrl(*url)) stored[c.name] = c.value;
    // One cookie from each source: the application, the answer of the server and a page's script.
    // The last two show that the browser's cookies come back into the store.
    EXPECT_EQ(stored,
              (std::map<std::string, std::string>{
                  {"fromApp", "app-value"}, {"fromPage", "page-value"}, {"fromScript", "script-value"}}));

    // A cookie the application deletes is not sent again.
    for (const auto& c : store.allCookies()) {
        if (c.name == "fromApp") store.deleteCookie(c);
    }
    take();
    view->loadRequest(requestFor(server.url("/again")));
    ASSERT_TRUE(waitForEnd());
    const auto sent = server.cookieSentTo("/again");
    // The header is searched for parts, since two cookies remain and their order in it is not what
    // is tested.
    EXPECT_EQ(sent.find("fromApp"), std::string::npos) << sent;
    EXPECT_NE(sent.find("fromPage=page-value"), std::string::npos) << sent;
}

// A folder with a picture that a page beside it would normally show.
class LocalFiles {
public:
    // Two by two pixels at four bytes each make the 16 bytes. With all of them 255 the picture is
    // opaque white; the tests use only its width of 2 and whether it loads.
    LocalFiles() {
        platform::Image red(2, 2, 1.0, std::vector<std::uint8_t>(16, 255));
        auto png = platform::pngRepresentation(red);
        std::ofstream(dir.path() / "secret.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }
    // The path is put behind the scheme as it is, so names given here must need no percent
    // encoding; the test that wants a space in a name builds its address itself.
    std::string url(const std::string& name) const { return "file://" + (dir.path() / name).string(); }
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a test loads it.
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir.path() / name) << text;
    }
    TempDir dir{"lumora-web-files"};
};

// The page's title once its picture loaded or failed.
const char* const kPicturePage =
    "<html><body><p id=p>shown</p><img src='secret.png' onload=\"document.title='read'\""
    " onerror=\"document.title='refused'\"></body></html>";

TEST_F(WebViewTest, APageReadsOnlyTheOneFileItsViewWasAskedToShow) {
    LocalFiles files;
    files.write("shown.html", kPicturePage);
    view->loadRequest(requestFor(files.url("shown.html")));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(take().back(), "finish");
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.getElementById('p').textContent"),
              "shown");
    // The picture does lie beside the page, so "refused" comes from the load being denied and not
    // from a missing file.
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.title"), "refused");

    // The same picture asked for by itself is the view's one file.
    view->loadRequest(requestFor(files.url("secret.png")));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(take().back(), "finish");
    // A browser shows a lone picture inside a document it makes for it, which is why there is an
    // image element to ask. The width of 2 proves that the file was really decoded.
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("String(document.images[0].naturalWidth)"), "2");
}

// A description is read by people and kept in the logs of scripts: a
// page's file address tells where it lies among the application's files,
// never the machine's path.
TEST_F(WebViewTest, AFileAddressIsDescribedWithoutTheMachinesPath) {
    TempDir resources("lumora-web-bundle");
    TempDir data("lumora-web-data");
    LocalFiles elsewhere;
    // Both roots are set before the loads, because the description compares a page's file with
    // them to choose between "bundle:", "data:" and "file:".
    platform::MainBundle::setResourcesFolder(resources.path());
    platform::FileManagerPaths::setDataRoot(data.path());
    std::filesystem::create_directories(resources.path() / "Help");
    std::filesystem::create_directories(data.path() / "Documents");
    const auto write = [](const std::filesystem::path& file) { std::ofstream(file) << "<p>page</p>"; };
    write(resources.path() / "About.html");
    write(resources.path() / "Help" / "page one.html");
    write(data.path() / "Documents" / "a.html");
    elsewhere.write("other.html", "<p>page</p>");
    server.page("/plain", "<p>plain</p>");
    struct Case {
        std::string url;
        std::string shown;
    };
    const std::string file = "file://";
    // Each row asks for a different form: under the resources folder, deeper in it with "%20"
    // shown as a space, under the data folder, in neither, where only the file's name is left, and
    // an address of a server, which is shown unchanged.
    for (const Case& c : {
             Case{file + (resources.path() / "About.html").string(), "bundle:About.html"},
             Case{file + (resources.path() / "Help").string() + "/page%20one.html",
                  "bundle:Help/page one.html"},
             Case{file + (data.path() / "Documents" / "a.html").string(), "data:Documents/a.html"},
             Case{elsewhere.url("other.html"), "file:other.html"},
             Case{server.url("/plain"), server.url("/plain")},
         }) {
        SCOPED_TRACE(c.url);
        take();
        view->loadRequest(requestFor(c.url));
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(take().back(), "finish");
        // The description is compared whole, with its quotes and line end, so a path added
        // anywhere in it would fail the test.
        EXPECT_EQ(view->describe(), "WebView \"" + c.shown + "\"\n");
    }
    // The folders are set for the whole process, so they are given back before another test asks
    // for them.
    platform::MainBundle::setResourcesFolder(std::nullopt);
    platform::FileManagerPaths::setDataRoot(std::nullopt);
}

TEST_F(WebViewTest, DataAtAFileAddressIsShownButOtherFilesStayClosed) {
    LocalFiles files;
    // No file is written under this name: the address only says where the data is to be shown, and
    // the picture lies beside it in the same folder.
    const std::string base = files.url("preview.html");
    view->loadData(platform::dataFromString(kPicturePage), "text/html", "utf-8", base);
    ASSERT_TRUE(waitForEnd());
    // Data goes the same way as a request: the delegate is asked about the base address, then told
    // of the start and the end.
    EXPECT_EQ(take(), (std::vector<std::string>{"should " + base + " other", "start", "finish"}));
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.getElementById('p').textContent"),
              "shown");
    // Being shown at a file address gives the data no right to read the folder; the picture's
    // error handler ran.
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.title"), "refused");
}

TEST_F(WebViewTest, DataIsShownAtItsBaseAddressAndRelativeLinksStartThere) {
    server.page("/base/style.css", "p { color: rgb(255, 0, 0); }");
    // The two bytes C3 A9 are one accented letter in UTF-8, so the text comes out right only if
    // the encoding given with the data is used. The letter "t" is no hex digit and so ends the
    // escape before it.
    const std::string html =
        "<html><head><link rel=stylesheet href='style.css'></head><body><p id=p>"
        "\xC3\xA9t\xC3\xA9</p></body></html>";
    view->loadData(platform::dataFromString(html), "text/html", "utf-8", server.url("/base/page.html"));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(take(), (std::vector<std::string>{"should " + server.url("/base/page.html") + " other", "start",
                                                "finish"}));
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.getElementById('p').textContent"),
              "\xC3\xA9t\xC3\xA9");
    auto paths = server.paths();
    // The style sheet is asked for at "/base/style.css", which is the relative link resolved
    // against the base address of "/base/page.html".
    EXPECT_NE(std::find(paths.begin(), paths.end(), "/base/style.css"), paths.end());
    EXPECT_EQ(std::find(paths.begin(), paths.end(), "/base/page.html"), paths.end())
        << "the data is not fetched";

    // Without a base address the page is shown at "about:blank", and the delegate is asked about
    // that.
    view->loadHTMLString("<p>no base</p>", "");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(take(), (std::vector<std::string>{"should about:blank other", "start", "finish"}));
}

TEST_F(WebViewTest, DrawsItsPageAtItsSizeAndTheScreensScale) {
    // The left half of the view is blue and the right half red, so the picture shows a shift, a
    // wrong scale or mirrored sides.
    view->loadHTMLString(
        "<html><body style='margin:0;background:#ff0000'>"
        "<div style='position:absolute;left:0;top:0;width:160px;height:400px;background:#0000ff'>"
        "</div></body></html>",
        "");
    ASSERT_TRUE(waitForEnd());
    auto image = currentPageImage(*view);
    ASSERT_TRUE(image);
    const double scale = platform::Image::mainScreenScale();
    // The picture is measured in pixels and the view in points: at a scale of 2, for example, 320
    // by 400 points give 640 by 800 pixels.
    EXPECT_EQ(image->pixelWidth(), static_cast<int>(320 * scale));
    EXPECT_EQ(image->pixelHeight(), static_cast<int>(400 * scale));
    auto pixel = [&](int x, int y) {
        // Pixels lie row by row with four bytes each. In a picture 640 wide, the pixel at 10, 10
        // starts at (10 * 640 + 10) * 4 = 25640. The index is computed as size_t, and the alpha
        // byte is left out of the result.
        const auto* p = image->rgba().data() + (static_cast<std::size_t>(y) * image->pixelWidth() + x) * 4;
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // Both points lie ten pixels in from an edge, far from the border between the colours in the
    // middle, where blending could change them.
    EXPECT_EQ(pixel(10, 10), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(pixel(image->pixelWidth() - 10, 10), (std::vector<int>{255, 0, 0}));
}

TEST_F(WebViewTest, TheScrollViewsOffsetScrollsThePage) {
    view->loadHTMLString("<html><body style='margin:0;height:2000px'>tall</body></html>", "");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(view->scrollView()->contentSize().height, 2000);
    // Set by code and asked for right away: a script evaluated after the offset was set must
    // already see the page scrolled.
    view->scrollView()->setContentOffset(platform::Point{0, 300});
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("String(window.scrollY)"), "300");
    // The user's drag stops at the end of the page.
    ASSERT_TRUE(view->scrollView()->userScroll(0, 5000));
    // From 300 a drag of 5000 would lead to 5300, but a page of 2000 in a view of 400 ends at
    // 1600.
    EXPECT_EQ(view->scrollView()->contentOffset().y, 2000 - 400);
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("String(window.scrollY)"), "1600");
}

// The view asks for a picture of its page by itself as the page scrolls,
// without waiting for it. While the browser takes one, it would place a
// mouse off by the screen's scale, or not at all; and a page whose renderer
// is busy gets its screen back only after the picture is answered. A tap
// that comes before the picture is taken lands where the page is drawn all
// the same, on a quiet page and on one busy at every frame.
TEST_F(WebViewTest, ATapWhileThePageIsPicturedLandsWhereItIsDrawn) {
    // The same taps are made on both pages; the script is the only difference between the rows.
    struct Row {
        const char* name;
        const char* script;  // what else the page does
    };
    // The busy page spends 40 milliseconds of every frame in a loop and then asks for the next
    // frame, so its renderer hardly ever rests.
    for (const Row& row : {Row{"a quiet page", ""},
                           Row{"a page busy at every frame",
                               "requestAnimationFrame(function f(){var t=Date.now();while(Date.now()-t<40){}"
                               "requestAnimationFrame(f)});"}}) {
        SCOPED_TRACE(row.name);
        // The page writes down where a press reaches it in its own coordinates, which include the
        // scroll, so a wrong scale and a wrong offset would both show in the numbers.
        view->loadHTMLString(
            "<body style='margin:0;height:4000px'><script>var taps=[];addEventListener('mousedown',"
            "function(e){taps.push(Math.round(e.pageX)+','+Math.round(e.pageY))});" +
                std::string(row.script) + "</script></body>",
            "");
        ASSERT_TRUE(waitForEnd());
        take();
        std::string landed;
        for (int step = 1; step <= 5; ++step) {
            // Each round starts from a finished picture, so the scroll that follows is certain to
            // ask for a new one.
            ASSERT_TRUE(
                platform::RunLoop::main().runUntil([&] { return view->hasCurrentPicture(); }, kLimit));
            view->scrollView()->setContentOffset(platform::Point{0, 100.0 * step});
            // Looked at without turning the loop, so the new picture cannot have arrived yet and
            // the tap below falls into the time it is being taken.
            EXPECT_FALSE(view->hasCurrentPicture()) << "asked for, and on its way";
            ASSERT_TRUE(view->tapAtPoint(platform::Point{300, 20}));
            // The tap is 20 below the view's top, so after a scroll of 100 * step the page sees it
            // at 100 * step + 20: "300,120" in the first round and "300,520" in the fifth.
            landed += (landed.empty() ? "" : " ") + std::string("300,") + std::to_string(100 * step + 20);
        }
        // All five taps are compared at once, which also catches a tap that was lost, doubled or
        // delivered out of order.
        EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("taps.join(' ')"), landed);
    }
}

TEST_F(WebViewTest, ScalingToFitLaysAWidePageOutAsOnAPhone) {
    const std::string wide = "<html><body style='margin:0'><div style='width:900px'>wide</div></body></html>";
    // Off comes first and then on, with the same view and the same page, so the second load has to
    // take up the changed setting.
    for (const bool fit : {false, true}) {
        SCOPED_TRACE(fit);
        view->setScalesPageToFit(fit);
        view->loadHTMLString(wide, "");
        ASSERT_TRUE(waitForEnd());
        take();
        // A page without a viewport of its own is laid out 980 wide and
        // shown whole when scaled to fit; else at the view's own width.
        EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("String(window.innerWidth)"),
                  fit ? "980" : "320");
    }
}

// A page made for the device's width whose content is four times as wide:
// zoomed out, it is laid out as on a screen twice the view's width (never
// wider: its letters would be too small to read) and drawn at the view's
// width, its measures and scrolling in the view's points, so a sideways drag
// reaches its right edge; the zoom follows the view's width, and the next
// load ends it.
TEST_F(WebViewTest, APageZoomedOutToFitShowsAtHalfSizeAtLeastUntilTheNextLoad) {
    // The viewport tag matters: it asks for the device's width, so the page is not given the 980
    // of a page without one, and its content overflows instead.
    const std::string wide =
        "<html><head><meta name=viewport content='width=device-width, initial-scale=1'></head>"
        "<body style='margin:0'><div style='width:1280px;height:4000px'>wide</div></body></html>";
    view->setScalesPageToFit(true);
    view->loadHTMLString(wide, "");
    ASSERT_TRUE(waitForEnd());
    take();
    // Laid out as on a phone, it is first shown fitted, at a quarter.
    EXPECT_EQ(view->scrollView()->contentSize().width, 320);
    // Two measures of one page: the scroll view has it as shown, 320 wide, and pageSize() as laid
    // out, 1280 wide, which is the quarter between them.
    EXPECT_EQ(view->pageSize().value_or(platform::Size{}).width, 1280);
    view->zoomToFitWidth(1280);
    // The full width would need 320 / 1280 = 0.25, which is raised to the least zoom of 0.5.
    EXPECT_EQ(view->pageZoom(), 0.5);
    // At half size the view's 320 points have room for 320 / 0.5 = 640 of the page's own units.
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("String(window.innerWidth)"), "640");
    // Content size is counted in the view's points: 1280 * 0.5 = 640 wide and 4000 * 0.5 = 2000
    // high.
    EXPECT_EQ(view->scrollView()->contentSize().width, 640);
    EXPECT_EQ(view->scrollView()->contentSize().height, 2000);
    view->scrollView()->setContentOffset(platform::Point{0, 300});
    // Offsets are turned back into the page's units: 300 points at a zoom of 0.5 are 600.
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("String(window.scrollY)"), "600");
    view->scrollView()->userScroll(1000, 0);
    // The shown content is 640 wide in a view of 320, so the drag of 1000 stops at 640 - 320 =
    // 320, which the page counts as 640.
    EXPECT_EQ(view->scrollView()->contentOffset().x, 320) << "dragged sideways to the right edge";
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("String(window.scrollX)"), "640");
    auto picture = currentPageImage(*view);
    ASSERT_TRUE(picture);
    // The picture keeps the view's size at the screen's scale; the zoom changes what is in it and
    // not how large it is.
    EXPECT_EQ(picture->pixelWidth(), static_cast<int>(std::lround(320 * platform::Image::mainScreenScale())));
    EXPECT_TRUE(take().empty()) << "fitted where it is: no load";

    // The widths lie below, at and above the point where the least zoom stops counting: 200 would
    // give 0.16 and is held at 0.5, 640 gives exactly 0.5, and 1000 gives 0.78125 with a content
    // height of 3125.
    for (const double width : {200.0, 640.0, 1000.0}) {
        SCOPED_TRACE(width);
        view->setFrame(platform::Rect::make(0, 0, width, 400));
        // Layout is run by hand, so that the zoom has followed the new frame before it is checked.
        view->layoutSubviews();
        const double zoom = std::max(width / 1280, 0.5);
        EXPECT_DOUBLE_EQ(view->pageZoom(), zoom);
        // The measures come back from the page's layout and may be rounded there, hence the half
        // point of tolerance; the zoom itself is compared as a double.
        EXPECT_NEAR(view->scrollView()->contentSize().width, 1280 * zoom, 0.5);
        EXPECT_NEAR(view->scrollView()->contentSize().height, 4000 * zoom, 0.5);
    }

    // Content no wider than the view is left as it is; a new load ends the zoom.
    view->loadHTMLString("<html><body style='margin:0'><p>narrow</p></body></html>", "");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(view->pageZoom(), 1);
    // A width equal to the view's needs no zoom, so this call must leave it at 1 and not scale the
    // page up.
    view->zoomToFitWidth(view->bounds().width());
    EXPECT_EQ(view->pageZoom(), 1);
}

TEST_F(WebViewTest, ADownloadIsRefusedAndTheLoadEnds) {
    view->loadRequest(requestFor(server.url("/download")));
    ASSERT_TRUE(waitForEnd());
    const auto log = take();
    // The entries are the question, the start and the failure. Only the word "fail" is checked
    // below, not its code.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].rfind("fail", 0), 0u) << log[2];
    auto paths = server.paths();
    // The server was asked: an answer that is a download can be known only once it comes, so the
    // refusal follows the request.
    EXPECT_NE(std::find(paths.begin(), paths.end(), "/download"), paths.end());
}

TEST_F(WebViewTest, APagesDialogsDoNotStopIt) {
    // Both dialogs hold up the script until they are answered. The title is set after the alert,
    // so it also shows that the script went on, and "no" shows that the question was answered with
    // a refusal.
    view->loadHTMLString("<script>alert('hello'); document.title = confirm('sure?') ? 'yes' : 'no';</script>",
                         "");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(take().back(), "finish");
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.title"), "no");
}

TEST_F(WebViewTest, TypingReachesTheFieldTheUserTapped) {
    view->loadHTMLString(
        "<html><body style='margin:0'><input id=t style='width:300px;height:40px'></body></html>", "");
    ASSERT_TRUE(waitForEnd());
    // The point lies inside the field, which is 300 by 40 at the top left of a page without
    // margins. The tap gives the field the focus, and the text goes where the focus is.
    ASSERT_TRUE(view->tapAtPoint(platform::Point{100, 20}));
    ASSERT_TRUE(view->insertText("typed"));
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.getElementById('t').value"), "typed");
}

TEST_F(WebViewTest, ABrowserThatDiesFailsTheLoadAndTheNextLoadStartsANewOne) {
    server.page("/ok", "<p>ok</p>");
    view->loadRequest(requestFor(server.url("/slow")));
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return recorder->log.size() == 2; }, kLimit));
    auto& browser = platform::WebBrowser::shared();
    // Read before the kill, so that the restart can be told by the count as well as by the process
    // id.
    const int starts = browser.startCount();
    const auto pid = browser.processId();
    ASSERT_TRUE(pid);
    // SIGKILL cannot be caught, so the browser ends without a word of farewell and the view has to
    // learn of it from the lost connection.
    ASSERT_EQ(::kill(*pid, SIGKILL), 0);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(take(),
              (std::vector<std::string>{"should " + server.url("/slow") + " other", "start", "fail -1005"}));
    server.release();

    // The same view is used again, without being made anew: it must find its way to the new
    // browser by itself.
    view->loadRequest(requestFor(server.url("/ok")));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(take(),
              (std::vector<std::string>{"should " + server.url("/ok") + " other", "start", "finish"}));
    // Exactly one more start: the death alone and the load after it must not each bring up a
    // browser.
    EXPECT_EQ(browser.startCount(), starts + 1);
    EXPECT_NE(browser.processId(), pid);
}

// A page whose target went (its browser ended under it) leaves
// nothing of its size's follows to the next: the first size the next page
// tells is followed at once, however short a while after the last follow
// of the page before. Time stands still here, so a follow put off never
// comes.
TEST_F(WebViewTest, ThePageAfterADroppedTargetFollowsItsFirstSizeAtOnce) {
    // Holds the clock for the whole test, so work put off to a later time is never due and shows
    // up as a wait that fails.
    ScopedManualClock still(false);
    const auto waitFor = [](const std::function<bool()>& done) {
        // The pump takes its limit in milliseconds, so the 60 seconds are converted.
        return pumpUntil(done, std::chrono::duration_cast<std::chrono::milliseconds>(kLimit));
    };
    const auto height = [this] { return view->scrollView()->contentSize().height; };
    // Without body margins the page's height is that of the div alone, so the heights below are
    // exact.
    const std::string sized =
        "<html><body style='margin:0'><div id=b style='height:600px'>sized</div></body></html>";
    server.page("/first", sized);
    server.page("/next", sized);
    // Changes the size of a page already loaded, which the browser tells of on its own and without
    // a load.
    const auto grow = [this](int to) {
        view->stringByEvaluatingJavaScriptFromString("document.getElementById('b').style.height='" +
                                                     std::to_string(to) + "px'");
    };

    view->loadRequest(requestFor(server.url("/first")));
    ASSERT_TRUE(waitFor([&] { return recorder->ended(); }));
    ASSERT_EQ(height(), 600);
    grow(1600);
    // This follow is what the test needs from the first page: it sets the moment from which a
    // further one would be put off.
    ASSERT_TRUE(waitFor([&] { return height() == 1600; })) << "the first page's size was followed";

    // Its browser goes while a load is under way, which fails for it once
    // the page has dropped its target.
    take();
    // Something has to be loading when the browser dies; the failure of that load is the sign to
    // wait for.
    view->loadRequest(requestFor(server.url("/slow")));
    ASSERT_TRUE(waitFor([&] { return recorder->log.size() == 2; }));
    const auto pid = platform::WebBrowser::shared().processId();
    ASSERT_TRUE(pid);
    ASSERT_EQ(::kill(*pid, SIGKILL), 0);
    ASSERT_TRUE(waitFor([&] { return recorder->ended(); }));
    EXPECT_EQ(take().back(), "fail -1005");
    server.release();

    view->loadRequest(requestFor(server.url("/next")));
    ASSERT_TRUE(waitFor([&] { return recorder->ended(); }));
    ASSERT_EQ(take().back(), "finish");
    // Back at 600 and not at the 1600 of the page before, so the growth below is a real change.
    ASSERT_EQ(height(), 600);
    grow(1800);
    EXPECT_TRUE(waitFor([&] { return height() == 1800; })) << "the next page's first size was put off";
}

// What the view spans follows the page it shows: a load that fails after a
// wide page leaves the browser's error page, a page whose browser went
// leaves nothing, and neither is the wide page's size.
TEST_F(WebViewTest, AFailedLoadLeavesNoneOfTheWidePagesSizeBehind) {
    server.page("/wide",
                "<html><head><meta name=viewport content='width=device-width, initial-scale=1'></head>"
                "<body style='margin:0'><div style='width:1280px;height:4000px'>wide</div></body></html>");
    // The helper gives a listening socket and writes its port into the variable. The socket is
    // closed at once, which leaves a port that refuses connections.
    int closedPort = 0;
    ::close(listenTcpOnLoopback(closedPort));
    // Each case is a way for a load to fail and the last entry it must leave in the log.
    const struct {
        const char* name;
        std::function<void()> fail;
        std::string end;
    } cases[] = {
        {"a page that cannot be reached",
         [&] { view->loadRequest(requestFor("http://127.0.0.1:" + std::to_string(closedPort) + "/")); },
         "fail -1004"},
        {"a browser that goes while a page loads",
         [&] {
             // Waits until the server has been asked, so the browser dies with the request under
             // way. ASSERT macros return from the function around them, here the lambda, which
             // therefore has to give back nothing.
             view->loadRequest(requestFor(server.url("/slow")));
             ASSERT_TRUE(
                 platform::RunLoop::main().runUntil([&] { return server.asked("/slow") > 0; }, kLimit));
             const auto pid = platform::WebBrowser::shared().processId();
             ASSERT_TRUE(pid);
             ASSERT_EQ(::kill(*pid, SIGKILL), 0);
         },
         "fail -1005"},
    };
    // Laid out as on a desktop, so that the page is shown wider than the
    // view (one laid out as on a phone is fitted to the view's width).
    view->setScalesPageToFit(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The wide page is loaded again for each case, so each failure starts from the same large
        // size; in the second case it also replaces the error page of the first.
        view->loadRequest(requestFor(server.url("/wide")));
        ASSERT_TRUE(waitForEnd());
        ASSERT_EQ(take().back(), "finish");
        const auto wide = view->scrollView()->contentSize();
        ASSERT_EQ(wide.width, 1280);
        c.fail();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(take().back(), c.end);
        const auto shown = view->scrollView()->contentSize();
        // Only smaller is asked for, not an exact size, since the browser's error page has
        // measures of its own.
        EXPECT_LT(shown.width, wide.width);
        EXPECT_LT(shown.height, wide.height);
        // Compared as an optional, so a view that has no page size at all passes as well.
        EXPECT_NE(view->pageSize(), std::optional(platform::Size{1280, 4000}));
    }
    server.release();
}

TEST_F(WebViewTest, ABrowserThatCannotStartFailsTheLoadWithoutStartingIt) {
    server.page("/ok", "<p>ok</p>");
    auto& browser = platform::WebBrowser::shared();
    // Two ways to fail: a program that does not exist, and one that starts but ends at once
    // without ever speaking as a browser.
    for (const char* program : {"/nonexistent/chromium", "/bin/false"}) {
        SCOPED_TRACE(program);
        // A browser that still runs would be used again and the program named below never tried,
        // so it is shut down first.
        browser.shutDown();
        ::setenv("LUMORA_CHROMIUM", program, 1);
        view = std::make_shared<WebView>(platform::Rect::make(0, 0, 320, 400));
        view->setDelegate(recorder);
        view->loadRequest(requestFor(server.url("/ok")));
        EXPECT_TRUE(recorder->log.empty()) << "nothing is reported inside the call";
        ASSERT_TRUE(waitForEnd());
        const auto log = take();
        // The only entry is the failure. The delegate is not even asked, because there is no
        // browser that could load the page.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0], "fail -1");
        EXPECT_EQ(recorder->lastError->domain, "URLErrorDomain");
        // After a failed start no process may be left over, also not for the program that did run
        // for a moment.
        EXPECT_FALSE(browser.processId());
    }
    ::unsetenv("LUMORA_CHROMIUM");
    // The view that just failed is asked again with the usual program, which shows that a failed
    // start is not remembered.
    view->loadRequest(requestFor(server.url("/ok")));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(take().back(), "finish");
}

TEST(WebViewInterfaceTest, InterfaceFilesMakeWebViewsThatScaleAsTheyAsk) {
    // The screen layer leaves the web view to whoever links it.
    WebView::registerInterfaceClass(platform::ViewClassRegistry::shared());
    // Both values are tried, so a property that is ignored fails in one of the two rounds,
    // whatever the default is.
    for (const bool fit : {false, true}) {
        const std::string text = std::string(R"({"objects": [{"class": "WebView", "frame": [0, 0, 200, 100],
            "properties": {"scalesPageToFit": )") +
                                 (fit ? "true" : "false") + "}}]}";
        auto loaded = platform::InterfaceLoader::loadText(text, platform::InterfaceBindings{});
        ASSERT_TRUE(loaded.ok()) << loaded.error->description;
        // The cast gives null if the loader made a plain view for the class name, which the
        // assertion below it catches.
        auto* web = dynamic_cast<WebView*>(loaded.objects.at(0).get());
        ASSERT_TRUE(web);
        EXPECT_EQ(web->scalesPageToFit(), fit);
        EXPECT_EQ(web->subviews().front(), web->scrollView()) << "the scroll view is the first subview";
        EXPECT_FALSE(web->isLoading());
        EXPECT_EQ(web->describe(), "WebView\n") << "nothing loaded, nothing to say";
    }
    // A text where a yes or no is wanted makes the whole file fail to load; it is neither
    // converted nor skipped.
    auto bad = platform::InterfaceLoader::loadText(
        R"({"objects": [{"class": "WebView", "properties": {"scalesPageToFit": "yes"}}]})",
        platform::InterfaceBindings{});
    EXPECT_FALSE(bad.ok());
}

TEST(WebBrowserTest, TrustedServerKeysAreOneFlagOfHashesAndNothingMore) {
    using platform::BrowserProcess;
    // Both keys have 44 characters, the last of them "=", which is the base64 form of 32 bytes.
    const std::string key = "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=";
    const std::string other = "LXEWQrcmsEQBYnyp+6wy9chTD7GQPMTbAiWHF5IaSIE=";
    // Picks the flags that begin with the list's name, so a second such flag would be seen as
    // well. While it looks, it checks that the flag which ignores all certificate errors is not
    // among them.
    const auto spkiFlags = [](const std::vector<std::string>& keys) {
        std::vector<std::string> found;
        for (const auto& f : BrowserProcess::flags(keys)) {
            EXPECT_NE(f, "--ignore-certificate-errors") << "certificate errors are never ignored as such";
            if (f.rfind("--ignore-certificate-errors-spki-list", 0) == 0) found.push_back(f);
        }
        return found;
    };
    EXPECT_TRUE(spkiFlags({}).empty());
    EXPECT_EQ(spkiFlags({key}), std::vector<std::string>{"--ignore-certificate-errors-spki-list=" + key});
    // Two keys share one flag with a comma between them. The comma is why a key may not hold one
    // itself: it would read as two entries.
    EXPECT_EQ(spkiFlags({key, other}),
              std::vector<std::string>{"--ignore-certificate-errors-spki-list=" + key + "," + other});
    // Texts that are not a hash cannot add to the list or start a flag.
    for (const std::string& bad : {std::string(), key.substr(1), key + "A", key.substr(0, 43) + "A",
                                   key.substr(0, 20) + "," + key.substr(21), "--no-sandbox --x=" + key,
                                   key.substr(0, 10) + " " + key.substr(11)}) {
        // The texts are empty, a character short, a character long, without the closing "=", with
        // a comma or a space inside at the right length, and with a flag in front. Length alone
        // would let some of them through, so the characters must be checked too.
        SCOPED_TRACE(bad);
        EXPECT_FALSE(BrowserProcess::isKeyHash(bad));
        // The bad text is dropped by itself: the good key beside it still gets its flag, with no
        // stray comma before it.
        EXPECT_EQ(spkiFlags({bad, key}),
                  std::vector<std::string>{"--ignore-certificate-errors-spki-list=" + key});
        EXPECT_FALSE(platform::WebBrowser::shared().trustServerKey(bad));
    }
    // The refusals above must have left the shared browser's list untouched, or later starts would
    // carry them.
    EXPECT_TRUE(platform::WebBrowser::shared().trustedServerKeys().empty());
}

TEST(WebBrowserTest, TheProfileFolderGoesWithTheBrowserAndNoPortIsOpened) {
    auto& browser = platform::WebBrowser::shared();
    std::optional<platform::Error> error;
    // Holding the connection also gives the process id, with which the running browser's real
    // command line can be read.
    auto conn = browser.connection(error);
    ASSERT_TRUE(conn) << (error ? error->description : "");
    const auto flags = platform::BrowserProcess::flags();
    for (const auto& f : flags) EXPECT_EQ(f.find("--remote-debugging-port"), std::string::npos);
    // Linux keeps the arguments of a process in this file with a zero byte after each, so the text
    // is read whole, zeros included.
    const auto cmdline = [&] {
        std::ifstream in("/proc/" + std::to_string(conn->pid()) + "/cmdline");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    const auto at = cmdline.find("--user-data-dir=");
    ASSERT_NE(at, std::string::npos);
    // The 16 is the length of "--user-data-dir=", and the value runs from there to the zero byte
    // that ends the argument.
    const std::filesystem::path profile = cmdline.substr(at + 16, cmdline.find('\0', at) - at - 16);
    EXPECT_TRUE(std::filesystem::exists(profile));
    // The masked permissions must be exactly those of the owner, 0700, as the profile can hold a
    // person's cookies and pages.
    EXPECT_EQ(std::filesystem::status(profile).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // The test lets go of its own hold on the connection before the shutdown, and copied the
    // folder's path earlier so that it can still look for it.
    conn.reset();
    browser.shutDown();
    // Checked without a wait: the folder has to be gone by the time shutDown() returns.
    EXPECT_FALSE(std::filesystem::exists(profile));
    EXPECT_FALSE(browser.processId());
}

}  // namespace
}  // namespace lumora::test
