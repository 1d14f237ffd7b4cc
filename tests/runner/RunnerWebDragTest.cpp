// A drag of the runner on a web view moves its page as a finger does, by
// the same offset as the browser page's wheel at the same place: the web
// view holds its page's scroll view inside it, not among its ancestors; a
// drag the page has no room for is refused in the wheel's words. A page
// wider than the view is shown fitted or reached by the drag.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/DeviceState.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/ScrollView.h"
#include "tests/runner/RunnerWebScreen.h"
#include "tests/support/LoopbackPages.h"
#include "tests/support/PageWidthCases.h"
#include "tests/support/WebLimits.h"
#include "tools/lumora-app/CommandText.h"
#include "tools/lumora-app/PointerInput.h"
#include "tools/lumora-app/ScreenTargets.h"

namespace lumora::test {
namespace {

// The devices a drag is judged on: a phone, and a tablet turned both ways.
struct Device {
    const char* name;
    const char* profile;
    bool landscape;
};
constexpr Device kDevices[] = {
    {"phone480", "phone480", false}, {"tablet", "tablet", false}, {"tablet turned", "tablet", true}};

class RunnerWebDragTest : public RunnerWebScreen {
protected:
    // The application runs on the device, turned as it says.
    static bool becomes(const Device& device) {
        app().setDeviceProfile(*platform::DeviceState::profileNamed(device.profile));
        return !device.landscape ||
               platform::ScreenInput::rotate(platform::DeviceOrientation::LandscapeLeft) ==
                   platform::InputResult::Done;
    }
    // Each look at the page (where it scrolled, what a click hit) is a
    // single check: a busy browser is waited for.
    ScopedAnswerLimit patient;
};

TEST_F(RunnerWebDragTest, ADragOnAWebViewMovesItsPageAsTheWheelDoes) {
    web->setAccessibilityLabel("Wide page");
    // Three times the view's width, and no taller than it.
    web->loadHTMLString("<body style='margin:0'><div style='width:960px;height:40px'>wide</div></body>", "");
    ASSERT_TRUE(
        platform::RunLoop::main().runUntil([this] { return web->isSettled(); }, std::chrono::seconds(60)));
    ASSERT_EQ(web->scrollView()->contentSize().width, 960);
    // The page's own scroll position, as the browser has it.
    const auto pageScrollX = [this] {
        return web->stringByEvaluatingJavaScriptFromString("String(scrollX)").value_or("");
    };
    session.execute("show");
    ASSERT_FALSE(printed.empty());
    ASSERT_NE(printed.front().find("[1] WebView \"Wide page\""), std::string::npos) << printed.front();
    struct Step {
        double dx;
        double dy;
        bool moves;
        double x;  // the page's offset after it
    };
    const std::vector<Step> steps = {
        {300, 0, true, 300},
        // To the line's end, and no further.
        {100000, 0, true, 640},
        {100000, 0, false, 640},
        // Nothing below the page, nor above it.
        {0, 50, false, 640},
        {0, -50, false, 640},
        {-100000, 0, true, 0},
        {-10, 0, false, 0},
    };
    // Each way of dragging, from the page's start.
    struct Way {
        const char* name;
        std::function<std::optional<std::string>(double, double)> drag;  // what it refuses a drag with
    };
    const auto command = [this](const std::string& target) {
        return [this, target](double dx, double dy) {
            return session.commands().run(
                session, app::splitCommand("scroll " + target + " " + std::to_string(int(dx)) + " " +
                                           std::to_string(int(dy))));
        };
    };
    const std::vector<Way> ways = {
        {"the wheel",
         [this](double dx, double dy) -> std::optional<std::string> {
             if (session.scrollAt(app::windowFrame(*web).center(), dx, dy)) return std::nullopt;
             return std::string(app::kNothingScrolls);
         }},
        {"scroll N", command("1")},
        {"scroll \"name\"", command("\"Wide page\"")},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        for (const auto& s : steps) {
            SCOPED_TRACE(std::to_string(s.dx) + " " + std::to_string(s.dy));
            const auto refusal = way.drag(s.dx, s.dy);
            EXPECT_EQ(refusal, s.moves ? std::nullopt : std::optional<std::string>("nothing there scrolls"));
            EXPECT_EQ(web->scrollView()->contentOffset().x, s.x);
            EXPECT_EQ(web->scrollView()->contentOffset().y, 0);
            EXPECT_EQ(pageScrollX(), std::to_string(int(s.x))) << "the page itself moves";
        }
    }
}

// A page made for the device's width holding a block that many pixels
// wide, its last character the element "end" at the block's right edge.
std::string pageHolding(double width) {
    return "<meta name=viewport content='width=device-width'><body style='margin:0'>"
           "<div style='width:" +
           std::to_string(int(width)) +
           "px;height:120px;text-align:right;background:#0a0'>wide<span id=end>.</span></div></body>";
}

// A page that many pixels wide, its right end marked: a green block up to
// 24 pixels before it, on a red canvas (which also fills a page laid out
// wider than the block, as one without a viewport line is), its last
// character the element "end" at the block's right edge.
std::string pageEndingRed(double width, const std::string& meta) {
    const int w = static_cast<int>(width);
    return (meta.empty() ? std::string() : "<meta name=viewport content='" + meta + "'>") +
           "<html style='background:#f00'><body style='margin:0'><div style='width:" + std::to_string(w) +
           "px;height:600px;position:relative'><div style='width:" + std::to_string(w - 24) +
           "px;height:600px;background:#0a0'></div><span id=end style='position:absolute;right:0;top:0'>."
           "</span></div></body></html>";
}

// Every part of a page wider than the view is brought into the picture, as
// a finger reaches it, whatever viewport line the page carries. With one
// for the device's width at scale 1 (the line most pages carry), one for the
// device's width, or none, the page is laid out as on a phone and shown at
// the smallest scale the browser shows a page at, fitted to the view, so a
// page up to four times the view's width shows whole and takes no sideways
// drag; a wider one, shown at a quarter, and a page zoomed out to fit move
// by the drag to their end and back. A page that may not be scaled
// (user-scalable=no) or not below its own scale (minimum-scale=1) is shown
// at its own scale, as the platform shows it, and dragged to its end and
// back whatever its width. A drag is taken only when what is drawn
// moves, and refused in the wheel's words otherwise, also when the screen
// holding the web view scrolls the other way. Served by address, each row
// is judged by the picture: the page's right end is drawn at the picture's
// right edge at once, or after the drag. On a phone and on a tablet turned
// both ways.
TEST_F(RunnerWebDragTest, WhatAWidePageHoldsIsShownFittedOrReachedByADrag) {
    struct Row {
        const char* name;
        double views;    // the page's block, in the view's widths
        double plus;     // and points more
        bool zoomedOut;  // fitted with zoomToFitWidth, as a preview does
        bool moves;
    };
    const std::vector<Row> rows = {
        {"the view and 80", 1, 80, false, false},
        {"three views", 3, 0, false, false},
        {"five views", 5, 0, false, true},
        {"three views zoomed out to fit", 3, 0, true, true},
    };
    const std::vector<std::string> metas = {"width=device-width, initial-scale=1", "width=device-width", ""};
    // Two lines that keep a page at its own scale: not shrunk to fit, it
    // moves by a drag to every part (a page that moves all the same, as
    // five views do, shows nothing new with them).
    const std::vector<std::string> ownScale = {"width=device-width, initial-scale=1, user-scalable=no",
                                               "width=device-width, initial-scale=1, minimum-scale=1"};
    const auto linesOf = [&](const Row& row) {
        if (row.zoomedOut) return std::vector<std::string>{metas[1]};
        auto lines = metas;
        if (!row.moves) lines.insert(lines.end(), ownScale.begin(), ownScale.end());
        return lines;
    };
    const auto atItsOwnScale = [&](const std::string& meta) {
        return std::find(ownScale.begin(), ownScale.end(), meta) != ownScale.end();
    };
    const std::optional<std::string> refused = std::string(app::kNothingScrolls);
    const auto pageScrollX = [this] {
        return std::stod(web->stringByEvaluatingJavaScriptFromString("String(scrollX)").value_or("-1"));
    };
    // A drag is a step of the runner: it ends with the page drawn as it
    // now shows. The person's drag is judged by the picture too.
    struct Way {
        const char* name;
        std::function<std::optional<std::string>(double)> drag;  // sideways, by dx
        bool pictured;
    };
    const std::vector<Way> ways = {
        {"scroll \"name\"",
         [this](double dx) {
             auto refusal = session.commands().run(
                 session, app::splitCommand("scroll \"Wide page\" " + std::to_string(int(dx)) + " 0"));
             session.settle();
             return refusal;
         },
         true},
        {"the wheel",
         [this](double dx) -> std::optional<std::string> {
             const bool moved = session.scrollAt(app::windowFrame(*web).center(), dx, 0);
             session.settle();
             if (moved) return std::nullopt;
             return std::string(app::kNothingScrolls);
         },
         false},
    };
    // What the picture draws at the view's edges, at the block's height:
    // the page's right end (red) at its right edge, the page's start (green)
    // at its left.
    struct Edges {
        bool start;
        bool end;
    };
    const auto edgesDrawn = [this] {
        const auto frame = app::windowFrame(*web);
        const ScreenPicture picture;
        return Edges{picture.isGreen({frame.minX() + 2, frame.minY() + 40}),
                     picture.isRed({frame.maxX() - 2, frame.minY() + 40})};
    };
    PageServer server;
    int pages = 0;
    web->setAccessibilityLabel("Wide page");
    web->setScalesPageToFit(true);
    for (const Device& device : kDevices) {
        SCOPED_TRACE(device.name);
        ASSERT_TRUE(becomes(device));
        // The screen scrolls up and down, never sideways.
        const auto window = app().keyWindow()->bounds();
        const auto below = platform::Rect::make(0, 64, window.width(), window.height() - 64);
        auto holder = std::make_shared<platform::ScrollView>(below);
        holder->setContentSize({below.width(), below.height() + 100});
        screen->view()->addSubview(holder);
        holder->addSubview(web);
        web->setFrame(platform::Rect::make(0, 0, below.width(), below.height()));
        for (const auto& row : rows) {
            for (const auto& meta : linesOf(row)) {
                SCOPED_TRACE(std::string(row.name) + ", viewport line: " + (meta.empty() ? "none" : meta));
                const bool moves = row.moves || atItsOwnScale(meta);
                const std::string path = "/page" + std::to_string(++pages);
                server.page(path, pageEndingRed(row.views * below.width() + row.plus, meta));
                platform::UrlRequest request;
                request.url = server.url(path);
                web->loadRequest(request);
                session.settle();
                ASSERT_TRUE(web->isSettled());
                if (row.zoomedOut) {
                    web->zoomToFitWidth(web->pageSize().value_or(platform::Size{}).width);
                    session.settle();
                }
                session.execute("show");
                const auto atOnce = edgesDrawn();
                EXPECT_TRUE(atOnce.start) << "the page's start is drawn";
                EXPECT_EQ(atOnce.end, !moves) << "the page's right end is drawn at once";
                for (const auto& way : ways) {
                    SCOPED_TRACE(way.name);
                    EXPECT_EQ(way.drag(-200), refused) << "nothing left of the page's start";
                    EXPECT_EQ(way.drag(100000), moves ? std::nullopt : refused);
                    EXPECT_EQ(pageScrollX() > 0, moves) << "the page itself moves";
                    EXPECT_EQ(web->scrollView()->contentOffset().x > 0, moves);
                    EXPECT_TRUE(showsPageEnd(*web)) << "its last character is reached";
                    if (way.pictured) {
                        EXPECT_TRUE(edgesDrawn().end) << "the page's right end is drawn after the drag";
                    }
                    EXPECT_EQ(way.drag(200), refused) << "nothing right of the page's end";
                    if (!moves) continue;
                    EXPECT_EQ(way.drag(-100000), std::nullopt);
                    EXPECT_EQ(pageScrollX(), 0);
                    EXPECT_EQ(web->scrollView()->contentOffset().x, 0);
                    if (!way.pictured) continue;
                    const auto back = edgesDrawn();
                    EXPECT_TRUE(back.start && !back.end) << "the drag moved what is drawn back";
                }
            }
        }
        holder->removeFromSuperview();
    }
}

// A page made for the device's width, green, 320 pixels wide and 1200 high,
// that grows a second after its load: a block 3000 pixels high below it, or
// one 1600 pixels wide above it; blue, its far end (its last 24 pixels that
// way) red. The page's title then says so.
std::string pageGrowing(bool wider) {
    const std::string block =
        wider ? "width:1600px;height:300px;background:linear-gradient(to right,#00f calc(100% - 24px),#f00 0)"
              : "width:320px;height:3000px;background:linear-gradient(#00f calc(100% - 24px),#f00 0)";
    const std::string place = wider ? "insertBefore(b,document.body.firstChild)" : "appendChild(b)";
    return "<meta name=viewport content='width=device-width, initial-scale=1'><body style='margin:0'>"
           "<div style='width:320px;height:1200px;background:#0a0'></div><script>"
           "addEventListener('load',function(){setTimeout(function(){var b=document.createElement('div');"
           "b.style.cssText='" +
           block + "';document.body." + place + ";document.title='grown'},1000)})</script></body>";
}

// A page that grows after its load's end is followed as it grows: one that
// grows wider is fitted anew, and drags reach every part of it, each taken
// only while the page moves and refused once it truly has nothing further
// that way. Served by address, each row is judged by the picture: after
// the drags, the new part's far end is drawn at the view's far edge. On a
// phone and on a tablet turned both ways.
TEST_F(RunnerWebDragTest, APageThatGrowsAfterItsLoadIsDraggedToItsNewEnd) {
    struct Row {
        const char* name;
        bool wider;
    };
    PageServer server;
    int pages = 0;
    web->setAccessibilityLabel("Growing page");
    web->setScalesPageToFit(true);
    const auto scrolled = [this] {
        return web->stringByEvaluatingJavaScriptFromString("scrollX + ' ' + scrollY").value_or("");
    };
    for (const Device& device : kDevices) {
        SCOPED_TRACE(device.name);
        ASSERT_TRUE(becomes(device));
        const auto window = app().keyWindow()->bounds();
        web->setFrame(platform::Rect::make(0, 64, window.width(), window.height() - 64));
        web->layoutSubviews();
        for (const Row& row : {Row{"growing down", false}, Row{"growing wider", true}}) {
            SCOPED_TRACE(row.name);
            const std::string path = "/growing" + std::to_string(++pages);
            server.page(path, pageGrowing(row.wider));
            platform::UrlRequest request;
            request.url = server.url(path);
            web->loadRequest(request);
            session.settle();
            ASSERT_TRUE(web->isSettled());
            ASSERT_TRUE(platform::RunLoop::main().runUntil(
                [this] { return web->stringByEvaluatingJavaScriptFromString("document.title") == "grown"; },
                std::chrono::seconds(60)));
            session.settle();
            const std::string drag =
                row.wider ? "scroll \"Growing page\" 100000 0" : "scroll \"Growing page\" 0 100000";
            std::optional<std::string> refusal;
            int taken = 0;
            for (; taken < 5; ++taken) {
                const auto before = scrolled();
                refusal = session.commands().run(session, app::splitCommand(drag));
                session.settle();
                if (refusal) break;
                EXPECT_NE(scrolled(), before) << "a drag taken moves the page";
            }
            EXPECT_EQ(refusal, std::optional<std::string>(app::kNothingScrolls)) << "the page has an end";
            const auto frame = app::windowFrame(*web);
            const ScreenPicture picture;
            EXPECT_TRUE(row.wider ? picture.isRed({frame.maxX() - 2, frame.minY() + 40})
                                  : picture.isRed({frame.minX() + 2, frame.maxY() - 2}))
                << "the new part's far end is drawn";
        }
    }
}

// A page moved to its end and turned with the tablet follows the browser's
// new measure: five portrait widths fit across the turned view, whole, from
// their start, and a drag either way is refused; turned back, the page
// moves again, to its new end, by the screen layer's own drag at once.
TEST_F(RunnerWebDragTest, ATurnedPageIsMeasuredAnewAndDraggedAsItIsNowShown) {
    app().setDeviceProfile(*platform::DeviceState::profileNamed("tablet"));
    web->setAccessibilityLabel("Wide page");
    web->setScalesPageToFit(true);
    web->setFrame(platform::Rect::make(0, 64, 768, 900));
    web->loadHTMLString(pageHolding(5 * 768), "");
    ASSERT_TRUE(
        platform::RunLoop::main().runUntil([this] { return web->isSettled(); }, std::chrono::seconds(60)));
    session.execute("show");
    const auto drag = [this](int dx) {
        return session.commands().run(session,
                                      app::splitCommand("scroll \"Wide page\" " + std::to_string(dx) + " 0"));
    };
    const auto measuredAt = [this](double width) {
        return platform::RunLoop::main().runUntil(
            [this, width] { return web->scrollView()->contentSize().width == width; },
            std::chrono::seconds(60));
    };
    const std::optional<std::string> refused = std::string(app::kNothingScrolls);
    ASSERT_EQ(drag(100000), std::nullopt);
    ASSERT_GT(web->scrollView()->contentOffset().x, 0);
    // A quarter of 3,840 is wider than the portrait view, not than the turned one.
    web->setFrame(platform::Rect::make(0, 64, 1024, 640));
    web->layoutSubviews();
    ASSERT_TRUE(measuredAt(1024));
    EXPECT_EQ(web->scrollView()->contentOffset().x, 0) << "shown from its start, as the browser shows it";
    EXPECT_TRUE(showsPageEnd(*web));
    EXPECT_EQ(drag(-200), refused);
    EXPECT_EQ(drag(200), refused);
    web->setFrame(platform::Rect::make(0, 64, 768, 900));
    web->layoutSubviews();
    // The screen layer's own drag, at once after the turn, before the
    // browser's new measure is taken on the main thread: the page's drag
    // waits for it and goes no further than the page now reaches, a quarter
    // of 3,840 in a view of 768.
    web->scrollView()->setTag(7);
    EXPECT_EQ(platform::ScreenInput::scroll(7, 100000, 0), platform::InputResult::Done);
    EXPECT_EQ(web->scrollView()->contentSize().width, 960);
    EXPECT_EQ(web->scrollView()->contentOffset().x, 960 - 768);
    EXPECT_TRUE(showsPageEnd(*web));
    ASSERT_TRUE(measuredAt(960));
    EXPECT_EQ(drag(100000), refused) << "at its end already";
}

}  // namespace
}  // namespace lumora::test
