#include "Platform/UI/Web/WebPage.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

#include "Platform/Foundation/AsciiText.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Net/Url.h"
#include "Platform/Net/UrlConnection.h"
#include "Platform/Net/UrlCredentialStorage.h"
#include "Platform/Runtime/MainThread.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/Web/WebBrowser.h"

namespace platform {

namespace {

// As WebBrowser.cpp's, which may share this file's unity batch.
using Json = DevToolsConnection::Json;

// How long a new page's set-up waits for a browser that says nothing at
// all; one busy setting up its page process goes on talking meanwhile, and
// on a machine busy with other work that takes longer than this: it is
// waited for up to the busy limit (WebPageLoad::busySeconds) in all.
constexpr auto kPageLimit = std::chrono::seconds(20);
constexpr int kErrorNoPermissionsToReadFile = -1102;

bool startsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// The file a file address names, or nothing for another scheme or a host
// other than the local one.
std::optional<std::string> filePathOfUrl(const std::string& url) {
    if (!startsWith(url, "file://")) return std::nullopt;
    std::string rest = url.substr(7);
    const auto cut = rest.find_first_of("?#");
    if (cut != std::string::npos) rest.erase(cut);
    const auto slash = rest.find('/');
    if (slash == std::string::npos) return std::nullopt;
    const std::string host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    const std::string path = percentDecoded(rest.substr(slash));
    if (path.find('\0') != std::string::npos) return std::nullopt;
    return std::filesystem::path(path).lexically_normal().string();
}

// The browser pauses (Fetch) the documents it requests, from the network
// or from a file, but not the ones it makes itself (about:blank, data:).
bool pausedByBrowser(const std::string& url) {
    const auto lower = asciiLowercased(url);
    return !startsWith(lower, "about:") && !startsWith(lower, "data:") && !startsWith(lower, "javascript:");
}

// The network's own time-outs end a page's load over http or https; the
// silence limit ends any other.
bool watchedForSilence(const std::string& url) {
    const auto lower = asciiLowercased(url);
    return !startsWith(lower, "http:") && !startsWith(lower, "https:");
}

WebViewNavigationType typeOfReason(const std::string& reason) {
    if (reason == "anchorClick") return WebViewNavigationType::LinkClicked;
    if (reason == "formSubmissionGet" || reason == "formSubmissionPost")
        return WebViewNavigationType::FormSubmitted;
    if (reason == "reload") return WebViewNavigationType::Reload;
    return WebViewNavigationType::Other;
}

}  // namespace

namespace {

// A frame from another site runs in a page process of its own, which the
// page's session does not hear: the browser attaches each such frame to
// the session that shows it, and holds the frame until it is let run, so
// that none of its requests goes unheard.
const Json& frameAttaching() {
    static const Json params = {{"autoAttach", true},
                                {"waitForDebuggerOnStart", true},
                                {"flatten", true},
                                {"filter", Json::array({{{"type", "iframe"}, {"exclude", false}}})}};
    return params;
}

}  // namespace

struct WebPage::Shared {
    std::mutex mutex;
    // The one local file the page may read.
    std::optional<std::string> allowedFile;
    // Document requests handed to the main thread and not yet answered.
    std::atomic<int> documentsWaiting{0};
    // A document given as data: served at its address instead of a request.
    std::string dataUrl;
    Data dataBody;
    std::string dataContentType;
    // The file is shown alone: nothing but it (or the data given) is read.
    bool fileAlone = false;
    // The sessions of the page's frames that the browser shows in page
    // processes of their own.
    std::vector<std::string> frameSessions;

    bool mayRead(const std::string& url) {
        std::lock_guard<std::mutex> lk(mutex);
        if (fileAlone) return mayReadAlone(url);
        if (!startsWith(url, "file:")) return true;
        auto path = filePathOfUrl(url);
        // The document given as data is served from memory, not read.
        if (!dataUrl.empty() && url == dataUrl) return true;
        return path && allowedFile && *path == *allowedFile;
    }
    // Under the lock.
    bool mayReadAlone(const std::string& url) const {
        if (!dataUrl.empty()) return url == dataUrl;
        auto path = filePathOfUrl(url);
        return path && allowedFile && *path == *allowedFile;
    }
};

void WebPage::hearFrame(const std::weak_ptr<DevToolsConnection>& weakConn, const Json& params,
                        const std::shared_ptr<Shared>& shared, const std::shared_ptr<WebLoadHearing>& hearing,
                        const std::function<void()>& heardEnd) {
    auto conn = weakConn.lock();
    const auto session = params.value("sessionId", std::string());
    if (!conn || session.empty()) return;
    const auto info = params.contains("targetInfo") ? params["targetInfo"] : Json::object();
    if (info.value("type", std::string()) == "iframe") {
        {
            std::lock_guard<std::mutex> lk(shared->mutex);
            shared->frameSessions.push_back(session);
        }
        conn->setEventHandler(session, [weakConn, shared, hearing, heardEnd, session](
                                           const std::string& method, const Json& event) {
            // Its requests and its document's parsing count for the page's
            // load as the page's own do.
            if (hearing->heard(method, event)) heardEnd();
            if (method == "Target.attachedToTarget")
                return hearFrame(weakConn, event, shared, hearing, heardEnd);
            if (method == "Target.detachedFromTarget") return forgetFrame(weakConn, event, shared);
            if (method == "Page.javascriptDialogOpening") {
                // Answered as the page's own are, so the frame goes on.
                if (auto live = weakConn.lock()) {
                    const bool alert = event.value("type", std::string()) == "alert";
                    live->send("Page.handleJavaScriptDialog", {{"accept", alert}}, session);
                }
            }
        });
        // Taken in, in this order, before the frame runs.
        conn->send("Network.enable", Json::object(), session);
        conn->send("Page.enable", Json::object(), session);
        conn->send("Page.setLifecycleEventsEnabled", {{"enabled", true}}, session);
        conn->send("Target.setAutoAttach", frameAttaching(), session);
    }
    conn->send("Runtime.runIfWaitingForDebugger", Json::object(), session);
}

void WebPage::forgetFrame(const std::weak_ptr<DevToolsConnection>& weakConn, const Json& params,
                          const std::shared_ptr<Shared>& shared) {
    const auto session = params.value("sessionId", std::string());
    {
        std::lock_guard<std::mutex> lk(shared->mutex);
        std::erase(shared->frameSessions, session);
    }
    if (auto conn = weakConn.lock()) conn->removeEventHandler(session);
}

void WebPage::setShowsFileAlone(bool on) {
    {
        std::lock_guard<std::mutex> lk(shared_->mutex);
        shared_->fileAlone = on;
    }
    applyScriptSetting();
}

bool WebPage::showsFileAlone() const {
    std::lock_guard<std::mutex> lk(shared_->mutex);
    return shared_->fileAlone;
}

void WebPage::applyScriptSetting() {
    if (!conn_ || sessionId_.empty()) return;
    conn_->send("Emulation.setScriptExecutionDisabled", {{"value", showsFileAlone()}}, sessionId_);
}

WebPage::WebPage(WebPageClient& client)
    : client_(&client), shared_(std::make_shared<Shared>()), hearing_(std::make_shared<WebLoadHearing>()) {}

WebPage::~WebPage() {
    for (auto* timer : {&silenceTimer_, &networkTimer_, &navigationTimer_, &followTimer_, &questionTimer_,
                        &sizeFollowTimer_, &windowTimer_}) {
        if (*timer) (*timer)->invalidate();
    }
    if (ending_ && ending_->limit) ending_->limit->invalidate();
    dropTarget();
}

bool WebPage::ensureTarget(std::optional<Error>& error) {
    if (conn_ && conn_->isAlive() && !sessionId_.empty()) return true;
    dropTarget();
    auto conn = WebBrowser::shared().connection(error);
    if (!conn) return false;
    // The whole set-up holds the main thread: a browser that talks of other
    // pages and never sets this one up is given the busy limit, no more.
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(WebPageLoad::busySeconds()));
    auto created =
        conn->callWhileHeard("Target.createTarget", {{"url", "about:blank"}}, {}, kPageLimit, until);
    if (!created.ok()) {
        error =
            Error{UrlConnection::kErrorDomain, UrlConnection::kErrorUnknown, "no page: " + *created.error};
        return false;
    }
    const auto targetId = created.result.value("targetId", std::string());
    auto attached = conn->callWhileHeard("Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}},
                                         {}, kPageLimit, until);
    if (!attached.ok()) {
        conn->send("Target.closeTarget", {{"targetId", targetId}});
        error =
            Error{UrlConnection::kErrorDomain, UrlConnection::kErrorUnknown, "no page: " + *attached.error};
        return false;
    }
    conn_ = conn;
    targetId_ = targetId;
    sessionId_ = attached.result.value("sessionId", std::string());
    std::weak_ptr<WebPage> weak = weak_from_this();
    std::weak_ptr<DevToolsConnection> weakConn = conn_;
    auto shared = shared_;
    auto hearing = hearing_;
    auto navigations = navigations_;
    const std::string session = sessionId_;
    // An end of what the load waited for may end it now, not at the
    // time-out's next look.
    const std::function<void()> heardEnd = [weak, session] {
        dispatchAsyncMain([weak, session] {
            auto self = weak.lock();
            if (self && self->sessionId_ == session && self->networkLoader_) self->checkNetwork();
        });
    };
    conn_->setEventHandler(sessionId_, [weak, weakConn, shared, hearing, navigations, session, targetId,
                                        heardEnd](const std::string& method, const Json& params) {
        // Any word of the page's requests is news of its load.
        if (hearing->heard(method, params)) heardEnd();
        if (method == "Target.attachedToTarget")
            return hearFrame(weakConn, params, shared, hearing, heardEnd);
        if (method == "Target.detachedFromTarget") return forgetFrame(weakConn, params, shared);
        if (method == "Fetch.requestPaused" && params.value("resourceType", std::string()) != "Document") {
            // A page's own resources are decided here, at once.
            auto live = weakConn.lock();
            if (!live) return;
            const auto id = params.value("requestId", std::string());
            const auto url =
                params.contains("request") ? params["request"].value("url", std::string()) : std::string();
            if (shared->mayRead(url))
                live->send("Fetch.continueRequest", {{"requestId", id}}, session);
            else
                live->send("Fetch.failRequest", {{"requestId", id}, {"errorReason", "AccessDenied"}},
                           session);
            return;
        }
        if (method == "Page.javascriptDialogOpening") {
            // A page's alert, confirm or prompt would stop it (and every
            // call to it) until answered: an alert is acknowledged, the
            // others are declined, as a page shown without dialogs expects.
            if (auto live = weakConn.lock()) {
                const bool alert = params.value("type", std::string()) == "alert";
                live->send("Page.handleJavaScriptDialog", {{"accept", alert}}, session);
            }
            return;
        }
        // A document is counted as waiting before its navigation stops coming.
        if (method == "Fetch.requestPaused") ++shared->documentsWaiting;
        if (navigations->heard(method, params, targetId)) navigationHeardOn(weak, session);
        static const char* const wanted[] = {"Fetch.requestPaused",
                                             "Fetch.authRequired",
                                             "Page.lifecycleEvent",
                                             "Network.loadingFailed",
                                             "Page.frameRequestedNavigation",
                                             "Page.navigatedWithinDocument",
                                             "Page.windowOpen",
                                             "Inspector.targetCrashed",
                                             "Inspector.detached",
                                             DevToolsConnection::kBrowserEnded,
                                             "Runtime.bindingCalled"};
        bool want = false;
        for (const char* w : wanted) want = want || method == w;
        if (!want) return;
        dispatchAsyncMain([weak, shared, session, method, params] {
            // Counted down however it ends: a moot request waits for no one.
            if (method == "Fetch.requestPaused") --shared->documentsWaiting;
            // Events of a page this one has since replaced are moot.
            auto self = weak.lock();
            if (self && self->sessionId_ == session) self->onEvent(method, params);
        });
    });
    hearWindows();
    // The page's domains and its script setting are taken in before its
    // first navigation goes out. A navigation that overtakes them is taken
    // by a new page process that was never told of them and reports none of
    // its own requests: neither the document's body and end nor its
    // pictures; a page whose picture then stalls failed as if its document
    // had gone quiet.
    const auto asked = std::chrono::steady_clock::now();
    const std::vector<std::shared_ptr<DevToolsConnection::Pending>> settings = {
        conn_->ask("Page.enable", Json::object(), sessionId_),
        conn_->ask("Page.setLifecycleEventsEnabled", {{"enabled", true}}, sessionId_),
        conn_->ask("Network.enable", Json::object(), sessionId_),
        conn_->ask("Fetch.enable",
                   // Documents are paused again at their response, so that a
                   // redirect is decided before it is followed: the browser
                   // follows one to a scheme it cannot load without pausing.
                   {{"patterns", Json::array({{{"urlPattern", "*"}, {"requestStage", "Request"}},
                                              {{"urlPattern", "*"},
                                               {"resourceType", "Document"},
                                               {"requestStage", "Response"}}})},
                    {"handleAuthRequests", true}},
                   sessionId_),
        conn_->ask("Emulation.setScriptExecutionDisabled", {{"value", showsFileAlone()}}, sessionId_),
        conn_->ask("Target.setAutoAttach", frameAttaching(), sessionId_)};
    for (const auto& setting : settings) {
        // The new page's process answers them once it runs: however long it
        // takes to start, while the browser talks.
        const auto reply = conn_->awaitWhileHeard(*setting, asked, kPageLimit, until);
        if (!reply || !reply->ok()) {
            dropTarget();
            std::string why = reply ? *reply->error : "the browser said nothing while it set it up";
            if (!reply && std::chrono::steady_clock::now() >= until)
                why = "the browser did not set it up in its time, though it talked";
            error = Error{UrlConnection::kErrorDomain, UrlConnection::kErrorUnknown, "no page: " + why};
            return false;
        }
    }
    appliedViewport_.reset();
    applyViewport();
    return true;
}

void WebPage::dropTarget() {
    closeWindows();
    std::vector<std::string> frames;
    {
        std::lock_guard<std::mutex> lk(shared_->mutex);
        frames.swap(shared_->frameSessions);
    }
    if (conn_) {
        conn_->removeEventHandler(sessionId_);
        for (const auto& frame : frames) conn_->removeEventHandler(frame);
        if (conn_->isAlive() && !targetId_.empty())
            conn_->send("Target.closeTarget", {{"targetId", targetId_}});
    }
    conn_.reset();
    targetId_.clear();
    sessionId_.clear();
    appliedViewport_.reset();
    // A new target starts with no history; what was asked of this one is
    // moot.
    historyIds_.clear();
    historyIndex_ = -1;
    forgetMeasures();
    pictureAsked_.reset();
    pictureRefused_.reset();
    viewportAsked_.reset();
    measuresAsked_.reset();
    sizeMeasureAsked_.reset();
    sizeTold_.reset();
    sizeFollowed_.reset();
    // The next target's first size is followed at once, not put off by
    // this one's last follow.
    if (sizeFollowTimer_) sizeFollowTimer_->invalidate();
    sizeFollowTimer_.reset();
    sizeFollowedAt_.reset();
    errorPageShown_ = false;
    navigations_->forget();
}

void WebPage::failSoon(Error error) {
    std::weak_ptr<WebPage> weak = weak_from_this();
    dispatchAsyncMain([weak, error] {
        auto self = weak.lock();
        if (!self) return;
        self->tellEndNow();
        logLoadFailure(error);
        if (self->client_) self->client_->pageDidFail(error);
    });
}

void WebPage::navigate(const std::string& url, WebViewNavigationType type, double timeout,
                       const std::string& referrer) {
    std::optional<Error> error;
    if (!ensureTarget(error)) {
        // The page's delegate hears a load error, whatever kept the browser away.
        failSoon(Error{UrlConnection::kErrorDomain, UrlConnection::kErrorUnknown,
                       "no browser: " + (error ? error->description : std::string("it did not start"))});
        return;
    }
    const bool unpaused = !pausedByBrowser(url);
    const int generation = load_.ask(type, unpaused, watchedForSilence(url), timeout);
    watchSilence(generation);
    if (!unpaused) return sendNavigate(url, generation, referrer);
    // Its document is never paused: the delegate is asked now, after this
    // call has returned, as for any other load.
    std::weak_ptr<WebPage> weak = weak_from_this();
    dispatchAsyncMain([weak, url, type, generation] {
        auto self = weak.lock();
        if (!self || !self->load_.isAsked(generation)) return;
        UrlRequest request;
        request.url = url;
        request.mainDocumentUrl = url;
        self->tellEndNow();
        if (self->client_ && !self->client_->pageShouldStart(request, type)) {
            // Nothing more is heard of a refused request.
            self->load_.forget(generation);
            return;
        }
        if (!self->load_.isAsked(generation)) return;
        self->currentUrl_ = url;
        self->report(self->load_.allowUnpaused(generation));
        self->sendNavigate(url, generation);
    });
}

void WebPage::sendNavigate(const std::string& url, int generation, const std::string& referrer) {
    if (!conn_ || sessionId_.empty()) return;
    std::weak_ptr<WebPage> weak = weak_from_this();
    Json params = {{"url", url}};
    if (!referrer.empty()) params["referrer"] = referrer;
    conn_->send(
        "Page.navigate", std::move(params), sessionId_,
        [weak, generation](const DevToolsConnection::Reply& reply) {
            if (!reply.ok() && *reply.error == "browser ended") return;
            std::optional<std::string> loader;
            std::optional<Error> failure;
            if (!reply.ok()) {
                // Refused before any request (a malformed address).
                failure = Error{UrlConnection::kErrorDomain, UrlConnection::kErrorBadUrl, *reply.error};
            } else {
                if (reply.result.contains("loaderId")) loader = reply.result.value("loaderId", std::string());
                if (reply.result.contains("errorText"))
                    failure = webLoadError(reply.result.value("errorText", std::string()));
            }
            dispatchAsyncMain([weak, generation, loader, failure] {
                if (auto self = weak.lock()) self->report(self->load_.answered(generation, loader, failure));
            });
        });
}

void WebPage::loadRequest(const UrlRequest& request) {
    {
        std::lock_guard<std::mutex> lk(shared_->mutex);
        shared_->allowedFile = filePathOfUrl(request.url);
        shared_->dataUrl.clear();
        shared_->dataBody.clear();
    }
    requestTimeout_ =
        request.timeoutInterval > 0 ? request.timeoutInterval : UrlRequest::kDefaultTimeoutInterval;
    navigate(request.url, WebViewNavigationType::Other, requestTimeout_);
}

void WebPage::loadData(Data data, const std::string& contentType, const std::string& baseUrl) {
    const std::string url = baseUrl.empty() ? kBlankDataUrl : baseUrl;
    {
        std::lock_guard<std::mutex> lk(shared_->mutex);
        shared_->allowedFile.reset();
        shared_->dataUrl = url;
        shared_->dataBody = std::move(data);
        shared_->dataContentType = contentType;
    }
    requestTimeout_ = UrlRequest::kDefaultTimeoutInterval;
    navigate(url, WebViewNavigationType::Other, requestTimeout_);
}

void WebPage::stopLoading() {
    if (!conn_ || sessionId_.empty()) return;
    conn_->send("Page.stopLoading", Json::object(), sessionId_);
    report(load_.stop(WebPageLoad::calledOff()));
}

void WebPage::reload() {
    if (!haveLoaded_ && !isLoading()) return;
    std::string url;
    {
        std::lock_guard<std::mutex> lk(shared_->mutex);
        url = shared_->dataUrl;
    }
    if (!url.empty()) return navigate(url, WebViewNavigationType::Reload, requestTimeout_);
    std::optional<Error> error;
    // A page the browser loads without asking is loaded again as it was
    // first: the browser's own reload would say nothing of its document.
    if (!ensureTarget(error) || !pausedByBrowser(currentUrl_)) {
        if (!currentUrl_.empty()) navigate(currentUrl_, WebViewNavigationType::Reload, requestTimeout_);
        return;
    }
    watchSilence(
        load_.ask(WebViewNavigationType::Reload, false, watchedForSilence(currentUrl_), requestTimeout_));
    conn_->send("Page.reload", Json::object(), sessionId_);
}

void WebPage::onEvent(const std::string& method, const Json& params) {
    if (method == "Runtime.bindingCalled") return pageSizeTold(params);
    if (method == "Fetch.requestPaused") return onDocumentPaused(params);
    if (method == "Fetch.authRequired") return onAuthRequired(params);
    if (method == "Page.windowOpen") return windowOpenHeard();
    if (method == "Page.frameRequestedNavigation") {
        if (params.value("frameId", std::string()) == targetId_)
            pageNavigation_ = typeOfReason(params.value("reason", std::string()));
        return;
    }
    if (method == "Page.navigatedWithinDocument") {
        // A page's own step in its history (a fragment, pushState) ends no
        // load: its history is asked for now, and the page is at the
        // address it stepped to.
        if (params.value("frameId", std::string()) != targetId_) return;
        if (const auto url = params.value("url", std::string()); !url.empty())
            currentUrl_ = url.rfind(kBlankDataUrl, 0) == 0 ? "about:blank" : url;
        askHistory();
        return;
    }
    if (method == "Network.loadingFailed") {
        const auto requestId = params.value("requestId", std::string());
        // The browser shows its own error page for a document that failed,
        // unless it was called off.
        if (hearing_->watches(requestId))
            errorPageShown_ = params.value("errorText", std::string()) != "net::ERR_ABORTED";
        if (!load_.isLoader(requestId)) return;
        auto error = webLoadError(params.value("errorText", std::string()));
        // A load that a newer navigation cancels is failed when that one is
        // asked for, so that the delegate hears should-start first.
        if (error.code == UrlConnection::kErrorCancelled && (load_.askedType() || pageNavigation_)) return;
        report(load_.loadingFailed(requestId, error));
        return;
    }
    if (method == "Page.lifecycleEvent") {
        if (params.value("frameId", std::string()) != targetId_) return;
        const auto name = params.value("name", std::string());
        // The first word of every new document of the main frame.
        if (name == "init") documentCommitted();
        report(load_.lifecycle(name, params.value("loaderId", std::string())));
        return;
    }
    // The page's process or the whole browser ended: the page is gone, and
    // the next load starts a new one.
    dropTarget();
    report(load_.browserEnded());
}

void WebPage::onDocumentResponse(const Json& params) {
    auto conn = conn_;
    const std::string session = sessionId_;
    const auto requestId = params.value("requestId", std::string());
    const auto networkId = params.value("networkId", requestId);
    const int status = params.value("responseStatusCode", 0);
    const Json& req = params.contains("request") ? params["request"] : Json::object();
    std::string location;
    if (params.contains("responseHeaders") && params["responseHeaders"].is_array()) {
        for (const auto& header : params["responseHeaders"]) {
            if (header.is_object() && asciiLowercased(header.value("name", std::string())) == "location")
                location = header.value("value", std::string());
        }
    }
    const bool mainFrame = params.value("frameId", std::string()) == targetId_;
    if (!mainFrame || status < 300 || status > 399 || location.empty()) {
        conn->send("Fetch.continueRequest", {{"requestId", requestId}}, session);
        return;
    }
    // The redirect's target, as the browser would request it next.
    UrlRequest request;
    if (const auto base = Url::parse(req.value("url", std::string())); base && location.front() == '/') {
        request.url = base->scheme() + "://" + base->host() + ":" + std::to_string(base->port()) + location;
    } else {
        request.url = location;
    }
    request.mainDocumentUrl = request.url;
    std::weak_ptr<WebPage> weak = weak_from_this();
    tellEndNow();
    const bool allowed = client_ ? client_->pageShouldStart(request, WebViewNavigationType::Other) : true;
    if (weak.expired() || conn_ != conn) {
        conn->send("Fetch.failRequest", {{"requestId", requestId}, {"errorReason", "Aborted"}}, session);
        return;
    }
    if (!allowed) {
        // Never followed: the page stops where it is.
        conn->send("Fetch.failRequest", {{"requestId", requestId}, {"errorReason", "Aborted"}}, session);
        if (load_.isLoader(networkId)) report(load_.cancelLoad(WebPageLoad::calledOff()));
        return;
    }
    // The delegate was asked: the redirected request is not asked again.
    decidedRedirect_ = request.url;
    conn->send("Fetch.continueRequest", {{"requestId", requestId}}, session);
}

void WebPage::onDocumentPaused(const Json& params) {
    if (!conn_) return;
    if (params.contains("responseStatusCode") || params.contains("responseErrorReason"))
        return onDocumentResponse(params);
    auto conn = conn_;
    const std::string session = sessionId_;
    const auto requestId = params.value("requestId", std::string());
    const auto frameId = params.value("frameId", std::string());
    const auto networkId = params.value("networkId", requestId);
    const Json& req = params.contains("request") ? params["request"] : Json::object();
    const auto url = req.value("url", std::string());
    const bool mainFrame = frameId == targetId_;
    auto refuse = [&](const char* reason) {
        conn->send("Fetch.failRequest", {{"requestId", requestId}, {"errorReason", reason}}, session);
    };
    const bool redirect = mainFrame && load_.isLoader(networkId);
    if (keepsDocument(requestId, mainFrame, redirect)) return;
    if (mainFrame && !redirect && !load_.askedType() && errorPageShown_) {
        // Neither the person (the view did not ask) nor a page (the browser
        // shows its own error page, which holds none) asked for it: the
        // browser's retry of a page that failed.
        Log::warning(LogCategory::App, "a document nobody asked for was refused");
        return refuse("Aborted");
    }
    if (!shared_->mayRead(url)) {
        Log::warning(LogCategory::App, "a page asked for a local file it may not read");
        const Error denied{UrlConnection::kErrorDomain, kErrorNoPermissionsToReadFile, "file not allowed"};
        if (redirect) report(load_.cancelLoad(denied));
        if (mainFrame && !redirect && load_.askedType()) report(load_.stop(denied));
        return refuse("AccessDenied");
    }

    UrlRequest request;
    request.url = url == kBlankDataUrl ? "about:blank" : url;
    request.mainDocumentUrl = mainFrame ? request.url : currentUrl_;
    request.method = req.value("method", std::string("GET"));
    if (req.contains("headers") && req["headers"].is_object()) {
        for (const auto& [name, value] : req["headers"].items()) {
            if (value.is_string()) request.headers.set(name, value.get<std::string>());
        }
    }
    auto type = WebViewNavigationType::Other;
    if (mainFrame && load_.askedType()) {
        type = *load_.askedType();
    } else if (mainFrame && pageNavigation_) {
        type = *pageNavigation_;
    }
    if (mainFrame) pageNavigation_.reset();
    // A window's page shown here is asked for as the window asked for it.
    Json asked = Json::object();
    if (mainFrame && !redirect) takeWindowRequest(request, asked);
    std::weak_ptr<WebPage> weak = weak_from_this();
    const bool decided = redirect && decidedRedirect_ && *decidedRedirect_ == request.url;
    decidedRedirect_.reset();
    if (!decided) tellEndNow();
    bool allowed = decided || (client_ ? client_->pageShouldStart(request, type) : false);
    if (weak.expired() || conn_ != conn) {
        // The delegate replaced the page meanwhile; this request is moot.
        return refuse("Aborted");
    }
    if (mainFrame && !redirect) report(load_.cancelLoad(WebPageLoad::calledOff()));
    if (!allowed) {
        // Nothing more is heard of a refused request; the browser stays
        // where it was in its history (a step back or forward is undone).
        refuse("Aborted");
        if (mainFrame && !redirect) {
            load_.forgetAsked();
            askHistory();
        }
        return;
    }
    Data body;
    std::string contentType;
    {
        std::lock_guard<std::mutex> lk(shared_->mutex);
        if (!shared_->dataUrl.empty() && url == shared_->dataUrl) {
            body = shared_->dataBody;
            contentType = shared_->dataContentType;
        }
    }
    asked["requestId"] = requestId;
    auto goOn = [weak, conn, session, requestId, networkId, body = std::move(body), contentType,
                 asked = std::move(asked)] {
        if (contentType.empty()) return conn->send("Fetch.continueRequest", asked, session);
        conn->send("Fetch.fulfillRequest",
                   {{"requestId", requestId},
                    {"responseCode", 200},
                    {"responseHeaders", Json::array({{{"name", "Content-Type"}, {"value", contentType}}})},
                    {"body", Base64::encode(std::span<const std::uint8_t>(body.data(), body.size()))}},
                   session,
                   [weak, conn, session, requestId, networkId](const DevToolsConnection::Reply& reply) {
                       if (reply.ok()) return;
                       // A document the browser would not take ends its load.
                       conn->send("Fetch.failRequest", {{"requestId", requestId}, {"errorReason", "Failed"}},
                                  session);
                       dispatchAsyncMain([weak, networkId] {
                           auto self = weak.lock();
                           if (!self) return;
                           self->report(self->load_.loadingFailed(
                               networkId, Error{UrlConnection::kErrorDomain, UrlConnection::kErrorUnknown,
                                                "the document could not be served"}));
                       });
                   });
    };
    // Heard of from before its request goes on.
    if (mainFrame && !redirect) hearing_->watch(networkId);
    if (mainFrame) {
        // The application's cookies are in the browser before the document's
        // request leaves, without the main thread waiting for it: a browser
        // that stays silent leaves the load to its network time-out.
        WebBrowser::shared().exchangeCookies(CookieStore::shared(), [goOn](bool) { goOn(); });
    } else {
        goOn();
    }
    // The page is at the address its document comes from: a redirect's.
    if (mainFrame) currentUrl_ = request.url;
    if (mainFrame && !redirect) {
        report(load_.documentStarted(networkId));
        if (load_.isNetworkLoad()) watchNetwork(networkId, load_.loadTimeout());
    }
}

bool WebPage::keepsDocument(const std::string& requestId, bool mainFrame, bool redirect) {
    if (!mainFrame || redirect || load_.askedType() || !showsFileAlone()) return false;
    // No content: the browser stays on the document it shows.
    conn_->send("Fetch.fulfillRequest", {{"requestId", requestId}, {"responseCode", 204}, {"body", ""}},
                sessionId_);
    return true;
}

bool WebPage::isSettled() const {
    // In this order: the reader counts a document waiting before the
    // navigation it is of stops coming.
    return !navigations_->coming() && shared_->documentsWaiting == 0 && !isLoading();
}

bool WebPage::waitsForSignIn() const {
    const auto challenge = openChallenge_.lock();
    return challenge && !challenge->isAnswered();
}

}  // namespace platform
