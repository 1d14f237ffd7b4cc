#include "Platform/UI/Web/WebLoadHearing.h"

#include <algorithm>
#include <string_view>

#include "Platform/Runtime/Runtime.h"

namespace platform {

namespace {

// The kind of request that holds a page's load only until its first data.
constexpr std::string_view kMedia = "Media";

// The kinds of request a page's load waits for, as the browser names them.
bool loadWaitsFor(std::string_view type) {
    using namespace std::string_view_literals;
    for (std::string_view kind :
         {"Document"sv, "Stylesheet"sv, "Image"sv, kMedia, "Font"sv, "Script"sv, "TextTrack"sv}) {
        if (type == kind) return true;
    }
    return false;
}

// A word of the request itself: its start or redirect, its response, a
// piece of its body, its end (not the browser's own notes on it).
bool wordOfRequest(std::string_view method) {
    return method == "Network.requestWillBeSent" || method == "Network.responseReceived" ||
           method == "Network.dataReceived" || method == "Network.loadingFinished" ||
           method == "Network.loadingFailed" || method == "Network.requestServedFromCache" ||
           method == "Fetch.requestPaused";
}

}  // namespace

void WebLoadHearing::watch(const std::string& documentId) {
    const auto now = Runtime::now().time_since_epoch().count();
    std::lock_guard<std::mutex> lk(mutex_);
    documentId_ = documentId;
    open_.clear();
    restEnded_ = now;
    heardNow_ = 0;
    parsed_ = false;
    arrived_ = false;
    document_ = now;
}

bool WebLoadHearing::heard(const std::string& method, const DevToolsConnection::Json& params) {
    if (method == "Page.lifecycleEvent") return heardParsed(params);
    if (method == "Page.frameStoppedLoading" || method == "Page.frameDetached")
        return heardFrameDone(method, params);
    const bool network = method.starts_with("Network.");
    if (!network && !method.starts_with("Fetch.")) return false;
    // The network's name of a request; the Fetch domain has its own ids.
    const auto id = params.value(network ? "requestId" : "networkId", std::string());
    if (id.empty()) return false;
    const auto now = Runtime::now().time_since_epoch().count();
    std::lock_guard<std::mutex> lk(mutex_);
    if (id == documentId_) {
        document_ = now;
        if (method != "Network.loadingFinished") return false;
        arrived_ = true;
        restEnded_ = now;
        return true;
    }
    if (!wordOfRequest(method)) return false;
    const bool failed = method == "Network.loadingFailed";
    bool ended = failed || method == "Network.loadingFinished";
    auto it = open_.find(id);
    if (it == open_.end()) {
        // A request is known by its start: its kind is told then.
        const bool start = method == "Network.requestWillBeSent" || method == "Fetch.requestPaused";
        const auto type = params.value(network ? "type" : "resourceType", std::string());
        if (ended || !start || !loadWaitsFor(type)) return false;
        Open open;
        open.lastHeard = now;
        open.untilData = type == kMedia;
        if (type == "Document") {
            open.frame = params.value("frameId", std::string());
            // A frame sent elsewhere leaves its older document behind.
            for (auto older = open_.begin(); older != open_.end();) {
                if (!open.frame.empty() && older->second.frame == open.frame)
                    older = open_.erase(older);
                else
                    ++older;
            }
        }
        it = open_.emplace(id, std::move(open)).first;
    }
    ended = ended || (it->second.untilData && method == "Network.dataReceived");
    if (ended && !failed && !it->second.frame.empty() && !it->second.parsed) {
        // Arrived: what its parser finds is yet to be asked for.
        it->second.arrived = true;
        ended = false;
    }
    if (!ended) {
        it->second.lastHeard = now;
        return false;
    }
    endLocked(it, now);
    return true;
}

void WebLoadHearing::endLocked(std::map<std::string, Open>::iterator it, MonoTime::rep now) {
    open_.erase(it);
    restEnded_ = now;
}

bool WebLoadHearing::heardFrameDone(const std::string& method, const DevToolsConnection::Json& params) {
    // A frame moved to another page process goes on there.
    if (method == "Page.frameDetached" && params.value("reason", std::string()) == "swap") return false;
    const auto frame = params.value("frameId", std::string());
    if (frame.empty()) return false;
    const auto now = Runtime::now().time_since_epoch().count();
    std::lock_guard<std::mutex> lk(mutex_);
    bool ended = false;
    for (auto it = open_.begin(); it != open_.end();) {
        auto next = std::next(it);
        if (it->second.frame == frame) {
            endLocked(it, now);
            ended = true;
        }
        it = next;
    }
    return ended;
}

bool WebLoadHearing::heardParsed(const DevToolsConnection::Json& params) {
    if (params.value("name", std::string()) != "DOMContentLoaded") return false;
    // The main frame's document is its loader: a frame's has its own.
    const auto loader = params.value("loaderId", std::string());
    const auto now = Runtime::now().time_since_epoch().count();
    std::lock_guard<std::mutex> lk(mutex_);
    if (auto frame = open_.find(loader);
        !loader.empty() && frame != open_.end() && !frame->second.frame.empty()) {
        // A frame's document, parsed: once it has arrived, the frame's
        // requests are all asked for.
        frame->second.parsed = true;
        frame->second.lastHeard = now;
        if (!frame->second.arrived) return false;
        endLocked(frame, now);
        return true;
    }
    if (loader.empty() || loader != documentId_ || parsed_) return false;
    parsed_ = true;
    restEnded_ = std::max(restEnded_, now);
    return true;
}

bool WebLoadHearing::watches(const std::string& requestId) const {
    std::lock_guard<std::mutex> lk(mutex_);
    return !requestId.empty() && requestId == documentId_;
}

void WebLoadHearing::heardNow() {
    const auto now = Runtime::now().time_since_epoch().count();
    std::lock_guard<std::mutex> lk(mutex_);
    heardNow_ = now;
    document_ = now;
}

MonoTime WebLoadHearing::restLastHeard() const {
    std::lock_guard<std::mutex> lk(mutex_);
    MonoTime::rep last = open_.empty() ? restEnded_ : 0;
    for (const auto& [id, open] : open_) last = std::max(last, open.lastHeard);
    return MonoTime(MonoTime::duration(std::max(last, heardNow_)));
}

std::optional<MonoTime> WebLoadHearing::restEndedSince() const {
    std::lock_guard<std::mutex> lk(mutex_);
    if (!arrived_ || !parsed_ || !open_.empty()) return std::nullopt;
    return MonoTime(MonoTime::duration(restEnded_));
}

}  // namespace platform
