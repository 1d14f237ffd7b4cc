// What the view answers at once of its page: its measures and its history,
// from the browser's last answers. They are asked for without waiting (at
// each load's end, each change of the view's layout, each size the page
// tells, each navigation inside a page) and taken on the main thread when
// they come, so a browser that is busy or silent never holds the main
// thread for them.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "Platform/Runtime/MainThread.h"
#include "Platform/UI/Web/WebPage.h"

namespace platform {

namespace {

// As WebPage.cpp's, which may share this file's unity batch.
using Json = DevToolsConnection::Json;

}  // namespace

double WebPage::pointsPerPixel() const {
    // The browser's own scale is that of a page laid out as on a phone; a
    // page zoomed out to fit is shown at its own scale (see applyViewport).
    return (mobile_ ? pageScale_ : 1) * zoom_;
}

double WebPage::pointsOf(double pixels) const {
    // On the screen's pixels: the browser's scale is a float, and a page
    // shrunk to the view's width must not come out a hair wider.
    const double screenPixels = viewScale_ > 0 ? viewScale_ : 1;
    return std::round(pixels * pointsPerPixel() * screenPixels) / screenPixels;
}

std::optional<Size> WebPage::contentSize() const {
    if (!pageSize_) return std::nullopt;
    Size size{pointsOf(pageSize_->width), pointsOf(pageSize_->height)};
    // A page no larger than the part the browser lays out (its layout
    // viewport) scrolls no further that way. Shrunk to fit the view, the
    // browser rounds that part up to whole pixels, and the page, as large,
    // would measure a hair larger than the view: room a drag takes while
    // nothing moves. (A measure of another layout, such as the one before a
    // zoom, is off by far more.)
    const auto fitted = [](double page, double laidOut, double drawn, double view) {
        return page <= laidOut && drawn > view && drawn - view < 1 ? view : drawn;
    };
    return Size{fitted(pageSize_->width, pageLayout_.width, size.width, viewSize_.width),
                fitted(pageSize_->height, pageLayout_.height, size.height, viewSize_.height)};
}

std::optional<Size> WebPage::pageSize() const {
    return pageSize_;
}

void WebPage::askPage(const std::string& method,
                      std::function<void(WebPage&, const DevToolsConnection::Reply&)> take) {
    if (!conn_ || sessionId_.empty()) return;
    std::weak_ptr<WebPage> weak = weak_from_this();
    const std::string session = sessionId_;
    conn_->send(method, Json::object(), sessionId_,
                [weak, session, take = std::move(take)](const DevToolsConnection::Reply& reply) {
                    dispatchAsyncMain([weak, session, take, reply] {
                        auto self = weak.lock();
                        // A page since replaced says nothing of this one.
                        if (self && self->sessionId_ == session && reply.ok()) take(*self, reply);
                    });
                });
}

void WebPage::askLayoutMetrics(std::function<void(WebPage&, const DevToolsConnection::Reply&)> take) {
    if (!conn_ || sessionId_.empty()) return;
    std::weak_ptr<WebPage> weak = weak_from_this();
    // Assigned on the main thread before anything runs there, where alone
    // it is read.
    auto asked = std::make_shared<std::shared_ptr<DevToolsConnection::Pending>>();
    *asked = conn_->ask("Page.getLayoutMetrics", Json::object(), sessionId_, [weak, asked, take] {
        dispatchAsyncMain([weak, asked, take] {
            auto self = weak.lock();
            if (!self) return;
            if (self->measuresAsked_ == *asked) self->measuresAsked_.reset();
            if (const auto reply = (*asked)->waitFor(std::chrono::milliseconds(0))) take(*self, *reply);
        });
    });
    measuresAsked_ = *asked;
}

void WebPage::askMeasures(std::function<void(WebPage&)> then) {
    const int scrolls = scrolls_;
    const std::string session = sessionId_;
    askLayoutMetrics([scrolls, session, then](WebPage& page, const DevToolsConnection::Reply& reply) {
        // A page since replaced says nothing of this one.
        if (page.sessionId_ != session || !reply.ok()) return;
        page.takeMeasures(reply);
        // Where the page is now, unless the view scrolled it since.
        std::optional<Point> offset;
        if (page.scrolls_ == scrolls) {
            offset = Point{page.pointsOf(page.pageOffset_.x), page.pointsOf(page.pageOffset_.y)};
            page.pageShownAt(*offset);
        }
        const auto size = page.contentSize();
        if (size && page.client_) page.client_->pageDidMeasure(*size, offset);
        if (then) then(page);
    });
}

bool WebPage::awaitLayout(std::chrono::steady_clock::time_point deadline) {
    if (!measuresAsked_) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const auto reply = measuresAsked_->waitFor(std::max(left, std::chrono::milliseconds(0)));
    // Late: the newest measure known stands.
    if (!reply) return false;
    measuresAsked_.reset();
    takeMeasures(*reply);
    return true;
}

void WebPage::takeMeasures(const DevToolsConnection::Reply& layoutMetrics) {
    if (!layoutMetrics.ok() || !layoutMetrics.result.contains("cssContentSize")) return;
    const auto& size = layoutMetrics.result["cssContentSize"];
    pageSize_ = Size{size.value("width", 0.0), size.value("height", 0.0)};
    // Laid out as on a phone, a page wider than the screen is shown shrunk
    // to fit it, as far as the browser shrinks a page.
    double scale = 1;
    if (layoutMetrics.result.contains("cssVisualViewport")) {
        const auto& shown = layoutMetrics.result["cssVisualViewport"];
        scale = shown.value("scale", 1.0);
        pageOffset_ = Point{shown.value("pageX", 0.0), shown.value("pageY", 0.0)};
    }
    // Shown at another scale (a page that grew wider, fitted anew), the
    // picture of before draws it where a tap no longer lands: a current
    // picture is one asked since.
    if (scale > 0 && scale != pageScale_) pictureChangesNeeded_ = pictureChanges_;
    pageScale_ = scale > 0 ? scale : 1;
    pageLayout_ = Size{};
    if (layoutMetrics.result.contains("cssLayoutViewport")) {
        const auto& laid = layoutMetrics.result["cssLayoutViewport"];
        pageLayout_ = Size{laid.value("clientWidth", 0.0), laid.value("clientHeight", 0.0)};
    }
}

void WebPage::forgetMeasures() {
    pageSize_.reset();
    pageScale_ = 1;
    pageLayout_ = Size{};
    pageOffset_ = Point{};
}

void WebPage::askHistory() {
    askPage("Page.getNavigationHistory",
            [](WebPage& page, const DevToolsConnection::Reply& reply) { page.takeHistory(reply); });
}

void WebPage::takeHistory(const DevToolsConnection::Reply& history) {
    if (!history.ok()) return;
    const auto& entries = history.result.value("entries", Json::array());
    const int current = history.result.value("currentIndex", -1);
    // The blank page every target starts with is not part of the history.
    const int first = !entries.empty() && entries[0].value("url", std::string()) == "about:blank" ? 1 : 0;
    historyIds_.clear();
    for (std::size_t i = static_cast<std::size_t>(first); i < entries.size(); ++i)
        historyIds_.push_back(entries[i].value("id", -1));
    historyIndex_ = current - first;
}

std::optional<int> WebPage::historyStep(int direction) const {
    const int next = historyIndex_ + direction;
    if (historyIndex_ < 0 || next < 0 || next >= static_cast<int>(historyIds_.size())) return std::nullopt;
    return historyIds_[static_cast<std::size_t>(next)];
}

bool WebPage::canGoBack() const {
    return historyStep(-1).has_value();
}

bool WebPage::canGoForward() const {
    return historyStep(1).has_value();
}

void WebPage::goBack() {
    goToHistoryEntry(-1);
}

void WebPage::goForward() {
    goToHistoryEntry(1);
}

void WebPage::goToHistoryEntry(int direction) {
    const auto id = historyStep(direction);
    if (!id || !conn_ || sessionId_.empty()) return;
    watchSilence(load_.ask(WebViewNavigationType::BackForward, false, false));
    conn_->send("Page.navigateToHistoryEntry", {{"entryId", *id}}, sessionId_);
    // The step shows at once; the browser's word at the load's end (or a
    // refusal's) puts it right.
    historyIndex_ += direction;
}

}  // namespace platform
