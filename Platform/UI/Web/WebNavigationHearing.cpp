#include "Platform/UI/Web/WebNavigationHearing.h"

namespace platform {

namespace {

// As WebPage.cpp's, which may share this file's unity batch.
using Json = DevToolsConnection::Json;

bool ofFrame(const Json& params, const std::string& frame) {
    return params.value("frameId", std::string()) == frame;
}

}  // namespace

bool WebNavigationHearing::heard(const std::string& method, const Json& params, const std::string& mainFrame) {
    std::lock_guard<std::mutex> lk(mutex_);
    const bool before = state_ != State::None || followAwaited_;
    const auto sinceBefore = comingSince_;
    const auto word = [this] {
        ++words_;
        // Whatever the browser says of a navigation, the one a link's
        // script might start is no longer guessed at: it came, or another.
        followAwaited_ = false;
    };
    const auto coming = [&](State state) {
        word();
        if (state > state_) state_ = state;
        comingSince_ = words_;
    };
    if (method == "Page.frameRequestedNavigation" && ofFrame(params, mainFrame)) {
        // A link or a form meant for another window opens nothing here
        // (pages open no windows).
        if (params.value("disposition", std::string("currentTab")) == "currentTab") {
            coming(State::Requested);
        } else {
            word();
        }
    } else if (method == "Page.frameStartedNavigating" && ofFrame(params, mainFrame)) {
        if (params.value("navigationType", std::string()) == "differentDocument") {
            coming(State::Started);
        } else {
            word();
        }
    } else if (method == "Page.frameScheduledNavigation" && ofFrame(params, mainFrame)) {
        // Due now (a link's click, a form, a script's): the words above
        // follow it, or its drop (an address a page may not open). One due
        // later (a refresh after a while) is not coming yet.
        if (params.value("delay", 0.0) <= 0) {
            coming(State::Requested);
        } else {
            word();
        }
    } else if (method == "Page.windowOpen") {
        // A link or a script opened its page elsewhere: no script took the
        // click over, and nothing comes here.
        word();
    } else if (method == "Page.frameClearedScheduledNavigation" && ofFrame(params, mainFrame)) {
        // Dropped before it started: an address a page may not open.
        if (state_ == State::Requested) state_ = State::None;
    } else if (method == "Page.navigatedWithinDocument" && ofFrame(params, mainFrame)) {
        word();
        state_ = State::None;
    } else if (method == "Page.frameStoppedLoading" && ofFrame(params, mainFrame)) {
        state_ = State::None;
    } else if (method == "Fetch.requestPaused" && params.value("resourceType", std::string()) == "Document" &&
               ofFrame(params, mainFrame) && !params.contains("responseStatusCode") &&
               !params.contains("responseErrorReason")) {
        // Its document is asked for: the page's loads take it from here.
        word();
        state_ = State::None;
    } else if (method == DevToolsConnection::kBrowserEnded || method == "Inspector.detached" ||
               method == "Inspector.targetCrashed") {
        state_ = State::None;
        followAwaited_ = false;
    }
    return before != (state_ != State::None || followAwaited_) || sinceBefore != comingSince_;
}

bool WebNavigationHearing::coming() const {
    std::lock_guard<std::mutex> lk(mutex_);
    return state_ != State::None || followAwaited_;
}

std::uint64_t WebNavigationHearing::words() const {
    std::lock_guard<std::mutex> lk(mutex_);
    return words_;
}

std::uint64_t WebNavigationHearing::comingSince() const {
    std::lock_guard<std::mutex> lk(mutex_);
    return comingSince_;
}

bool WebNavigationHearing::awaitFollow(std::uint64_t words) {
    std::lock_guard<std::mutex> lk(mutex_);
    if (words_ != words) return false;
    followAwaited_ = true;
    return true;
}

bool WebNavigationHearing::endFollow() {
    std::lock_guard<std::mutex> lk(mutex_);
    const bool awaited = followAwaited_;
    followAwaited_ = false;
    return awaited;
}

bool WebNavigationHearing::giveUp(std::uint64_t since) {
    std::lock_guard<std::mutex> lk(mutex_);
    if (state_ == State::None || comingSince_ != since) return false;
    state_ = State::None;
    return true;
}

void WebNavigationHearing::forget() {
    std::lock_guard<std::mutex> lk(mutex_);
    state_ = State::None;
    followAwaited_ = false;
}

}  // namespace platform
