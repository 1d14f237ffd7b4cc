// A step of the runner whose tap or key starts a navigation ends once the
// new page is drawn, whether the browser asks for it at once or the page's
// script follows the link a moment later; a step that starts none ends at
// once, on the page as it was, whatever its script makes its elements look
// like.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/DeviceState.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/Web/WebPage.h"
#include "Platform/UI/Web/WebViewDelegate.h"
#include "tests/runner/RunnerWebScreen.h"
#include "tests/support/LoopbackPages.h"
#include "tools/lumora-app/ScreenTargets.h"

namespace lumora::test {
namespace {

using Clock = std::chrono::steady_clock;

// At the page's own scale in a view 320 points wide, one CSS pixel a
// point, on a blue ground: a link (60 high), a line of plain text, a link
// whose script takes its click over and follows it half a second later,
// and a form's field holding a word; each 200 wide.
constexpr const char* kStart =
    "<!DOCTYPE html><meta name=viewport content='width=device-width, initial-scale=1'>"
    "<body style='margin:0;background:#00f'>"
    "<a href='/next' style='display:block;width:200px;height:60px;background:#f00'>a link</a>"
    "<p style='margin:0;width:200px;height:60px'>plain text</p>"
    "<a href='/later' style='display:block;width:200px;height:60px;background:#f00'"
    " onclick='var link = this; setTimeout(function () { location.href = link.href; }, 500); return false'>"
    "a link followed late</a>"
    "<form action='/sent'><input name='q' value='word' style='display:block;width:200px;height:40px'>"
    "</form></body>";
// The same page, whose script makes every element look as if it were
// inside a link to another page (as a page's script may do to the
// functions it shares with the page): a tap on its text starts nothing
// all the same.
const std::string kFaked =
    std::string(kStart) +
    "<a id=away href='/away' style='display:none'></a><script>"
    "Element.prototype.closest = function () { return document.getElementById('away'); };"
    "</script>";
// How long a step may take past what it waits for: a picture of the page
// and the runner's own turns, about a second on a machine loaded several
// times over (under a second on a quiet one). It is as long as a link a
// script took over is awaited, which no other tap may wait for, and far
// below the seconds a step held by a fixed pause or a picture the browser
// never answered would take.
constexpr auto kStepBound = platform::WebPage::kLinkFollowLimit;

// Where each new page comes: green.
constexpr const char* kArrived = "<!DOCTYPE html><body style='background:#0a0'><p>arrived</p>";

// When the view heard its page's load end.
struct LoadEnd : platform::WebViewDelegate {
    std::optional<Clock::time_point> at;
    void webViewDidFinishLoad(platform::WebView&) override { at = Clock::now(); }
};

class RunnerWebNavigationTest : public RunnerWebScreen {
protected:
    void SetUp() override {
        RunnerWebScreen::SetUp();
        app().setDeviceProfile(*platform::DeviceState::profileNamed("phone480"));
        server.page("/start", kStart);
        server.page("/faked", kFaked);
        for (const char* path : {"/next", "/later", "/sent", "/away"}) server.page(path, kArrived);
    }
    // A view of its own showing the first page (or `path`), drawn.
    void showTheStart(const std::string& path = "/start") {
        web->removeFromSuperview();
        web = std::make_shared<platform::WebView>(platform::Rect::make(0, 160, 320, 300));
        screen->view()->addSubview(web);
        web->setDelegate(loadEnd);
        platform::UrlRequest request;
        request.url = server.url(path);
        web->loadRequest(request);
        session.execute("show");
        loadEnd->at.reset();
    }
    // A point of the screen where the page shows its ground, beside its
    // links, at its top right.
    platform::Point besideTheLinks() const {
        const auto frame = app::windowFrame(*web);
        return {frame.maxX() - 20, frame.minY() + 30};
    }

    PageServer server;
    std::shared_ptr<LoadEnd> loadEnd = std::make_shared<LoadEnd>();
};

TEST_F(RunnerWebNavigationTest, AStepEndsOnTheNewPageOnceDrawnAndAtOnceWhenNoneStarts) {
    struct Row {
        const char* name;
        // The steps before, then the one judged.
        std::vector<std::string> steps;
        // The address the step goes to; none: it stays.
        std::optional<std::string> to;
        const char* start = "/start";
    };
    // The view's top at 160: the link at 160-220, the text at 220-280, the
    // late link at 280-340, the field at 340-380.
    const Row rows[] = {
        {"a link", {"point 40 190"}, "/next"},
        {"a link its script follows half a second after the click", {"point 40 310"}, "/later"},
        {"the return key in a form's field", {"point 40 360", "return"}, "/sent?q=word"},
        {"plain text", {"point 40 250"}, std::nullopt},
        {"plain text on a page whose script makes it look like a link",
         {"point 40 250"},
         std::nullopt,
         "/faked"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        showTheStart(row.start);
        ASSERT_EQ(web->currentUrl(), server.url(row.start));
        ASSERT_TRUE(ScreenPicture().isBlue(besideTheLinks())) << "the first page is not drawn";
        for (std::size_t i = 0; i + 1 < row.steps.size(); ++i) session.execute(row.steps[i]);
        printed.clear();
        const auto began = Clock::now();
        session.execute(row.steps.back());
        const auto ended = Clock::now();
        ASSERT_FALSE(session.failed()) << (printed.empty() ? std::string() : printed.front());
        ASSERT_FALSE(printed.empty());
        const ScreenPicture picture;
        if (!row.to) {
            EXPECT_TRUE(picture.isBlue(besideTheLinks())) << "the page is not drawn as it was";
            EXPECT_EQ(web->currentUrl(), server.url(row.start));
            EXPECT_LT(ended - began, kStepBound) << "a tap that started nothing waited";
            continue;
        }
        // The step's own picture and text show the new page, drawn...
        EXPECT_TRUE(picture.isGreen(besideTheLinks())) << "the step ended before the new page was drawn";
        EXPECT_NE(printed.front().find("\"" + server.url(*row.to) + "\""), std::string::npos)
            << printed.front();
        // ...and the step ended soon after the page had loaded.
        EXPECT_TRUE(loadEnd->at) << "the new page's load had not ended with the step";
        if (loadEnd->at) {
            EXPECT_LE(ended - *loadEnd->at, kStepBound) << "the step went on past the new page";
        }
    }
}

}  // namespace
}  // namespace lumora::test
