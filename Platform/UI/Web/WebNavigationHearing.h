#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "Platform/UI/Web/DevToolsConnection.h"

namespace platform {

// What the browser says of the navigations a page starts by itself (a link
// followed, a form sent, a script's), which the road of its loads
// (WebPageLoad) knows of only once the browser asks for their document: the
// user's hands may have started one that is still on its way. A navigation
// of the main frame is coming from the browser's word that one is due now,
// requested or started until it asks for its document (from then on the road waits
// for it), the navigation stays within the document, it is dropped before
// it started, or the frame stops loading (a navigation that ended without a
// document: an address no page may open, one answered with no content).
// Also coming while the page may still follow a link whose click its script
// took over (see WebPage::tap), until the browser says anything of a
// navigation or the page gives up waiting. The reader thread hears; any
// thread asks.
class WebNavigationHearing {
public:
    // Reader thread: an event of the page whose main frame is `mainFrame`.
    // True when it changed whether a navigation is coming, or said again
    // that one is.
    bool heard(const std::string& method, const DevToolsConnection::Json& params, const std::string& mainFrame);
    // Whether a navigation of the main frame is coming.
    bool coming() const;
    // How many words of a navigation of the main frame the browser has said
    // (scheduled, requested, started, opened elsewhere, within the document,
    // its document asked for): input after which none came started none.
    std::uint64_t words() const;
    // The browser's last word that one is coming, counted among the words.
    std::uint64_t comingSince() const;

    // Main thread: a link the page's script took over may be followed: a
    // navigation is coming until the browser says anything of one or
    // endFollow. Not when the browser said something of one since `words`
    // (words()) already: what the click did is known. Whether it is awaited.
    bool awaitFollow(std::uint64_t words);
    // Whether one was awaited.
    bool endFollow();
    // Main thread: the navigation the browser last said was coming
    // (comingSince) is given up, unless it said so again since: it said no
    // more of it for the silence limit. Whether it was.
    bool giveUp(std::uint64_t since);
    // The page's target went: nothing of it is coming any more.
    void forget();

private:
    enum class State { None, Requested, Started };
    mutable std::mutex mutex_;
    // Under the mutex.
    State state_ = State::None;
    bool followAwaited_ = false;
    std::uint64_t words_ = 0;
    std::uint64_t comingSince_ = 0;
};

}  // namespace platform
