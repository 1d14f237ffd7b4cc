// The page's script and scrolling, and the user's hands on it.
#include <chrono>

#include "Platform/UI/Web/WebPage.h"

namespace platform {

namespace {

// As WebPage.cpp's, which may share this file's unity batch.
using Json = DevToolsConnection::Json;

}  // namespace

bool WebPage::screenAnswered() {
    // Until the browser answered the view's last change of the page's
    // screen, it may still draw the page, and place a mouse on it, as on
    // the screen before.
    if (viewportAsked_ && !viewportAsked_->waitFor(kAnswerLimit)) return false;
    viewportAsked_.reset();
    return true;
}

void WebPage::scrollTo(Point offset) {
    // Nothing to wait for: the browser takes its commands in order, so
    // whatever is asked of the page next finds it scrolled.
    if (!conn_ || sessionId_.empty()) return;
    ++scrolls_;
    const double scale = pointsPerPixel();
    conn_->send("Runtime.evaluate",
                {{"expression", "window.scrollTo(" + std::to_string(offset.x / scale) + ", " +
                                    std::to_string(offset.y / scale) + ")"}},
                sessionId_);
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
            ->waitFor(kAnswerLimit);
    if (!reply) return {std::nullopt, true};
    if (!reply->ok() || reply->result.contains("exceptionDetails")) return {};
    const auto& value = reply->result["result"].value("value", Json());
    if (value.is_string()) return {value.get<std::string>()};
    if (value.is_null()) return {std::string()};
    return {value.dump()};
}

bool WebPage::tap(Point p) {
    if (!conn_ || sessionId_.empty()) return false;
    if (!screenAnswered()) return false;
    // The browser places a mouse in the CSS pixels of what it shows.
    const double scale = pointsPerPixel();
    const auto mouse = [&](const char* kind) {
        return Json{
            {"type", kind}, {"x", p.x / scale}, {"y", p.y / scale}, {"button", "left"}, {"clickCount", 1}};
    };
    // Taken in order: the release's answer tells of both.
    conn_->send("Input.dispatchMouseEvent", mouse("mousePressed"), sessionId_);
    return call("Input.dispatchMouseEvent", mouse("mouseReleased")).ok();
}

bool WebPage::insertText(const std::string& text) {
    return call("Input.insertText", {{"text", text}}).ok();
}

bool WebPage::pressReturn() {
    if (!conn_ || sessionId_.empty()) return false;
    const auto key = [](const char* kind) {
        return Json{{"type", kind}, {"key", "Enter"}, {"code", "Enter"}, {"windowsVirtualKeyCode", 13}};
    };
    auto down = key("keyDown");
    down["text"] = "\r";
    // Taken in order: the key's release answers for both.
    conn_->send("Input.dispatchKeyEvent", std::move(down), sessionId_);
    return call("Input.dispatchKeyEvent", key("keyUp")).ok();
}

}  // namespace platform
