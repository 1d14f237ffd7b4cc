// The navigations a page starts by itself, as the user's hands start them
// (a link followed, a form sent, a link's script): what the browser says of
// one before it asks for its document, which keeps the page from counting
// as settled and from being pictured as it goes, and a link whose click the
// page's script took over, which the script may follow a moment later.

#include <optional>
#include <string>

#include "Platform/Runtime/MainThread.h"
#include "Platform/UI/Web/WebPage.h"

namespace platform {

namespace {

// As WebPage.cpp's, which may share this file's unity batch.
using Json = DevToolsConnection::Json;

// Whether the element under the mouse (the last the page saw of it: where
// the tap was) is inside a link to another document that the browser could
// open. Its fragment aside: a link within the document is no navigation.
// Asked in the view's own world (see WebPageSizeChanges.cpp), whose
// globals and prototypes the page's scripts neither see nor change: a page
// that made every element look like a link would hold every tap.
constexpr const char* kLinkUnderMouse = R"JS((() => {
  const hovered = document.querySelectorAll(':hover');
  const under = hovered[hovered.length - 1];
  const link = under && under.closest('a[href], area[href]');
  if (!link) return false;
  try {
    const to = new URL(link.getAttribute('href'), document.baseURI);
    const here = new URL(location.href);
    to.hash = '';
    here.hash = '';
    return ['http:', 'https:', 'file:'].includes(to.protocol) && to.href !== here.href;
  } catch (e) {
    return false;
  }
})())JS";

}  // namespace

void WebPage::navigationHeardOn(std::weak_ptr<WebPage> page, std::string session) {
    dispatchAsyncMain([page = std::move(page), session = std::move(session)] {
        auto self = page.lock();
        if (self && self->sessionId_ == session) self->navigationHeard();
    });
}

void WebPage::navigationHeard() {
    std::weak_ptr<WebPage> weak = weak_from_this();
    // A browser that says no more of a navigation it said was coming, and
    // asks for no document, holds the page no longer than a load's silence.
    if (navigationTimer_) navigationTimer_->invalidate();
    navigationTimer_.reset();
    if (navigations_->saidComing()) {
        const auto since = navigations_->comingSince();
        navigationTimer_ =
            Timer::scheduledTimer(seconds(WebPageLoad::silenceSeconds()), false, [weak, since] {
                auto self = weak.lock();
                if (self && self->navigations_->giveUp(since)) self->navigationHeard();
            });
    }
    // A link the page's script took over is followed within the limit, or
    // the page goes on without it.
    if (const auto follow = navigations_->followAwaited(); follow != 0 && follow != followTimed_) {
        followTimed_ = follow;
        if (followTimer_) followTimer_->invalidate();
        followTimer_ = Timer::scheduledTimer(kLinkFollowLimit, false, [weak, follow] {
            auto self = weak.lock();
            if (self && self->navigations_->endFollow(follow)) self->navigationHeard();
        });
    }
    // None went, or none yet of a taken link: what the hands did shows on
    // the page that stays (see mayTakePicture).
    if (pictured_ && !pictureIsCurrent()) askPicture();
}

std::shared_ptr<DevToolsConnection::Pending> WebPage::askAfterHands(const std::string& method, Json params,
                                                                    bool tap) {
    // The browser answers the hands once the page has handled them, but what
    // the page did meanwhile (a link followed, a form sent on the return key,
    // a navigation a click handler started) it may tell after that answer,
    // which comes by another way than the page's own words. A question asked
    // of the page once the hands are answered comes back the page's way,
    // after all it said of them: until then a navigation may be coming.
    // After a tap, the question is whether it was on a link to another
    // document; on such a link, with nothing said of a navigation, the
    // page's script took the click over and may follow the link a moment
    // later (once it counted the click, played a transition, asked its
    // server), which is awaited for kLinkFollowLimit at most. A page shown
    // alone runs no script of its own.
    const auto words = navigations_->words();
    navigations_->asked();
    std::weak_ptr<WebPage> weak = weak_from_this();
    std::weak_ptr<DevToolsConnection> weakConn = conn_;
    const auto navigations = navigations_;
    const auto session = sessionId_;
    const bool onLinkAsked = tap && !showsFileAlone();
    const auto frame = targetId_;
    auto sent = conn_->ask(method, std::move(params), sessionId_, [=] {
        const auto told = [=](bool onLink) {
            if (navigations->answered(words, onLink)) navigationHeardOn(weak, session);
        };
        const auto conn = weakConn.lock();
        if (!conn) return told(false);
        const auto ask = [told](DevToolsConnection& to, const std::string& on, const char* question,
                                std::optional<int> world) {
            Json evaluated = {{"expression", question}, {"returnByValue", true}};
            if (world) evaluated["contextId"] = *world;
            to.send(
                "Runtime.evaluate", std::move(evaluated), on,
                [told](const DevToolsConnection::Reply& answer) {
                    told(answer.ok() && !answer.result.contains("exceptionDetails") &&
                         answer.result.value("result", Json::object()).value("value", Json()) == Json(true));
                });
        };
        if (!onLinkAsked) return ask(*conn, session, "0", std::nullopt);
        // The world is the document's shown now: the one tapped, unless the
        // tap took the page away already (then the browser said so first).
        conn->send("Page.createIsolatedWorld", {{"frameId", frame}, {"worldName", kViewWorld}}, session,
                   [weakConn, session, told, ask](const DevToolsConnection::Reply& world) {
                       const auto live = weakConn.lock();
                       if (!live || !world.ok() || !world.result.contains("executionContextId"))
                           return told(false);
                       ask(*live, session, kLinkUnderMouse, world.result.value("executionContextId", 0));
                   });
    });
    watchQuestions();
    return sent;
}

void WebPage::watchQuestions() {
    // A busy browser answers late, but goes on talking meanwhile; one that
    // says nothing for the answer limit (stopped, hung) holds the page no
    // longer, nor does one that takes a load's silence limit.
    if (questionTimer_) questionTimer_->invalidate();
    const auto asked = std::chrono::steady_clock::now();
    std::weak_ptr<WebPage> weak = weak_from_this();
    questionTimer_ =
        Timer::scheduledTimer(std::chrono::duration_cast<Duration>(answerLimit()), true, [weak, asked] {
            auto self = weak.lock();
            if (!self) return;
            const auto now = std::chrono::steady_clock::now();
            const bool silent = !self->conn_ || now - self->conn_->lastHeard() >= answerLimit() ||
                                now - asked >= seconds(WebPageLoad::silenceSeconds());
            if (self->navigations_->questionsOpen() && !silent) return;
            self->questionTimer_->invalidate();
            if (self->navigations_->dropQuestions()) self->navigationHeard();
        });
}

}  // namespace platform
