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
    bool ended = method == "Network.loadingFinished" || method == "Network.loadingFailed";
    auto it = open_.find(id);
    if (it == open_.end()) {
        // A request is known by its start: its kind is told then.
        const bool start = method == "Network.requestWillBeSent" || method == "Fetch.requestPaused";
        const auto type = params.value(network ? "type" : "resourceType", std::string());
        if (ended || !start || !loadWaitsFor(type)) return false;
        it = open_.emplace(id, Open{now, type == kMedia}).first;
    }
    ended = ended || (it->second.untilData && method == "Network.dataReceived");
    if (!ended) {
        it->second.lastHeard = now;
        return false;
    }
    open_.erase(it);
    restEnded_ = now;
    return true;
}

bool WebLoadHearing::heardParsed(const DevToolsConnection::Json& params) {
    if (params.value("name", std::string()) != "DOMContentLoaded") return false;
    // The main frame's document is its loader: a frame's has its own.
    const auto loader = params.value("loaderId", std::string());
    const auto now = Runtime::now().time_since_epoch().count();
    std::lock_guard<std::mutex> lk(mutex_);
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
