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
// requested or started until it asks for its document (from then on the road
// waits for it), the navigation stays within the document, it is dropped
// before it started, or the frame stops loading (a navigation that ended
// without a document: an address no page may open, one answered with no
// content). One may be coming too while a question asked of the page after
// the user's hands is unanswered (its answer comes after all the page said
// of them), and while the page may still follow a link whose click its
// script took over, until the browser says anything of a navigation or the
// page gives up waiting. The reader thread hears; any thread asks.
class WebNavigationHearing {
public:
    // Reader thread: an event of the page whose main frame is `mainFrame`.
    // True when it changed whether a navigation is coming, or said again
    // that one is.
    bool heard(const std::string& method, const DevToolsConnection::Json& params,
               const std::string& mainFrame);
    // Whether a navigation of the main frame is coming, or may be.
    bool coming() const;
    // Whether the browser said one is coming; whether it is yet to say if
    // one may be (a question unanswered, a taken link's follow awaited).
    bool saidComing() const;
    bool undecided() const;
    // Whether the page stays for now: the browser said none is coming and
    // no question is unanswered. A taken link's script may still follow it
    // later, and the browser will say so first.
    bool staysForNow() const;
    // How many words of a navigation of the main frame the browser has said
    // (scheduled, requested, started, opened elsewhere, within the document,
    // its document asked for): hands after which none came started none.
    std::uint64_t words() const;
    // The browser's last word that one is coming, counted among the words.
    std::uint64_t comingSince() const;

    // Main thread: a question is asked of the page after the user's hands,
    // with the words said by then; until it is answered a navigation may be
    // coming.
    void asked();
    // Reader thread: its answer came, telling whether the hands were a tap
    // on a link to another document. After a tap on such a link of which the
    // browser said nothing since `words`, the page's script took the click
    // over, and may follow the link: that is awaited until the browser says
    // anything of a navigation or endFollow. True when it changed whether
    // one may be coming.
    bool answered(std::uint64_t words, bool onLink);
    // Main thread: the questions unanswered are given up (a browser that
    // says nothing). Whether there were any.
    bool dropQuestions();
    bool questionsOpen() const;
    // The follow awaited now, counted among those awaited so far; 0: none.
    std::uint64_t followAwaited() const;
    // Main thread: follow `follow` is no longer awaited. Whether it was.
    bool endFollow(std::uint64_t follow);
    // Main thread: the navigation the browser last said was coming
    // (comingSince) is given up, unless it said so again since: it said no
    // more of it for the silence limit. Whether it was.
    bool giveUp(std::uint64_t since);
    // The page's target went: nothing of it is coming any more.
    void forget();

    // A window the page opened on the person's tap (the browser's
    // `Page.windowOpen` with a user gesture: a link or a form for another
    // window, a click handler's `window.open`) is shown in the view once it
    // asks for its page: meanwhile a navigation is coming. The window opened
    // last, counted among those opened so far; 0: none awaited.
    std::uint64_t windowAwaited() const;
    // Main thread: a window of the page asks for its page. Whether a tap
    // opened one not yet shown: then it is shown here, and none is awaited.
    bool takeWindow();
    // Main thread: window `open` asked for no page in time (one the browser
    // did not open, one a script fills itself). Whether it was awaited.
    bool endWindow(std::uint64_t open);

private:
    enum class State { None, Requested, Started };
    bool comingNow() const {
        return state_ != State::None || questions_ > 0 || followAwaited_ || windowAwaited_;
    }
    void forgetWindows();
    mutable std::mutex mutex_;
    // Under the mutex.
    State state_ = State::None;
    int questions_ = 0;
    bool followAwaited_ = false;
    std::uint64_t follows_ = 0;
    std::uint64_t words_ = 0;
    std::uint64_t comingSince_ = 0;
    // Windows tapped open whose page is yet to be shown, and whether the
    // last one opened is awaited.
    int windowsTapped_ = 0;
    std::uint64_t windowOpens_ = 0;
    bool windowAwaited_ = false;
};

}  // namespace platform
