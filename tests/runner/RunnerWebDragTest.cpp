// A drag of the runner on a web view moves its page as a finger does, by
// the same offset as the browser page's wheel at the same place: the web
// view holds its page's scroll view inside it, not among its ancestors; a
// drag the page has no room for is refused in the wheel's words.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Runtime/RunLoop.h"
#include "tests/runner/RunnerWebScreen.h"
#include "tools/lumora-app/CommandText.h"
#include "tools/lumora-app/PointerInput.h"
#include "tools/lumora-app/ScreenTargets.h"

namespace lumora::test {
namespace {

using RunnerWebDragTest = RunnerWebScreen;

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

}  // namespace
}  // namespace lumora::test
