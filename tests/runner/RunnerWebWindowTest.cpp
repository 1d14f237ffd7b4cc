// A page the person's tap opens for another window (a link with a target, a
// click handler's window.open, a form with a target, sent with its data) is
// shown in the one web view, as a link followed there would be, and the
// step that tapped ends on it; a window a page opens by itself shows
// nothing; after the step the browser holds no other page.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/DeviceState.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/Web/WebBrowser.h"
#include "tests/runner/RunnerWebScreen.h"
#include "tests/support/LoopbackPages.h"
#include "tests/support/RealTimeTicker.h"
#include "tools/lumora-app/ScreenTargets.h"

namespace lumora::test {
namespace {

using Json = platform::DevToolsConnection::Json;

// At the page's own scale in a view 320 points wide, one CSS pixel a
// point, on a blue ground: four red blocks 200 wide and 60 high, each
// opening its page for another window: a link for a new one, a link for
// a named one, a click handler's window.open, and a form's button, the
// form sent with POST for a new window.
constexpr const char* kOpeningPage =
    "<!DOCTYPE html><meta name=viewport content='width=device-width, initial-scale=1'>"
    "<body style='margin:0;background:#00f'>"
    "<a href='/w/blank' target='_blank' style='display:block;width:200px;height:60px;background:#f00'>new</a>"
    "<a href='/w/named' target='other' "
    "style='display:block;width:200px;height:60px;background:#f00'>named</a>"
    "<a href='#' onclick=\"window.open('/w/opened'); return false\""
    " style='display:block;width:200px;height:60px;background:#f00'>opened</a>"
    "<form method=post action='/w/posted' target='_blank' style='margin:0'>"
    "<input type=hidden name=q value=word>"
    "<button style='display:block;width:200px;height:60px;border:0;background:#f00'>sent</button></form>"
    "</body>";
// A page that opens a window by itself as it loads, with no tap.
constexpr const char* kOpensByItself =
    "<!DOCTYPE html><meta name=viewport content='width=device-width, initial-scale=1'>"
    "<body style='margin:0;background:#00f'><p>opens a window</p>"
    "<script>window.open('/w/unasked')</script></body>";
// Where each window's page comes: green.
constexpr const char* kWindowsPage = "<!DOCTYPE html><body style='background:#0a0'><p>arrived</p>";

struct WindowDevice {
    const char* name;
    const char* profile;
    bool landscape;
};
constexpr WindowDevice kWindowDevices[] = {
    {"phone480", "phone480", false}, {"tablet", "tablet", false}, {"tablet turned", "tablet", true}};

// The browser's page targets, by id, and those a page opened (windows).
std::set<std::string> browserPages(bool windowsOnly = false) {
    std::set<std::string> pages;
    auto conn = platform::WebBrowser::shared().runningConnection();
    if (!conn) return pages;
    const auto reply = conn->call("Target.getTargets", Json::object());
    for (const auto& info : reply.result.value("targetInfos", Json::array())) {
        if (info.value("type", std::string()) != "page") continue;
        if (windowsOnly && info.value("openerId", std::string()).empty()) continue;
        pages.insert(info.value("targetId", std::string()));
    }
    return pages;
}

class RunnerWebWindowTest : public RunnerWebScreen {
protected:
    void SetUp() override {
        RunnerWebScreen::SetUp();
        server.page("/start", kOpeningPage);
        server.page("/by-itself", kOpensByItself);
        for (const char* path : {"/w/blank", "/w/named", "/w/opened", "/w/posted", "/w/unasked"})
            server.page(path, kWindowsPage);
    }
    // A view of its own showing `path`, drawn.
    void show(const std::string& path) {
        web->removeFromSuperview();
        web = std::make_shared<platform::WebView>(platform::Rect::make(0, 160, 320, 300));
        screen->view()->addSubview(web);
        platform::UrlRequest request;
        request.url = server.url(path);
        web->loadRequest(request);
        session.execute("show");
    }
    // A point of the screen where the page shows its ground, beside its
    // blocks, at its top right.
    platform::Point besideTheBlocks() const {
        const auto frame = app::windowFrame(*web);
        return {frame.maxX() - 20, frame.minY() + 30};
    }

    PageServer server;
};

TEST_F(RunnerWebWindowTest, APageATapOpensForAnotherWindowIsShownInTheViewAndTheStepEndsOnIt) {
    struct Row {
        const char* name;
        const char* tap;   // the step
        const char* path;  // the page it opens
    };
    // The view's top at 160: the blocks at 160-220, 220-280, 280-340 and
    // 340-400.
    const Row rows[] = {
        {"a link for a new window", "point 40 190", "/w/blank"},
        {"a link for a named window", "point 40 250", "/w/named"},
        {"a click handler's window.open", "point 40 310", "/w/opened"},
        {"a form for a new window, sent with POST", "point 40 370", "/w/posted"},
    };
    for (const WindowDevice& device : kWindowDevices) {
        SCOPED_TRACE(device.name);
        app().setDeviceProfile(*platform::DeviceState::profileNamed(device.profile));
        platform::Image::setMainScreenScale(app().screenScale());
        if (device.landscape) {
            ASSERT_EQ(platform::ScreenInput::rotate(platform::DeviceOrientation::LandscapeLeft),
                      platform::InputResult::Done);
        }
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            show("/start");
            ASSERT_EQ(web->currentUrl(), server.url("/start"));
            ASSERT_TRUE(ScreenPicture().isBlue(besideTheBlocks())) << "the first page is not drawn";
            const auto pagesBefore = browserPages();
            const auto askedBefore = server.asked(row.path);
            printed.clear();
            session.execute(row.tap);
            ASSERT_FALSE(session.failed()) << (printed.empty() ? std::string() : printed.front());
            ASSERT_FALSE(printed.empty());
            // The step's own picture and text show the window's page, in
            // the view...
            EXPECT_TRUE(ScreenPicture().isGreen(besideTheBlocks())) << "the step did not end on the new page";
            EXPECT_NE(printed.front().find("\"" + server.url(row.path) + "\""), std::string::npos)
                << printed.front();
            EXPECT_EQ(web->currentUrl(), server.url(row.path));
            // ...asked for once, as the window asked for it, with the form's
            // data...
            EXPECT_EQ(server.asked(row.path), askedBefore + 1);
            if (std::string(row.path) == "/w/posted") {
                EXPECT_EQ(server.bodySentTo(row.path), "q=word");
            }
            // ...with the way back to the page tapped...
            EXPECT_TRUE(web->canGoBack());
            // ...and no window left open.
            EXPECT_TRUE(pumpUntil([&] { return browserPages() == pagesBefore; }, std::chrono::seconds(10)))
                << "the browser holds another page";
        }
        if (device.landscape) {
            ASSERT_EQ(platform::ScreenInput::rotate(platform::DeviceOrientation::Portrait),
                      platform::InputResult::Done);
        }
    }
}

TEST_F(RunnerWebWindowTest, AWindowAPageOpensByItselfStaysUnopened) {
    for (const WindowDevice& device : {kWindowDevices[0], kWindowDevices[1]}) {
        SCOPED_TRACE(device.name);
        app().setDeviceProfile(*platform::DeviceState::profileNamed(device.profile));
        platform::Image::setMainScreenScale(app().screenScale());
        show("/by-itself");
        ASSERT_FALSE(session.failed());
        // The step after it: the page stays, drawn, at its own address.
        session.execute("show");
        EXPECT_TRUE(ScreenPicture().isBlue(besideTheBlocks())) << "the page is not drawn as it was";
        EXPECT_EQ(web->currentUrl(), server.url("/by-itself"));
        EXPECT_EQ(server.asked("/w/unasked"), 0u);
        EXPECT_TRUE(browserPages(true).empty()) << "the browser holds a window";
    }
}

}  // namespace
}  // namespace lumora::test
