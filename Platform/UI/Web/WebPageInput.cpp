// The page's picture, measures and script, and the user's hands on it.
#include <chrono>

#include "Platform/Foundation/Base64.h"
#include "Platform/UI/Web/WebPage.h"

namespace platform {

namespace {

// As WebPage.cpp's, which may share this file's unity batch.
using Json = DevToolsConnection::Json;

constexpr auto kPictureLimit = std::chrono::seconds(5);

}  // namespace

std::shared_ptr<Image> WebPage::capture() {
    // While a navigation waits for the delegate's answer (which this thread
    // gives), the browser holds its pictures back: only a settled page is
    // taken, otherwise the last picture stays.
    if (!conn_ || sessionId_.empty() || !conn_->isAlive() || !haveLoaded_ || !isSettled()) return nullptr;
    applyViewport();
    auto reply = conn_->call("Page.captureScreenshot", {{"format", "png"}}, sessionId_, kPictureLimit);
    if (!reply.ok()) return nullptr;
    auto png = Base64::decode(reply.result.value("data", std::string()));
    if (!png) return nullptr;
    auto image = Image::imageWithData(*png, viewScale_);
    return image && !image->isEmpty() ? image : nullptr;
}

std::optional<Size> WebPage::contentSize() {
    return contentSizeOf(call("Page.getLayoutMetrics", Json::object()));
}

std::optional<Size> WebPage::contentSizeOf(const DevToolsConnection::Reply& layoutMetrics) const {
    if (!layoutMetrics.ok() || !layoutMetrics.result.contains("cssContentSize")) return std::nullopt;
    const auto& s = layoutMetrics.result["cssContentSize"];
    return Size{s.value("width", 0.0) * zoom_, s.value("height", 0.0) * zoom_};
}

void WebPage::scrollTo(Point offset) {
    evaluate("window.scrollTo(" + std::to_string(offset.x / zoom_) + ", " + std::to_string(offset.y / zoom_) +
             ")");
}

std::optional<WebPdfPrinter> WebPage::printer() const {
    if (!conn_ || sessionId_.empty() || !conn_->isAlive() || !haveLoaded_) return std::nullopt;
    return WebPdfPrinter(conn_, sessionId_);
}

std::optional<std::string> WebPage::evaluate(const std::string& script) {
    auto reply = call("Runtime.evaluate", {{"expression", script}, {"returnByValue", true}});
    if (!reply.ok() || reply.result.contains("exceptionDetails")) return std::nullopt;
    const auto& value = reply.result["result"].value("value", Json());
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return std::string();
    return value.dump();
}

bool WebPage::tap(Point p) {
    if (!conn_ || sessionId_.empty()) return false;
    for (const char* kind : {"mousePressed", "mouseReleased"}) {
        auto r = call(
            "Input.dispatchMouseEvent",
            {{"type", kind}, {"x", p.x / zoom_}, {"y", p.y / zoom_}, {"button", "left"}, {"clickCount", 1}});
        if (!r.ok()) return false;
    }
    return true;
}

bool WebPage::insertText(const std::string& text) {
    return call("Input.insertText", {{"text", text}}).ok();
}

bool WebPage::pressReturn() {
    for (const char* kind : {"keyDown", "keyUp"}) {
        Json key = {{"type", kind}, {"key", "Enter"}, {"code", "Enter"}, {"windowsVirtualKeyCode", 13}};
        if (std::string(kind) == "keyDown") key["text"] = "\r";
        if (!call("Input.dispatchKeyEvent", key).ok()) return false;
    }
    return true;
}

}  // namespace platform
