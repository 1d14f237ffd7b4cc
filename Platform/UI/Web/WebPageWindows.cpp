// The windows a page opens: a link or a form meant for another window, a
// click handler's `window.open`. The view is one page, in which the person
// browses: a page the person's tap opens for another window is shown here,
// as a link followed here would be (its delegate asked, the view's history
// and its way back kept), and the step that tapped ends on it. A window the
// page opens by itself, with no tap, shows nothing. No window stays open.
//
// The browser holds every new page as it makes it (WebBrowser), before it
// asks for anything; a window of this page is handed here on the reader,
// told to pause its document's request, and let go. Its request (a form's
// method, headers and body with it) never leaves from the window: the
// window is closed, and the view asks for the same page, which the browser
// then sends as the window would have (Fetch.continueRequest).
#include "Platform/Foundation/AsciiText.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Runtime/MainThread.h"
#include "Platform/UI/Web/WebBrowser.h"
#include "Platform/UI/Web/WebPage.h"

namespace platform {

namespace {

// As WebPage.cpp's, which may share this file's unity batch.
using Json = DevToolsConnection::Json;

}  // namespace

WebPage::WindowRequest WebPage::windowRequestOf(const Json& request) {
    WebPage::WindowRequest asked;
    asked.url = request.value("url", std::string());
    asked.method = request.value("method", std::string("GET"));
    asked.headers = Json::array();
    if (const auto headers = request.value("headers", Json::object()); headers.is_object()) {
        for (const auto& [name, value] : headers.items()) {
            if (value.is_string()) asked.headers.push_back({{"name", name}, {"value", value}});
        }
    }
    if (request.value("hasPostData", false) || request.contains("postData")) {
        std::string bytes;
        if (const auto entries = request.value("postDataEntries", Json::array()); entries.is_array()) {
            for (const auto& entry : entries) {
                if (!entry.is_object() || !entry.contains("bytes")) continue;
                if (const auto part = Base64::decode(entry.value("bytes", std::string())))
                    bytes.append(reinterpret_cast<const char*>(part->data()), part->size());
            }
        } else {
            bytes = request.value("postData", std::string());
        }
        asked.body = Base64::encode(std::string_view(bytes));
    }
    return asked;
}

void WebPage::hearWindows() {
    std::weak_ptr<WebPage> weak = weak_from_this();
    std::weak_ptr<DevToolsConnection> weakConn = conn_;
    const std::string page = sessionId_;
    WebBrowser::shared().hearWindowsOf(targetId_, [weak, weakConn, page](const std::string& session,
                                                                         const std::string& target) {
        auto conn = weakConn.lock();
        if (!conn) return;
        conn->setEventHandler(session, [weak, weakConn, page, session, target](const std::string& method,
                                                                               const Json& params) {
            if (method != "Fetch.requestPaused") return;
            auto live = weakConn.lock();
            if (!live) return;
            // Nothing leaves from the window: its page is asked for here.
            live->send("Fetch.failRequest",
                       {{"requestId", params.value("requestId", std::string())}, {"errorReason", "Aborted"}},
                       session);
            live->send("Target.closeTarget", {{"targetId", target}});
            live->removeEventHandler(session);
            auto asked = windowRequestOf(params.value("request", Json::object()));
            dispatchAsyncMain([weak, page, target, asked = std::move(asked)]() mutable {
                auto self = weak.lock();
                if (self && self->sessionId_ == page) self->windowAsked(target, std::move(asked));
            });
        });
        // Its document's request is paused before it leaves; then it goes on.
        conn->send(
            "Fetch.enable",
            {{"patterns",
              Json::array(
                  {{{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Request"}}})}},
            session);
        conn->send("Runtime.runIfWaitingForDebugger", Json::object(), session);
        dispatchAsyncMain([weak, weakConn, page, session, target] {
            auto self = weak.lock();
            if (self && self->sessionId_ == page) return self->windowOpened(session, target);
            // The page that opened it went meanwhile.
            if (auto live = weakConn.lock()) {
                live->removeEventHandler(session);
                live->send("Target.closeTarget", {{"targetId", target}});
            }
        });
    });
}

void WebPage::windowOpenHeard() {
    // A window the person's tap opened is awaited as a navigation coming
    // (the page is not settled nor pictured) until it asks for its page, or
    // for as long as a link a script took over is: a window the browser did
    // not open, or one a script fills itself, leaves the page as it was.
    const auto open = navigations_->windowAwaited();
    if (open == 0 || open == windowTimed_) return;
    windowTimed_ = open;
    if (windowTimer_) windowTimer_->invalidate();
    std::weak_ptr<WebPage> weak = weak_from_this();
    windowTimer_ = Timer::scheduledTimer(kLinkFollowLimit, false, [weak, open] {
        auto self = weak.lock();
        if (self && self->navigations_->endWindow(open)) self->navigationHeard();
    });
}

void WebPage::windowOpened(const std::string& session, const std::string& target) {
    // A window that asks for no page (one a script fills itself, or
    // navigates later) is closed once a load's silence limit has passed.
    std::weak_ptr<WebPage> weak = weak_from_this();
    auto limit = Timer::scheduledTimer(seconds(WebPageLoad::silenceSeconds()), false, [weak, target] {
        auto self = weak.lock();
        if (!self) return;
        const auto window = self->windows_.find(target);
        if (window == self->windows_.end()) return;
        Log::info(LogCategory::App, "a window a page opened asked for no page and was closed");
        if (self->conn_) {
            self->conn_->removeEventHandler(window->second.session);
            self->conn_->send("Target.closeTarget", {{"targetId", target}});
        }
        self->windows_.erase(window);
    });
    windows_[target] = OpenWindow{session, std::move(limit)};
}

void WebPage::windowAsked(const std::string& target, WindowRequest asked) {
    if (auto window = windows_.find(target); window != windows_.end()) {
        if (window->second.limit) window->second.limit->invalidate();
        windows_.erase(window);
    }
    const bool tapped = navigations_->takeWindow();
    if (!tapped || showsFileAlone()) {
        // Opened by the page alone, or by a file shown alone (which leaves
        // for no other page): nothing is shown.
        Log::info(LogCategory::App, "a window a page opened by itself was not opened");
        navigationHeard();
        return;
    }
    const auto type =
        asked.method == "GET" ? WebViewNavigationType::LinkClicked : WebViewNavigationType::FormSubmitted;
    std::string referrer;
    for (const auto& header : asked.headers) {
        if (asciiLowercased(header.value("name", std::string())) == "referer")
            referrer = header.value("value", std::string());
    }
    const auto url = asked.url;
    windowRequest_ = std::move(asked);
    navigate(url, type, UrlRequest::kDefaultTimeoutInterval, referrer);
    // The load asked for holds the page now.
    navigationHeard();
}

void WebPage::takeWindowRequest(UrlRequest& request, Json& overrides) {
    auto asked = std::move(windowRequest_);
    windowRequest_.reset();
    if (!asked || !load_.askedType() || asked->url != request.url) return;
    request.method = asked->method;
    request.headers.clear();
    for (const auto& header : asked->headers)
        request.headers.set(header.value("name", std::string()), header.value("value", std::string()));
    overrides["method"] = asked->method;
    overrides["headers"] = asked->headers;
    if (asked->body) {
        if (auto body = Base64::decode(*asked->body)) request.body = std::move(*body);
        overrides["postData"] = *asked->body;
    }
}

void WebPage::closeWindows() {
    if (!targetId_.empty()) WebBrowser::shared().forgetWindowsOf(targetId_);
    for (auto& [target, window] : windows_) {
        if (window.limit) window.limit->invalidate();
        if (conn_) {
            conn_->removeEventHandler(window.session);
            if (conn_->isAlive()) conn_->send("Target.closeTarget", {{"targetId", target}});
        }
    }
    windows_.clear();
    windowRequest_.reset();
}

}  // namespace platform
