// A step of the runner that starts a page's load ends only once that load
// has, and its picture shows the page: whether the screen shows its web
// view while the page comes, keeps it hidden until then or shows it in a
// popover, the description after the step holds the page, not a load under
// way; only a sign-in the page asks of the person ends the wait sooner.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/About/AboutViewController.h"
#include "App/Kit/Widgets/WidgetClasses.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Timer.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextFieldDelegate.h"
#include "Platform/UI/Web/WebBrowser.h"
#include "Platform/UI/Web/WebPage.h"
#include "Platform/UI/Web/WebPageLoad.h"
#include "Platform/UI/Web/WebViewDelegate.h"
#include "Simulator/WebTestSite.h"
#include "tests/runner/RunnerWebScreen.h"
#include "tests/support/LoopbackPages.h"
#include "tests/support/WebLimits.h"
#include "tools/lumora-app/ScreenNamed.h"
#include "tools/lumora-app/ScreenTargets.h"

namespace lumora::test {
namespace {

using platform::Rect;

// On the real clock, as the runner runs: the browser's answers come in real
// time, and a step's settling is measured in it.
class RunnerWebSettleTest : public RunnerWebScreen {
protected:
    void SetUp() override {
        RunnerWebScreen::SetUp();
        go = std::make_shared<platform::Button>(platform::ButtonType::System);
        go->setTitleForState("Go", platform::ControlStateNormal);
        go->setFrame(Rect::make(20, 100, 100, 44));
        go->addAction(platform::ControlEventTouchUpInside, [this](platform::Control&) {
            platform::UrlRequest request;
            request.url = page.url();
            web->loadRequest(request);
        });
        screen->view()->addSubview(go);
    }

    SlowPage page;
    std::shared_ptr<platform::Button> go;
};

// Wherever the web view is (shown while its page comes, hidden until then,
// on a screen in a tablet's popover, whose content is drawn in its bubble
// rather than in the window), the step ends with its page loaded, and, if
// shown, drawn.
TEST_F(RunnerWebSettleTest, AStepEndsOnceThePageItAskedForHasLoadedAndIsDrawn) {
    struct Place {
        const char* name;
        const char* device;
        bool hidden;
        bool inPopover;
    };
    for (const Place& place : {Place{"shown while loading", "phone480", false, false},
                               Place{"hidden while loading", "phone480", true, false},
                               Place{"in a popover", "tablet", false, true}}) {
        SCOPED_TRACE(place.name);
        app().setDeviceProfile(*platform::DeviceState::profileNamed(place.device));
        web->setHidden(place.hidden);
        std::shared_ptr<platform::PopoverController> popover;
        if (place.inPopover) {
            auto content = std::make_shared<platform::ViewController>();
            content->view()->setFrame(Rect::make(0, 0, 320, 480));
            content->view()->addSubview(go);
            content->view()->addSubview(web);
            popover = std::make_shared<platform::PopoverController>(content);
            popover->setPopoverContentSize({320, 480});
            ASSERT_TRUE(popover->presentPopoverFromRect(Rect::make(400, 100, 10, 10), screen->view(),
                                                        platform::PopoverArrowDirectionUp, false));
        }
        printed.clear();
        session.execute("tap \"Go\"");
        EXPECT_FALSE(web->isLoading()) << "the step ended while the page was loading";
        EXPECT_TRUE(web->isSettled());
        EXPECT_EQ(web->currentUrl(), page.url());
        ASSERT_FALSE(printed.empty());
        if (!place.hidden) {
            EXPECT_NE(printed.front().find("\"" + page.url() + "\""), std::string::npos) << printed.front();
            EXPECT_TRUE(ScreenPicture().isBlue(app::windowFrame(*web).center()))
                << "the step ended before the page was drawn";
        }
        EXPECT_EQ(printed.front().find("(loading)"), std::string::npos) << printed.front();
        if (popover) popover->dismissPopoverAnimated(false);
    }
}

// The about screen pushed inside a tablet's settings popover, as the
// settings push it: the step that pushed it ends with its page loaded and
// drawn, its heading in blue on the screen's picture.
TEST_F(RunnerWebSettleTest, AboutInATabletsPopoverEndsItsStepLoadedAndDrawn) {
    platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
    registerWidgetInterfaceClasses();
    app().setDeviceProfile(*platform::DeviceState::profileNamed("tablet"));
    auto settings = std::make_shared<platform::ViewController>();
    auto nav = platform::NavigationController::withRootViewController(settings);
    auto about = std::make_shared<platform::Button>(platform::ButtonType::System);
    about->setTitleForState("About", platform::ControlStateNormal);
    about->setFrame(Rect::make(20, 100, 200, 44));
    about->addAction(platform::ControlEventTouchUpInside, [&nav](platform::Control&) {
        nav->pushViewController(app::makeScreenNamed("AboutViewController"), false);
    });
    settings->view()->addSubview(about);
    auto popover = std::make_shared<platform::PopoverController>(nav);
    popover->setPopoverContentSize({320, 600});
    ASSERT_TRUE(popover->presentPopoverFromRect(Rect::make(20, 20, 10, 10), screen->view(),
                                                platform::PopoverArrowDirectionUp, false));
    session.execute("tap \"About\"");
    ASSERT_FALSE(printed.empty());
    EXPECT_NE(printed.front().find("LumoraWebView \"bundle:About.html\"\n"), std::string::npos)
        << "the step ended while the page was loading: " << printed.front();
    const auto pushed = std::dynamic_pointer_cast<AboutViewController>(nav->topViewController());
    ASSERT_TRUE(pushed);
    const auto frame = app::windowFrame(*pushed->webView());
    const ScreenPicture picture;
    bool blueHeading = false;
    for (double y = frame.minY(); y < frame.minY() + 60 && !blueHeading; ++y) {
        for (double x = frame.minX(); x < frame.maxX() && !blueHeading; ++x) {
            const auto c = picture.at({x, y});
            blueHeading = c.red < 40 && c.green > 120 && c.blue > 180;
        }
    }
    EXPECT_TRUE(blueHeading) << "the page is not drawn at the step's end";
    popover->dismissPopoverAnimated(false);
    platform::MainBundle::setResourcesFolder(std::nullopt);
}

// A browser slowed as a busy machine slows it (stopped with SIGSTOP for a
// second): the step ends with a picture of the page as the step left it,
// the browser's late picture used rather than asked anew, and in between
// nothing but the page as it is now laid out is drawn (the background
// otherwise), never the picture of the view's size before a turn,
// stretched. A browser that says nothing at all holds no step.
class RunnerWebPictureTest : public RunnerWebScreen {
protected:
    // Stops the browser now, and lets it go on after a second of the
    // runtime's clock, which the step's settling turns.
    void slowTheBrowser() {
        stopTheBrowser();
        resumeLater = platform::Timer::scheduledTimer(platform::seconds(1), false, [this] { resume(); });
    }
    // Stops the browser until resume().
    void stopTheBrowser() {
        const auto pid = platform::WebBrowser::shared().processId();
        ASSERT_TRUE(pid);
        ASSERT_EQ(::kill(*pid, SIGSTOP), 0);
        stopped = *pid;
    }
    // Stops the browser until resume(), and waits until what it sent before
    // it stopped has been read: a step that began before that heard it
    // talk, and took it for a busy browser rather than a silent one.
    void stopTheBrowserAndHearItOut() {
        stopTheBrowser();
        const auto connection = platform::WebBrowser::shared().runningConnection();
        ASSERT_TRUE(connection);
        ASSERT_TRUE(platform::RunLoop::main().runUntil(
            [&] { return std::chrono::steady_clock::now() - connection->lastHeard() >= kHeardOut; },
            std::chrono::seconds(5)))
            << "the stopped browser went on talking";
    }
    void resume() {
        if (stopped) ::kill(*stopped, SIGCONT);
        stopped.reset();
    }
    void TearDown() override {
        if (resumeLater) resumeLater->invalidate();
        resume();
        RunnerWebScreen::TearDown();
    }
    // The page: a green block 200 pixels wide at its left, blue beyond.
    // How long a stopped browser's connection stays quiet once what it sent
    // before has been read: its reader takes what comes at once.
    static constexpr auto kHeardOut = std::chrono::milliseconds(300);
    static constexpr const char* kPage =
        "<!DOCTYPE html><meta name=viewport content='width=device-width, initial-scale=1'>"
        "<body style='margin:0;background:#00f'><div style='width:200px;height:2000px;background:#0a0'>"
        "</div></body>";
    // The tablet's screen with the web view below its bar and a button "Go"
    // that loads the page into it.
    void placeThePage() {
        app().setDeviceProfile(*platform::DeviceState::profileNamed("tablet"));
        server.page("/page", kPage);
        const auto window = app().keyWindow()->bounds();
        web->setFrame(Rect::make(0, 64, window.width(), window.height() - 64));
        web->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth |
                                 platform::ViewAutoresizingFlexibleHeight);
        web->setScalesPageToFit(true);
        web->setAccessibilityLabel("Page");
        go = std::make_shared<platform::Button>(Rect::make(0, 20, 100, 44), platform::ButtonType::System);
        go->setTitleForState("Go", platform::ControlStateNormal);
        go->addAction(platform::ControlEventTouchUpInside, [this](platform::Control&) {
            platform::UrlRequest request;
            request.url = server.url("/page");
            web->loadRequest(request);
        });
        screen->view()->addSubview(go);
    }
    // Whether the screen draws the page as laid out now: green then blue
    // from its left, at the view's middle height.
    bool drawsThePage() const {
        const auto frame = app::windowFrame(*web);
        const double y = frame.midY();
        const ScreenPicture picture;
        return picture.isGreen({frame.minX() + 100, y}) && picture.isBlue({frame.minX() + 230, y}) &&
               picture.isBlue({frame.maxX() - 10, y});
    }
    // Whether the view draws a picture at all: any picture of the page, of
    // whatever layout, is blue at the view's right.
    bool drawsAPicture() const {
        const auto frame = app::windowFrame(*web);
        return ScreenPicture().isBlue({frame.maxX() - 10, frame.midY()});
    }

    PageServer server;
    std::shared_ptr<platform::Button> go;
    std::optional<pid_t> stopped;
    std::shared_ptr<platform::Timer> resumeLater;
};

struct StopAtLoadEnd : platform::WebViewDelegate {
    std::function<void()> atFinish;
    void webViewDidFinishLoad(platform::WebView&) override {
        if (atFinish) atFinish();
    }
};

TEST_F(RunnerWebPictureTest, AStepEndsWithAPictureOfThePageAsItIsNowLaidOut) {
    placeThePage();
    auto ends = std::make_shared<StopAtLoadEnd>();
    web->setDelegate(ends);

    // Slowed as the load ends, before the browser has drawn the page: it
    // talked during the step, so the step waits for it past the answer
    // limit.
    ends->atFinish = [this] { slowTheBrowser(); };
    session.execute("tap \"Go\"");
    ends->atFinish = nullptr;
    ASSERT_EQ(web->currentUrl(), server.url("/page"));
    EXPECT_TRUE(drawsThePage()) << "the loaded page is not drawn at the step's end";
    if (HasFailure()) return;

    // Slowed as the tablet turns: while the browser has not drawn the page
    // on its turned screen, a drawing shows no picture of it as it was. A
    // browser quiet from the step's start is waited for within the answer
    // limit, here one longer than its second of quiet: a busy browser, not
    // a silent one.
    const ScopedAnswerLimit longerThanTheQuiet(std::chrono::seconds(2));
    bool drawnMeanwhile = false;
    bool stretched = false;
    const auto look = platform::Timer::scheduledTimer(platform::seconds(0.3), false, [&] {
        ASSERT_TRUE(stopped) << "the browser went on too soon";
        const auto frame = app::windowFrame(*web);
        const ScreenPicture picture;
        drawnMeanwhile = true;
        // The green block, 200 points wide, stretched with the view.
        stretched = picture.isGreen({frame.minX() + 230, frame.midY()});
        EXPECT_FALSE(picture.isBlue({frame.maxX() - 10, frame.midY()})) << "a picture of another layout";
    });
    slowTheBrowser();
    session.execute("rotate landscape");
    look->invalidate();
    ASSERT_EQ(web->bounds().width(), 1024) << "the view did not turn";
    EXPECT_TRUE(drawnMeanwhile);
    EXPECT_FALSE(stretched) << "the picture of the view's size before the turn was drawn stretched";
    EXPECT_TRUE(drawsThePage()) << "the turned page is not drawn at the step's end";
}

// A browser that says nothing at all (stopped, as a hung one is) holds no
// step for longer than a question to it is held: a turn and a drag each end
// after about the answer limit, the view showing its background rather
// than a picture of another layout, and once the browser goes on the view
// draws the page as the steps left it.
TEST_F(RunnerWebPictureTest, ASilentBrowserHoldsNoStepAndThePageIsDrawnOnceItGoesOn) {
    placeThePage();
    session.execute("tap \"Go\"");
    ASSERT_EQ(web->currentUrl(), server.url("/page"));
    ASSERT_TRUE(drawsThePage()) << "the loaded page is not drawn at the step's end";

    stopTheBrowserAndHearItOut();
    const auto limit = platform::WebPage::answerLimit();
    struct Step {
        const char* line;
        bool turns;
    };
    for (const Step& step : {Step{"rotate landscape", true}, Step{"scroll \"Page\" 0 200", false},
                             Step{"rotate portrait", true}}) {
        SCOPED_TRACE(step.line);
        printed.clear();
        const auto began = std::chrono::steady_clock::now();
        session.execute(step.line);
        const auto took = std::chrono::steady_clock::now() - began;
        EXPECT_FALSE(session.failed()) << (printed.empty() ? std::string() : printed.front());
        // It waited for the picture as long as a question to the browser
        // waits, and no longer than a person would bear.
        EXPECT_GE(took, limit * 9 / 10);
        EXPECT_LT(took, std::chrono::seconds(2)) << "the step waited for a silent browser";
        if (step.turns) {
            EXPECT_FALSE(drawsAPicture()) << "a picture of another layout";
        }
    }
    ASSERT_TRUE(stopped) << "the browser went on during the steps";
    EXPECT_EQ(web->scrollView()->contentOffset().y, 200) << "the drag was not taken";

    resume();
    // The browser catches up with what the steps asked of it, and the view
    // draws the page as they left it.
    ASSERT_TRUE(platform::RunLoop::main().runUntil([this] { return web->hasCurrentPicture(); },
                                                   std::chrono::seconds(60)));
    session.execute("show");
    EXPECT_EQ(web->bounds().width(), 768);
    EXPECT_TRUE(drawsThePage()) << "the page is not drawn once the browser went on";
}

// What a step waits for is what the screen layer paints, by the rule its
// drawing follows: a page inside a view that is not drawn (hidden, or wholly
// transparent), or, for its picture, a page not drawn itself, holds no step,
// however long its load or its browser takes. (A page hidden itself still
// holds the step while it loads: the test above.)
TEST_F(RunnerWebPictureTest, APageThatIsNotDrawnHoldsNoStep) {
    using platform::View;
    struct Case {
        const char* name;
        // The step loads a page that never comes, or else changes the
        // page's layout while the browser is stopped, so that no picture of
        // it comes.
        bool load;
        std::function<void(View& cover, View& page)> hide;
    };
    const Case cases[] = {
        {"a load in a hidden view", true, [](View& cover, View&) { cover.setHidden(true); }},
        {"a load in a transparent view", true, [](View& cover, View&) { cover.setAlpha(0); }},
        {"a picture of a hidden page", false, [](View&, View& page) { page.setHidden(true); }},
        {"a picture of a transparent page", false, [](View&, View& page) { page.setAlpha(0); }},
        {"a picture in a transparent view", false, [](View& cover, View&) { cover.setAlpha(0); }},
    };
    server.page("/page", kPage);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A view of its own for each case: one the browser was stopped
        // under is not asked to draw again.
        auto cover = std::make_shared<View>(Rect::make(0, 100, 320, 380));
        screen->view()->addSubview(cover);
        web->removeFromSuperview();
        web = std::make_shared<platform::WebView>(Rect::make(0, 0, 320, 300));
        cover->addSubview(web);
        platform::UrlRequest request;
        request.url = server.url("/page");
        web->loadRequest(request);
        session.execute("show");
        ASSERT_TRUE(drawsThePage());
        // A page of its own that never comes.
        auto held = std::make_unique<PageServer>();
        auto trigger =
            std::make_shared<platform::Button>(Rect::make(0, 20, 100, 44), platform::ButtonType::System);
        trigger->setTitleForState("Go", platform::ControlStateNormal);
        trigger->addAction(platform::ControlEventTouchUpInside, [&](platform::Control&) {
            if (c.load) {
                platform::UrlRequest never;
                never.url = held->url("/slow");
                web->loadRequest(never);
            } else {
                web->setFrame(Rect::make(0, 0, 300, 280));
            }
        });
        screen->view()->addSubview(trigger);
        c.hide(*cover, *web);
        if (!c.load) {
            const auto pid = platform::WebBrowser::shared().processId();
            ASSERT_TRUE(pid);
            ASSERT_EQ(::kill(*pid, SIGSTOP), 0);
            stopped = *pid;
        }
        const auto start = std::chrono::steady_clock::now();
        session.execute("tap \"Go\"");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5))
            << "the step waited for a page that is not drawn";
        resume();
        held.reset();
        web->stopLoading();
        trigger->removeFromSuperview();
        cover->removeFromSuperview();
    }
}

// A page that never rests: a green link (to `to`) 200 by 80 CSS pixels at
// its top, 1500 pixels of blue, then a block whose height `next` gives
// anew every `every` ms, from n changes. Each mousedown tells the server
// what it hit, as /clicked/<name>/<element id, or the ground>.
std::string restlessPage(const std::string& name, const std::string& to, int every, const std::string& next) {
    return "<meta name=viewport content='width=device-width, initial-scale=1'><body style='margin:0'>"
           "<a id=link href='" +
           to +
           "' style='display:block;width:200px;height:80px;background:#0a0'></a>"
           "<div style='height:1500px;background:#00f'></div><div id=block style='height:100px;"
           "background:#ddd'></div><script>addEventListener('mousedown',function(e){fetch('/clicked/" +
           name +
           "/'+(e.target.id||'ground'),{keepalive:true})},true);var n=0;setInterval(function(){n++;"
           "document.getElementById('block').style.height=(" +
           next + ")+'px'}," + std::to_string(every) + ")</script></body>";
}

// A page that never rests (a block flipping between 100 and 900 pixels
// every 50 ms, or growing 40 pixels every 200 ms) holds a step no longer
// than about one picture: on the tablet turned both ways and on phone480,
// `show`, a drag down and back and a tap on its link each end within
// about one picture's time (bounded below the ten-second wait), the step's picture showing the page as the
// step left it, and the tap lands on the link drawn under it, which takes the view to the page it names (one
// that never rests either), drawn.
TEST_F(RunnerWebSettleTest, APageThatNeverRestsHoldsAStepAboutOnePicture) {
    // Below the ten seconds a step waited for a picture taken after the
    // page's newest change, which never came. On a quiet machine a step
    // takes well under two seconds; on one loaded several times over (a
    // stress run) a tablet's pictures and the runner's own turns took up to
    // five, and the tap's step also loads and draws the page its link names.
    constexpr auto kBound = std::chrono::seconds(8);
    struct Page {
        const char* name;
        int every;
        const char* next;
    };
    struct Device {
        const char* name;
        const char* profile;
        bool landscape;
    };
    PageServer server;
    for (const Device& device : {Device{"tablet", "tablet", false}, Device{"tablet turned", "tablet", true},
                                 Device{"phone480", "phone480", false}}) {
        SCOPED_TRACE(device.name);
        app().setDeviceProfile(*platform::DeviceState::profileNamed(device.profile));
        if (device.landscape) session.execute("rotate landscape");
        for (const Page& restless :
             {Page{"flipping", 50, "n % 2 ? 900 : 100"}, Page{"growing", 200, "100 + 40 * n"}}) {
            SCOPED_TRACE(restless.name);
            const std::string start = std::string("/") + restless.name;
            const std::string next = start + "/next";
            server.page(start, restlessPage(restless.name, next, restless.every, restless.next));
            server.page(next, restlessPage(std::string(restless.name) + "-next", start, restless.every,
                                           restless.next));
            // A view of its own below a bar, as wide as the screen.
            web->removeFromSuperview();
            const auto window = app().keyWindow()->bounds();
            web =
                std::make_shared<platform::WebView>(Rect::make(0, 64, window.width(), window.height() - 64));
            web->setScalesPageToFit(true);
            web->setAccessibilityLabel("Page");
            screen->view()->addSubview(web);
            platform::UrlRequest request;
            request.url = server.url(start);
            web->loadRequest(request);
            session.execute("show");
            ASSERT_EQ(web->currentUrl(), server.url(start));
            const auto frame = app::windowFrame(*web);
            const platform::Point onTheLink{frame.minX() + 100, frame.minY() + 40};
            const platform::Point belowIt{frame.minX() + 100, frame.minY() + 200};
            struct Step {
                std::string line;
                // What the picture shows at the link's place then: the link
                // (green), or the blue below it, dragged there.
                bool linkDrawn;
            };
            const std::string point =
                "point " + std::to_string(int(onTheLink.x)) + " " + std::to_string(int(onTheLink.y));
            for (const Step& step : {Step{"show", true}, Step{"scroll \"Page\" 0 300", false},
                                     Step{"scroll \"Page\" 0 -300", true}, Step{point, true}}) {
                SCOPED_TRACE(step.line);
                const bool tap = step.line == point;
                const auto clicks = server.asked("/clicked/" + std::string(restless.name) + "/link");
                printed.clear();
                const auto began = std::chrono::steady_clock::now();
                session.execute(step.line);
                const auto took = std::chrono::steady_clock::now() - began;
                ASSERT_FALSE(session.failed()) << (printed.empty() ? std::string() : printed.front());
                EXPECT_LT(took, kBound)
                    << "the step took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                    << " ms";
                const ScreenPicture picture;
                EXPECT_EQ(picture.isGreen(onTheLink), step.linkDrawn) << "the link is drawn there";
                EXPECT_TRUE(picture.isBlue(belowIt)) << "the page is drawn below the link";
                if (!tap) continue;
                // Landed on the link drawn under it, whose page the step ended on.
                EXPECT_TRUE(platform::RunLoop::main().runUntil(
                    [&] { return server.asked("/clicked/" + std::string(restless.name) + "/link") > clicks; },
                    std::chrono::seconds(30)))
                    << "the page says its link was clicked";
                EXPECT_EQ(web->currentUrl(), server.url(next)) << "the step ended before the link's page";
                ASSERT_FALSE(printed.empty());
                EXPECT_NE(printed.front().find("\"" + server.url(next) + "\""), std::string::npos)
                    << printed.front();
            }
        }
        if (device.landscape) session.execute("rotate portrait");
    }
}

// The return key of an address field loads the page, as the web source's
// does.
struct LoadOnReturn : platform::TextFieldDelegate {
    std::function<void()> load;
    bool textFieldShouldReturn(platform::TextField&) override {
        load();
        return true;
    }
};

// A browser stopped for longer than the silence limit, as a machine busy
// with other work may hold it, right after the return key asked for a page,
// or after the page's load ended and before its first picture: the steps
// meanwhile go on, and once it goes on the page is requested, loaded and
// drawn, in the picture of the step it went on in or of the next.
TEST_F(RunnerWebPictureTest, APageIsDrawnOnceABrowserStoppedAtItsLoadGoesOn) {
    // Past the silence limit, as the busy machine held it.
    const auto stoppedFor = platform::seconds(platform::WebPageLoad::silenceSeconds() + 2);
    placeThePage();
    struct Row {
        const char* name;
        bool atTheEnd;
    };
    for (const Row& row : {Row{"right after the return key", false},
                           Row{"after the load's end, before its first picture", true}}) {
        SCOPED_TRACE(row.name);
        // A view of its own: nothing of a page before is drawn.
        auto frame = web->frame();
        web->removeFromSuperview();
        web = std::make_shared<platform::WebView>(frame);
        web->setScalesPageToFit(true);
        screen->view()->addSubview(web);
        PageServer pages;
        pages.page("/page", kPage);
        const auto stopFor = [&] {
            stopTheBrowser();
            resumeLater = platform::Timer::scheduledTimer(stoppedFor, false, [this] { resume(); });
        };
        auto ends = std::make_shared<StopAtLoadEnd>();
        bool stoppedAtTheEnd = false;
        if (row.atTheEnd)
            ends->atFinish = [&] {
                if (!std::exchange(stoppedAtTheEnd, true)) stopFor();
            };
        web->setDelegate(ends);
        auto field = std::make_shared<platform::TextField>(Rect::make(120, 20, 300, 40));
        field->setAccessibilityLabel("Address");
        auto onReturn = std::make_shared<LoadOnReturn>();
        onReturn->load = [&] {
            platform::UrlRequest request;
            request.url = pages.url("/page");
            web->loadRequest(request);
            if (!row.atTheEnd) stopFor();
        };
        field->setDelegate(onReturn);
        screen->view()->addSubview(field);
        session.execute("tap \"Address\"");
        session.execute("return");
        // The steps a person takes meanwhile each answer.
        for (int step = 0; stopped && step < 60; ++step) session.execute("show");
        ASSERT_FALSE(stopped) << "the browser never went on";
        if (!drawsThePage()) session.execute("show");
        EXPECT_EQ(pages.asked("/page"), 1u) << "the page was not asked for once";
        EXPECT_EQ(web->currentUrl(), pages.url("/page"));
        EXPECT_FALSE(web->isLoading());
        EXPECT_TRUE(drawsThePage()) << "the page is not drawn once the browser went on";
        field->removeFromSuperview();
    }
}

// A page's sign-in, held as the web source holds it: its prompt asks the
// person for a name and a password.
struct SignInPrompt : platform::WebViewDelegate {
    void webViewDidReceiveAuthenticationChallenge(
        platform::WebView&, std::shared_ptr<platform::WebAuthenticationChallenge> asked) override {
        challenge = std::move(asked);
        prompt = std::make_shared<platform::AlertView>("Authentication Required", "",
                                                       std::weak_ptr<platform::AlertViewDelegate>{}, "Cancel",
                                                       std::vector<std::string>{"Log In"});
        prompt->setAlertViewStyle(platform::AlertViewStyle::LoginAndPasswordInput);
        prompt->show();
    }
    std::shared_ptr<platform::WebAuthenticationChallenge> challenge;
    std::shared_ptr<platform::AlertView> prompt;
};

// A load that waits for the person, as a page's sign-in does while its
// prompt asks for a name and a password, is no load the runner waits on:
// each step while the prompt is up goes on at once rather than after the
// runner's limit for a page. Answered, the page holds the step again until
// it has come. (Any other alert, a wait box among them, leaves the page
// holding the step: RunnerReachTest.)
class RunnerWebSignInTest : public RunnerWebScreen {};

TEST_F(RunnerWebSignInTest, ThePagesOwnSignInPromptLetsTheStepEndWhileThePageWaits) {
    sim::WebTestSite site;
    ASSERT_TRUE(site.start());
    auto prompt = std::make_shared<SignInPrompt>();
    web->setDelegate(prompt);
    platform::UrlRequest request;
    request.url = site.url("/protected");
    web->loadRequest(request);
    app::AppSession::runUntilIdle(platform::seconds(0.3));
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return prompt->challenge != nullptr; },
                                                   platform::seconds(60)))
        << "the page never asked for a sign-in";
    EXPECT_TRUE(web->waitsForSignIn());
    app::AppSession::runUntilIdle(platform::seconds(2));
    EXPECT_TRUE(app::AppSession::applicationIdle(platform::seconds(0.1)))
        << "the prompt is up: the load waits for the person";
    EXPECT_FALSE(web->isSettled());

    prompt->challenge->useCredential({sim::WebTestSite::kUser, sim::WebTestSite::kPassword});
    prompt->prompt->dismissWithClickedButtonIndex(1, false);
    EXPECT_FALSE(web->waitsForSignIn());
    session.settle();
    EXPECT_TRUE(web->isSettled()) << "the step ended before the signed-in page came";
    EXPECT_EQ(site.challenges(), 1);
}

}  // namespace
}  // namespace lumora::test
