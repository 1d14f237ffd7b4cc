#include "Platform/UI/Web/WebNavigationHearing.h"

namespace platform {

namespace {

// As WebPage.cpp's, which may share this file's unity batch.
using Json = DevToolsConnection::Json;

bool ofFrame(const Json& params, const std::string& frame) {
    return params.value("frameId", std::string()) == frame;
}

}  // namespace

bool WebNavigationHearing::heard(const std::string& method, const Json& params,
                                 const std::string& mainFrame) {
    std::lock_guard<std::mutex> lk(mutex_);
    const bool before = comingNow();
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
        // A link or a form meant for another window comes here, if at all,
        // by the window it opens (Page.windowOpen).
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
        // A link, a form or a script opened its page for another window: no
        // script took the click over. Opened on the person's tap, the page
        // is shown here once the window asks for it; opened by the page
        // alone, nothing comes.
        word();
        if (params.value("userGesture", false)) {
            ++windowsTapped_;
            ++windowOpens_;
            windowAwaited_ = true;
        }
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
        questions_ = 0;
        followAwaited_ = false;
        forgetWindows();
    }
    return before != comingNow() || sinceBefore != comingSince_;
}

bool WebNavigationHearing::coming() const {
    std::lock_guard<std::mutex> lk(mutex_);
    return comingNow();
}

bool WebNavigationHearing::saidComing() const {
    std::lock_guard<std::mutex> lk(mutex_);
    return state_ != State::None;
}

bool WebNavigationHearing::undecided() const {
    std::lock_guard<std::mutex> lk(mutex_);
    return questions_ > 0 || followAwaited_;
}

bool WebNavigationHearing::staysForNow() const {
    std::lock_guard<std::mutex> lk(mutex_);
    return state_ == State::None && questions_ == 0;
}

std::uint64_t WebNavigationHearing::words() const {
    std::lock_guard<std::mutex> lk(mutex_);
    return words_;
}

std::uint64_t WebNavigationHearing::comingSince() const {
    std::lock_guard<std::mutex> lk(mutex_);
    return comingSince_;
}

void WebNavigationHearing::asked() {
    std::lock_guard<std::mutex> lk(mutex_);
    ++questions_;
}

bool WebNavigationHearing::answered(std::uint64_t words, bool onLink) {
    std::lock_guard<std::mutex> lk(mutex_);
    // Given up already: the browser was silent, and said this late.
    if (questions_ == 0) return false;
    const bool before = comingNow();
    --questions_;
    if (onLink && words_ == words) {
        followAwaited_ = true;
        ++follows_;
    }
    return before != comingNow() || (onLink && words_ == words);
}

bool WebNavigationHearing::dropQuestions() {
    std::lock_guard<std::mutex> lk(mutex_);
    const bool open = questions_ > 0;
    questions_ = 0;
    return open;
}

bool WebNavigationHearing::questionsOpen() const {
    std::lock_guard<std::mutex> lk(mutex_);
    return questions_ > 0;
}

std::uint64_t WebNavigationHearing::followAwaited() const {
    std::lock_guard<std::mutex> lk(mutex_);
    return followAwaited_ ? follows_ : 0;
}

bool WebNavigationHearing::endFollow(std::uint64_t follow) {
    std::lock_guard<std::mutex> lk(mutex_);
    if (!followAwaited_ || follows_ != follow) return false;
    followAwaited_ = false;
    return true;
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
    questions_ = 0;
    followAwaited_ = false;
    forgetWindows();
}

std::uint64_t WebNavigationHearing::windowAwaited() const {
    std::lock_guard<std::mutex> lk(mutex_);
    return windowAwaited_ ? windowOpens_ : 0;
}

bool WebNavigationHearing::takeWindow() {
    std::lock_guard<std::mutex> lk(mutex_);
    if (windowsTapped_ == 0) return false;
    --windowsTapped_;
    windowAwaited_ = false;
    return true;
}

bool WebNavigationHearing::endWindow(std::uint64_t open) {
    std::lock_guard<std::mutex> lk(mutex_);
    if (!windowAwaited_ || windowOpens_ != open) return false;
    windowAwaited_ = false;
    return true;
}

void WebNavigationHearing::forgetWindows() {
    windowsTapped_ = 0;
    windowAwaited_ = false;
}

}  // namespace platform
