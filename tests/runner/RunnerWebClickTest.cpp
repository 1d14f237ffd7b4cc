// The click table: a click of the runner on a web view lands on the page
// where the view draws it, after changes of its layout, after links
// followed, pages loaded and the tablet turned, and with the browser held
// stopped while a person drags and taps. Each row is judged by the element
// the page says was clicked.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/DeviceState.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/Web/DevToolsTurns.h"
#include "Platform/UI/Web/WebBrowser.h"
#include "tests/runner/RunnerWebScreen.h"
#include "tests/support/LoopbackPages.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"
#include "tests/support/WebLimits.h"
#include "tools/lumora-app/CommandText.h"
#include "tools/lumora-app/PointerInput.h"
#include "tools/lumora-app/ScreenTargets.h"

namespace lumora::test {
namespace {

class RunnerWebClickTest : public RunnerWebScreen {
protected:
    // Each look at the page (what a click hit) is a single check: a busy
    // browser is waited for.
    ScopedAnswerLimit patient;

    // The device's screen upright, the view under a bar, the page loaded
    // and settled.
    void loadOn(const std::string& profile, const std::string& url) {
        app().setDeviceProfile(*platform::DeviceState::profileNamed(profile));
        platform::Image::setMainScreenScale(app().screenScale());
        const auto window = app().keyWindow()->bounds();
        web->setFrame(platform::Rect::make(0, 64, window.width(), window.height() - 64));
        web->layoutSubviews();
        platform::UrlRequest request;
        request.url = url;
        web->loadRequest(request);
        session.settle();
        ASSERT_TRUE(web->isSettled());
    }
};

// The browser held stopped for a while from now on (SIGSTOP), as a machine
// too busy to give it a turn holds it: it then takes what it was sent
// meanwhile all at once.
class BrowserHeldStopped {
public:
    explicit BrowserHeldStopped(std::chrono::milliseconds span) {
        const auto pid = platform::WebBrowser::shared().processId();
        if (!pid || ::kill(*pid, SIGSTOP) != 0) return;
        resumer_ = std::thread([pid = *pid, span] {
            std::this_thread::sleep_for(span);
            ::kill(pid, SIGCONT);
        });
    }
    ~BrowserHeldStopped() {
        if (resumer_.joinable()) resumer_.join();
    }
    BrowserHeldStopped(const BrowserHeldStopped&) = delete;
    BrowserHeldStopped& operator=(const BrowserHeldStopped&) = delete;

private:
    std::thread resumer_;
};

// A click lands on the page where the view draws it: on a page three views
// wide shown shrunk to fit (laid out as on a phone), zoomed out to half,
// turned wider, or at its own scale from its start. The click comes at
// once after the change of layout, with the browser stopped for 300 ms
// then, as a busy machine holds it: it waits for the browser to show the
// new layout, never for a picture a person would have looked at first.
TEST_F(RunnerWebClickTest, AClickLandsWhereTheViewDrawsThePage) {
    const std::string page =
        "<meta name=viewport content='width=device-width'><body style='margin:0'>"
        "<div style='width:960px;height:200px'></div><script>addEventListener('mousedown',"
        "function(e){document.title=String(Math.round(e.pageX))})</script></body>";
    struct Row {
        const char* name;
        bool fit;
        bool zoomOut;
        bool turn;          // laid out anew half as wide again (a turned tablet's pane)
        const char* pageX;  // of a click 300 points from the view's left
    };
    const platform::Rect frame = web->frame();
    for (const Row& row :
         {Row{"shrunk to fit", true, false, false, "900"}, Row{"zoomed out", true, true, false, "600"},
          Row{"turned wider", true, false, true, "600"},
          Row{"at its own scale", false, false, false, "300"}}) {
        SCOPED_TRACE(row.name);
        web->setFrame(frame);
        web->setScalesPageToFit(row.fit);
        web->loadHTMLString(page, "");
        ASSERT_TRUE(platform::RunLoop::main().runUntil([this] { return web->isSettled(); },
                                                       std::chrono::seconds(60)));
        if (row.zoomOut) web->zoomToFitWidth(960);
        if (row.turn) {
            web->setFrame(platform::Rect::make(frame.minX(), frame.minY(), 480, frame.height()));
            web->layoutSubviews();
        }
        {
            const BrowserHeldStopped held(std::chrono::milliseconds(300));
            const auto at = app::windowFrame(*web).origin;
            ASSERT_TRUE(app::tapAtPoint(platform::Point{at.x + 300, at.y + 20}));
        }
        EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), row.pageX);
    }
    web->setFrame(frame);
}

// A link's click script that keeps the page's renderer busy for a while
// after the click, as a page's own click scripts do, so the picture of it
// taken after the tap is still being drawn when the page that the link
// opens arrives.
constexpr const char* kBusyAfterTheClick = "busyAfter()";
// One that takes the click over and follows the link itself half a second
// later, the page growing meanwhile (pictured as it grows), so that a
// picture of it may be under way as the link's page arrives.
constexpr const char* kFollowedLate =
    "var link = this; grow(); setTimeout(function () { location.href = link.href; }, 500); return false";

// A page of the click table: `width` by `height` CSS pixels on a grey
// ground, with one blue element (`what`: a link to `to` running `onclick`,
// or a box) at (x, y), 160 by 80. The page tells the server what each
// mousedown hit, as /clicked/<page>/<element id, or the ground>, however
// soon it goes.
std::string clickPage(const std::string& name, const std::string& viewport, int width, int height,
                      const std::string& what, int x, int y, const std::string& to = {},
                      const std::string& onclick = kBusyAfterTheClick) {
    const std::string element =
        to.empty() ? "<div id=" + what : "<a id=" + what + " href='" + to + "' onclick='" + onclick + "'";
    return (viewport.empty() ? std::string() : "<meta name=viewport content='" + viewport + "'>") +
           "<body style='margin:0'><div style='position:relative;width:" + std::to_string(width) +
           "px;height:" + std::to_string(height) + "px;background:#ddd'>" + element +
           " style='position:absolute;display:block;left:" + std::to_string(x) +
           "px;top:" + std::to_string(y) + "px;width:160px;height:80px;background:#00f'></" +
           (to.empty() ? "div" : "a") +
           "></div><script>"
           "addEventListener('mousedown',function(e){fetch('/clicked/" +
           name +
           "/'+(e.target.id||'ground'),{keepalive:true})},true);"
           "function busyAfter(){setTimeout(function(){var t=Date.now();while(Date.now()-t<1500){}},0)}"
           "function grow(){var ground=document.body.firstChild;setInterval(function(){"
           "ground.style.height=(ground.offsetHeight+10)+'px'},50)}"
           "</script></body>";
}

// The devices of the click table, at their screens' two pixels a point: a
// tap converted rightly but placed by the browser at the wrong screen scale
// lands at half its distance from the view's corner, which at one pixel a
// point could not show.
struct ClickDevice {
    const char* name;
    const char* profile;
    bool landscape;
};
constexpr ClickDevice kClickDevices[] = {{"phone480", "phone480", false},
                                         {"phone568", "phone568", false},
                                         {"tablet", "tablet", false},
                                         {"tablet turned", "tablet", true}};

// A step of a walk through the click table's pages.
struct ClickStep {
    const char* name;
    const char* load;   // a page loaded by address first, if any
    const char* shown;  // the page the tap is on
    const char* hit;    // what that page says was clicked
    const char* opens;  // the page the tap opens, if any
};

// The click table's pages: a page whose link opens a page of another site
// (its renderer busy after the click), one whose script follows its link
// half a second after the click, the page they open and a third page.
class RunnerWebClickWalkTest : public RunnerWebClickTest {
protected:
    void SetUp() override {
        RunnerWebClickTest::SetUp();
        // Another site than the first page's address: its document arrives
        // in a page process of its own, as a link to another site's does.
        const std::string opened = otherSite + "/opened";
        server.page("/linking", clickPage("linking", "", 2000, 1500, "link", 920, 710, opened));
        server.page("/latelink",
                    clickPage("latelink", "", 2000, 1500, "link", 920, 710, opened, kFollowedLate));
        server.page("/opened",
                    clickPage("opened", "width=device-width, initial-scale=1", 320, 600, "box", 140, 300));
        server.page("/third", clickPage("third", "", 1000, 900, "box", 420, 400));
    }
    std::string urlOf(const std::string& path) const {
        return path == "/opened" ? otherSite + path : server.url(path);
    }
    // Takes the steps on each device, each tap at the middle of the element
    // as the screen's picture draws it (blue there), judged by what the
    // page says was clicked.
    void walk(const std::vector<ClickStep>& steps, const std::vector<ClickDevice>& devices);

    PageServer server;
    const std::string otherSite = "http://localhost:" + server.url("").substr(server.url("").rfind(':') + 1);
};

void RunnerWebClickWalkTest::walk(const std::vector<ClickStep>& steps,
                                  const std::vector<ClickDevice>& devices) {
    web->setAccessibilityLabel("Page");
    web->setScalesPageToFit(true);
    for (const ClickDevice& device : devices) {
        SCOPED_TRACE(device.name);
        app().setDeviceProfile(*platform::DeviceState::profileNamed(device.profile));
        platform::Image::setMainScreenScale(app().screenScale());
        ASSERT_EQ(platform::Image::mainScreenScale(), 2);
        if (device.landscape) {
            ASSERT_EQ(platform::ScreenInput::rotate(platform::DeviceOrientation::LandscapeLeft),
                      platform::InputResult::Done);
        }
        const auto window = app().keyWindow()->bounds();
        web->setFrame(platform::Rect::make(0, 64, window.width(), window.height() - 64));
        web->layoutSubviews();
        const auto shows = [this](const std::string& url) {
            return platform::RunLoop::main().runUntil(
                [this, url] {
                    return web->currentUrl() == url && web->isSettled() && web->hasCurrentPicture();
                },
                std::chrono::seconds(60));
        };
        for (const ClickStep& step : steps) {
            SCOPED_TRACE(step.name);
            if (step.load) {
                platform::UrlRequest request;
                request.url = server.url(step.load);
                web->loadRequest(request);
                session.settle();
            }
            ASSERT_TRUE(shows(urlOf(step.shown)));
            session.settle();
            // The element's middle as the view draws it: the page's own
            // pixels at the scale it is shown at.
            const auto pageSize = web->pageSize().value_or(platform::Size{});
            const auto drawn = web->scrollView()->contentSize();
            ASSERT_GT(pageSize.width, 0);
            const double scale = drawn.width / pageSize.width;
            const bool link = std::string(step.hit).find("/link") != std::string::npos;
            const bool third = std::string(step.shown) == "/third";
            const double x = link ? 1000 : third ? 500 : 220;
            const double y = link ? 750 : third ? 440 : 340;
            const auto frame = app::windowFrame(*web);
            const auto offset = web->scrollView()->contentOffset();
            const platform::Point at{frame.minX() + x * scale - offset.x,
                                     frame.minY() + y * scale - offset.y};
            ASSERT_TRUE(ScreenPicture().isBlue(at)) << "the element is drawn there";
            const auto clicksBefore = server.asked(step.hit);
            ASSERT_TRUE(app::tapAtPoint(at));
            session.settle();
            EXPECT_TRUE(platform::RunLoop::main().runUntil(
                [&] { return server.asked(step.hit) > clicksBefore; }, std::chrono::seconds(30)))
                << "the page says its element was clicked";
            if (step.opens) {
                EXPECT_TRUE(shows(urlOf(step.opens))) << "the link was followed";
            }
        }
        if (device.landscape) {
            ASSERT_EQ(platform::ScreenInput::rotate(platform::DeviceOrientation::Portrait),
                      platform::InputResult::Done);
        }
    }
}

// A tap lands on what the view draws under it after any number of links
// followed and pages loaded, on every device: a page loaded by address
// whose link opens a page of another site (its renderer busy after the
// click), a tap on the page the link opened, the first page loaded again
// and its link followed again, then a third page loaded by address and
// tapped.
TEST_F(RunnerWebClickWalkTest, ATapLandsOnWhatIsDrawnAfterLinksFollowed) {
    walk({{"a link followed", "/linking", "/linking", "/clicked/linking/link", "/opened"},
          {"a tap on the page it opened", nullptr, "/opened", "/clicked/opened/box", nullptr},
          {"the first page's link again", "/linking", "/linking", "/clicked/linking/link", "/opened"},
          {"a third page loaded by address", "/third", "/third", "/clicked/third/box", nullptr}},
         {std::begin(kClickDevices), std::end(kClickDevices)});
}

// The view goes on drawing a page whose link's script took the click over
// while it waits for the script to follow the link: the page that the
// script opens half a second later, as the view pictures the page growing,
// is shown on the view's screen, and a tap on it lands on what is drawn.
TEST_F(RunnerWebClickWalkTest, ATapLandsOnWhatIsDrawnAfterALinkItsScriptFollowedLate) {
    walk({{"a link its script follows half a second after the click", "/latelink", "/latelink",
           "/clicked/latelink/link", "/opened"},
          {"a tap on the page it opened", nullptr, "/opened", "/clicked/opened/box", nullptr}},
         {kClickDevices[0], kClickDevices[2]});
}

// Input taken while the browser is stopped (a machine too busy to give it
// a turn) is delivered in order, each at the place and scale the person
// saw: on a phone, a page twice the view's width drawn at a quarter is
// dragged 100 points sideways, and its box tapped where the view then
// draws it, all while the browser says nothing for longer than a command
// is held for a picture. Once it goes on, the page has moved by the drag
// and says its box was clicked.
TEST_F(RunnerWebClickTest, InputTakenWhileTheBrowserIsStoppedLandsWhereThePersonSawIt) {
    PageServer server;
    server.page("/wide", clickPage("wide", "", 2000, 1500, "box", 920, 710));
    web->setAccessibilityLabel("Page");
    web->setScalesPageToFit(true);
    for (const ClickDevice& device : {kClickDevices[0], kClickDevices[1]}) {
        SCOPED_TRACE(device.name);
        ASSERT_NO_FATAL_FAILURE(loadOn(device.profile, server.url("/wide")));
        ASSERT_EQ(web->scrollView()->contentSize().width, 500) << "drawn at a quarter";
        session.execute("show");
        const auto frame = app::windowFrame(*web);
        // The box's middle, at (1000, 750) of the page, once dragged.
        const platform::Point at{frame.minX() + 1000 * 0.25 - 100, frame.minY() + 750 * 0.25};
        const auto clicksBefore = server.asked("/clicked/wide/box");
        {
            const BrowserHeldStopped stopped(std::chrono::milliseconds(
                std::chrono::duration_cast<std::chrono::milliseconds>(platform::DevToolsTurns::kLongestHold) +
                std::chrono::seconds(2)));
            // The screens' own bound: the view draws what it has at once.
            const ScopedAnswerLimit screens(platform::WebPage::kAnswerLimit);
            ASSERT_EQ(session.commands().run(session, app::splitCommand("scroll \"Page\" 100 0")),
                      std::nullopt);
            EXPECT_TRUE(ScreenPicture().isBlue(at)) << "the dragged page's box is drawn there";
            ASSERT_TRUE(app::tapAtPoint(at));
        }
        EXPECT_TRUE(platform::RunLoop::main().runUntil(
            [&] { return server.asked("/clicked/wide/box") > clicksBefore; }, std::chrono::seconds(30)))
            << "the page says its box was clicked";
        EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("String(scrollX)"), "400")
            << "the page moved by the drag";
    }
}

// A page of cells, 20 by 30 of 100 CSS pixels each, every cell a colour of
// its own (its column and row in red and green), under a blue field the
// page pins to the middle of its screen; it tells the server what each
// mousedown hit, as /clicked/pinned/<field, or c<column>_<row>>.
std::string pinnedFieldPage() {
    std::string cells;
    for (int row = 0; row < 30; ++row) {
        for (int column = 0; column < 20; ++column) {
            cells += "<div id=c" + std::to_string(column) + "_" + std::to_string(row) +
                     " style='background:rgb(" + std::to_string(column * 12) + "," + std::to_string(row * 8) +
                     ",160)'></div>";
        }
    }
    return "<body style='margin:0'><div style='display:grid;grid-template-columns:repeat(20,100px);"
           "grid-auto-rows:100px;width:2000px;height:3000px'>" +
           cells +
           "</div><input id=field style='position:fixed;left:25%;top:35%;width:50%;height:30%;border:0;"
           "background:#00f'><script>addEventListener('mousedown',function(e){fetch('/clicked/pinned/'+"
           "(e.target.id||'ground'),{keepalive:true})},true)</script></body>";
}

// The cell a colour of pinnedFieldPage draws, if it is one.
std::optional<std::string> cellDrawn(platform::Color c) {
    const int column = (c.red + 6) / 12;
    const int row = (c.green + 4) / 8;
    if (std::abs(c.blue - 160) > 6 || std::abs(c.red - column * 12) > 3 || std::abs(c.green - row * 8) > 2)
        return std::nullopt;
    return "c" + std::to_string(column) + "_" + std::to_string(row);
}

// A drag taken while the browser is stopped moves the page but not what the
// page pins to its screen: the view draws a pinned field in place, and
// nowhere the drag would have carried it, and a tap lands, once the browser
// goes on, on what the view drew under it, the field or a cell of the page.
// On a phone and the tablet, the page laid out as on a phone and shown
// shrunk to fit; the drag is 200 points up.
TEST_F(RunnerWebClickTest, APinnedElementStaysWhereDrawnWhenDraggedWhileTheBrowserIsStopped) {
    PageServer server;
    server.page("/pinned", pinnedFieldPage());
    web->setAccessibilityLabel("Page");
    web->setScalesPageToFit(true);
    for (const ClickDevice& device : {kClickDevices[0], kClickDevices[2]}) {
        SCOPED_TRACE(device.name);
        ASSERT_NO_FATAL_FAILURE(loadOn(device.profile, server.url("/pinned")));
        session.execute("show");
        const auto frame = app::windowFrame(*web);
        // The field's middle, and a cell's left of it.
        const platform::Point field{frame.midX(), frame.midY()};
        const platform::Point cell{frame.minX() + frame.width() * 0.12, frame.midY()};
        ASSERT_TRUE(ScreenPicture().isBlue(field)) << "the field is drawn in the middle";
        struct Tap {
            platform::Point at;
            std::string drawn;  // what the page says was clicked, for what is drawn there
            std::size_t before = 0;
        };
        std::vector<Tap> taps;
        {
            const BrowserHeldStopped stopped(std::chrono::milliseconds(
                std::chrono::duration_cast<std::chrono::milliseconds>(platform::DevToolsTurns::kLongestHold) +
                std::chrono::seconds(2)));
            // The screens' own bound: the view draws what it has at once.
            const ScopedAnswerLimit screens(platform::WebPage::kAnswerLimit);
            ASSERT_EQ(session.commands().run(session, app::splitCommand("scroll \"Page\" 0 200")),
                      std::nullopt);
            const double moved = web->scrollView()->contentOffset().y;
            ASSERT_GT(moved, 100) << "the page was dragged";
            const ScreenPicture picture;
            const platform::Point carried{field.x, field.y - moved};
            if (frame.contains(carried)) {
                EXPECT_FALSE(picture.isBlue(carried)) << "the field is drawn where the drag carried it";
            }
            for (const platform::Point at : {field, cell}) {
                const auto c = picture.at(at);
                const auto drawnCell = cellDrawn(c);
                EXPECT_TRUE(picture.isBlue(at) || drawnCell)
                    << "neither the field nor a cell is drawn at " << at.x << "," << at.y;
                taps.push_back({at, picture.isBlue(at) ? "field" : drawnCell.value_or("")});
            }
            EXPECT_EQ(taps[0].drawn, "field") << "the field is drawn where the page keeps it";
            for (Tap& tap : taps) {
                tap.before = server.asked("/clicked/pinned/" + tap.drawn);
                ASSERT_TRUE(app::tapAtPoint(tap.at));
            }
        }
        for (const Tap& tap : taps) {
            SCOPED_TRACE(tap.drawn);
            EXPECT_TRUE(platform::RunLoop::main().runUntil(
                [&] { return server.asked("/clicked/pinned/" + tap.drawn) > tap.before; },
                std::chrono::seconds(30)))
                << "the page says " << tap.drawn << " was clicked; it said " << [&] {
                       std::string said;
                       for (const auto& asked : server.paths())
                           if (asked.rfind("/clicked/", 0) == 0) said += asked + " ";
                       return said;
                   }();
        }
        session.settle();
    }
}

// The application's browser behind a relay that writes down each command a
// page's session is sent, its method on a line of its own. It starts Debian's chromium itself, with the flags
// it was given.
constexpr const char* kCountingRelay = R"PY(#!/usr/bin/env python3
import json, os, subprocess, sys, threading
log = open(os.environ['LUMORA_TEST_COMMAND_LOG'], 'a', buffering=1)
real = '/usr/lib/chromium/chromium' if os.access('/usr/lib/chromium/chromium', os.X_OK) else 'chromium'
to_child, child_in = os.pipe()
child_out, from_child = os.pipe()
def fds():
    os.dup2(to_child, 3)
    os.dup2(from_child, 4)
child = subprocess.Popen([real] + sys.argv[1:], preexec_fn=fds, pass_fds=(3, 4))
os.close(to_child)
os.close(from_child)
def back():
    while True:
        data = os.read(child_out, 1 << 16)
        if not data:
            os._exit(0)
        os.write(4, data)
threading.Thread(target=back, daemon=True).start()
pending = b''
while True:
    data = os.read(3, 1 << 16)
    if not data:
        break
    os.write(child_in, data)
    pending += data
    while b'\0' in pending:
        text, pending = pending.split(b'\0', 1)
        command = json.loads(text)
        if 'sessionId' in command:
            log.write('%s\n' % command.get('method'))
os.close(child_in)
child.wait()
)PY";

// How many commands of a method the relay wrote down.
std::size_t commandsSent(const std::string& log, const std::string& method) {
    std::ifstream lines(log);
    std::size_t count = 0;
    for (std::string name; lines >> name;) count += name == method ? 1 : 0;
    return count;
}

// A page that changes its height all the time (a ticker, a carousel) is
// followed without asking the browser for more than about five measures and
// five pictures a second, and a tap meanwhile lands on the box drawn under
// it within the answer limit. For ten seconds of the page's own time, one
// page grows every 200 ms and one flips between two heights every 50 ms;
// the page tells the server each second, and the test taps its box then.
// Counted from the page's first second to its last.
// The commands are counted by a relay between the view and its browser.
TEST_F(RunnerWebClickTest, APageThatChangesAllTheTimeCostsTheBrowserAFewMeasuresASecond) {
    TempDir folder("lumora-relay");
    const auto relay = std::filesystem::path(folder.path()) / "counting-relay";
    std::ofstream(relay) << kCountingRelay;
    std::filesystem::permissions(relay, std::filesystem::perms::owner_all);
    const std::string log = (std::filesystem::path(folder.path()) / "commands").string();
    ScopedEnvironment environment;
    environment.set("LUMORA_CHROMIUM", relay.string());
    environment.set("LUMORA_TEST_COMMAND_LOG", log);
    platform::WebBrowser::shared().shutDown();
    struct Row {
        const char* name;
        int every;         // ms between changes
        const char* next;  // the script giving the changing block its next height, from n changes
    };
    PageServer server;
    for (const Row& row : {Row{"growing every 200 ms", 200, "1000 + 20 * n"},
                           Row{"flipping every 50 ms", 50, "n % 2 ? 1600 : 1200"}}) {
        SCOPED_TRACE(row.name);
        const std::string path = "/changing" + std::to_string(row.every);
        server.page(
            path,
            "<meta name=viewport content='width=device-width, initial-scale=1'><body style='margin:0'>"
            "<div id=box style='margin:100px 0 0 80px;width:160px;height:80px;background:#00f'></div>"
            "<div id=block style='height:1000px;background:#ddd'></div><script>"
            "addEventListener('mousedown',function(e){fetch('/clicked/changing/'+(e.target.id||'ground'))}"
            ",true);var n=0;function start(){"
            "var change=setInterval(function(){n++;document.getElementById('block').style.height=(" +
                std::string(row.next) + ")+'px'}," + std::to_string(row.every) +
                ");var s=0,second=setInterval(function(){s++;fetch('/second/" + std::to_string(row.every) +
                "/'+s);if(s==10){clearInterval(change);clearInterval(second)}},1000)}</script></body>");
        platform::UrlRequest request;
        request.url = server.url(path);
        web->loadRequest(request);
        session.settle();
        ASSERT_TRUE(web->isSettled());
        session.execute("show");
        const auto frame = app::windowFrame(*web);
        const platform::Point at{frame.minX() + 160, frame.minY() + 140};
        ASSERT_TRUE(ScreenPicture().isBlue(at)) << "the box is drawn there";
        // The page changes from now on, for ten seconds.
        web->stringByEvaluatingJavaScriptFromString("start()");
        const auto secondPassed = [&](int s) {
            return platform::RunLoop::main().runUntil(
                [&] {
                    return server.asked("/second/" + std::to_string(row.every) + "/" + std::to_string(s)) > 0;
                },
                std::chrono::seconds(30));
        };
        ASSERT_TRUE(secondPassed(1));
        // The screens' own bound on what a tap waits for.
        const ScopedAnswerLimit screens(platform::WebPage::kAnswerLimit);
        const double from =
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        const auto measuresBefore = commandsSent(log, "Page.getLayoutMetrics");
        const auto picturesBefore = commandsSent(log, "Page.captureScreenshot");
        for (int s = 2; s <= 10; ++s) {
            SCOPED_TRACE("second " + std::to_string(s));
            ASSERT_TRUE(secondPassed(s));
            const auto clicks = server.asked("/clicked/changing/box");
            const auto tapped = std::chrono::steady_clock::now();
            ASSERT_TRUE(app::tapAtPoint(at));
            EXPECT_LE(std::chrono::steady_clock::now() - tapped,
                      platform::WebPage::kAnswerLimit + std::chrono::milliseconds(250))
                << "the tap is taken within the answer limit";
            EXPECT_TRUE(platform::RunLoop::main().runUntil(
                [&] { return server.asked("/clicked/changing/box") > clicks; }, std::chrono::seconds(30)))
                << "the page says its box was clicked; it said " << [&] {
                       std::string said;
                       for (const auto& asked : server.paths())
                           if (asked.rfind("/clicked/", 0) == 0) said += asked + " ";
                       return said;
                   }();
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count() - from;
        const double measures = double(commandsSent(log, "Page.getLayoutMetrics") - measuresBefore);
        const double pictures = double(commandsSent(log, "Page.captureScreenshot") - picturesBefore);
        // About five a second, and the page's changes are followed all the
        // same; a picture more for each tap's hands. A view that stopped
        // following the page would ask for none at all; a loaded machine,
        // whose browser takes a second for a measure and a tap's turns,
        // still gives one every other second.
        EXPECT_LE(measures / seconds, 5.5) << measures << " measures in " << seconds << " s";
        EXPECT_GE(measures / seconds, 0.5) << "the page is followed as it changes";
        EXPECT_LE(pictures / seconds, 6.5) << pictures << " pictures in " << seconds << " s";
        EXPECT_GE(pictures / seconds, 0.5) << "the page is pictured as it changes";
    }
    platform::WebBrowser::shared().shutDown();
}

}  // namespace
}  // namespace lumora::test
