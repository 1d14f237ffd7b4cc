// The page's script and scrolling, and the user's hands on it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "Platform/UI/Web/WebPage.h"

namespace platform {

namespace {

// As WebPage.cpp's, which may share this file's unity batch.
using Json = DevToolsConnection::Json;

std::atomic<std::int64_t> answerLimitMs{WebPage::kAnswerLimit.count()};

}  // namespace

std::chrono::milliseconds WebPage::answerLimit() {
    return std::chrono::milliseconds(answerLimitMs.load());
}

void WebPage::setAnswerLimit(std::chrono::milliseconds limit) {
    answerLimitMs.store(limit.count() > 0 ? limit.count() : kAnswerLimit.count());
}

bool WebPage::screenAnswered() {
    // Until the browser answered the view's last change of the page's
    // screen, it may still draw the page, and place a mouse on it, as on
    // the screen before.
    if (viewportAsked_ && !viewportAsked_->waitFor(answerLimit())) return false;
    viewportAsked_.reset();
    return true;
}

void WebPage::scrollTo(Point offset) {
    // Nothing to wait for: the browser takes its commands in order, so
    // whatever is asked of the page next finds it scrolled. A drag is the
    // user's hands, as a tap is: it takes turns with the page's pictures,
    // since a scroll the browser gets while it draws the page on a screen
    // of its own for a picture may be lost with that screen.
    if (!conn_ || sessionId_.empty()) return;
    ++scrolls_;
    shownScroll_ = offset;
    const double scale = pointsPerPixel();
    conn_->send("Runtime.evaluate",
                {{"expression", "window.scrollTo(" + std::to_string(offset.x / scale) + ", " +
                                    std::to_string(offset.y / scale) + ")"}},
                sessionId_, {}, DevToolsTurns::Kind::Screen);
    // The page shows another part of itself.
    pictureWanted();
}

std::optional<WebPdfPrinter> WebPage::printer() const {
    if (!conn_ || sessionId_.empty() || !conn_->isAlive() || !haveLoaded_) return std::nullopt;
    return WebPdfPrinter(conn_, sessionId_);
}

ScriptAnswer WebPage::evaluate(const std::string& script) {
    if (!conn_ || sessionId_.empty()) return {};
    const auto reply =
        conn_->ask("Runtime.evaluate", {{"expression", script}, {"returnByValue", true}}, sessionId_)
            ->waitFor(answerLimit());
    if (!reply) return {std::nullopt, true};
    if (!reply->ok() || reply->result.contains("exceptionDetails")) return {};
    const auto& value = reply->result["result"].value("value", Json());
    if (value.is_string()) return {value.get<std::string>()};
    if (value.is_null()) return {std::string()};
    return {value.dump()};
}

bool WebPage::handsTaken(const std::vector<std::shared_ptr<DevToolsConnection::Pending>>& sent,
                         std::chrono::steady_clock::time_point deadline) {
    // An answer that is late tells nothing: the browser takes input in
    // order, after whatever it was asked before (a new layout, a scroll),
    // and a page busy with it (a click handler that runs long) answers when
    // it is done. Only a browser that is gone or refuses it says no.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (!sent.empty()) sent.back()->waitFor(std::max(left, std::chrono::milliseconds(0)));
    // What the hands did shows on the page (a pressed button, a typed
    // letter): a picture taken before them is not of the page as it is, and
    // the one asked now comes after them in the browser's turns.
    pictureWanted();
    for (const auto& command : sent) {
        const auto reply = command->waitFor(std::chrono::milliseconds(0));
        if (reply && !reply->ok()) return false;
    }
    return true;
}

bool WebPage::tap(Point p) {
    if (!conn_ || sessionId_.empty() || !conn_->isAlive()) return false;
    // One limit for the whole tap.
    const auto deadline = std::chrono::steady_clock::now() + answerLimit();
    // After a change of the layout (a zoom, a turn, a load's end's fit, a
    // page refitted as it grew) the browser shows the page at a scale the
    // view learns from its measure, which it answers once it has laid the
    // page out anew: converted before, the tap would land at the old scale,
    // away from where the view draws the page. Past the limit it goes with
    // the newest scale known.
    awaitLayout(deadline);
    // The browser places a mouse in the CSS pixels of what it shows.
    const double scale = pointsPerPixel();
    const auto mouse = [&](const char* kind) {
        return Json{
            {"type", kind}, {"x", p.x / scale}, {"y", p.y / scale}, {"button", "left"}, {"clickCount", 1}};
    };
    return handsTaken({conn_->ask("Input.dispatchMouseEvent", mouse("mousePressed"), sessionId_),
                       askAfterHands("Input.dispatchMouseEvent", mouse("mouseReleased"), true)},
                      deadline);
}

bool WebPage::insertText(const std::string& text) {
    if (!conn_ || sessionId_.empty() || !conn_->isAlive()) return false;
    return handsTaken({conn_->ask("Input.insertText", {{"text", text}}, sessionId_)},
                      std::chrono::steady_clock::now() + answerLimit());
}

bool WebPage::pressReturn() {
    if (!conn_ || sessionId_.empty() || !conn_->isAlive()) return false;
    const auto key = [](const char* kind) {
        return Json{{"type", kind}, {"key", "Enter"}, {"code", "Enter"}, {"windowsVirtualKeyCode", 13}};
    };
    auto down = key("keyDown");
    down["text"] = "\r";
    return handsTaken({conn_->ask("Input.dispatchKeyEvent", std::move(down), sessionId_),
                       askAfterHands("Input.dispatchKeyEvent", key("keyUp"), false)},
                      std::chrono::steady_clock::now() + answerLimit());
}

}  // namespace platform
