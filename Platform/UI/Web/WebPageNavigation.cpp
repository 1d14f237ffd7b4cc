// The navigations a page starts by itself, as the user's hands start them
// (a link followed, a form sent, a link's script): what the browser says of
// one before it asks for its document, which keeps the page from counting
// as settled and from being pictured as it goes, and a link whose click the
// page's script took over, which the script may follow a moment later.
#include <algorithm>
#include <optional>

#include "Platform/Runtime/MainThread.h"
#include "Platform/UI/Web/WebPage.h"

namespace platform {

namespace {

// As WebPage.cpp's, which may share this file's unity batch.
using Json = DevToolsConnection::Json;

// Whether the element under the mouse (the last the page saw of it: where
// the tap was) is inside a link to another document that the browser could
// open. Its fragment aside: a link within the document is no navigation.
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
    if (navigationTimer_) navigationTimer_->invalidate();
    navigationTimer_.reset();
    if (!navigations_->coming()) {
        // None went: what the hands did shows on the page that stayed.
        if (pictured_) askPicture();
        return;
    }
    // A browser that says no more of a navigation it said was coming, and
    // asks for no document, holds the page no longer than a load's silence.
    const auto since = navigations_->comingSince();
    std::weak_ptr<WebPage> weak = weak_from_this();
    navigationTimer_ = Timer::scheduledTimer(seconds(WebPageLoad::silenceSeconds()), false, [weak, since] {
        auto self = weak.lock();
        if (self && self->navigations_->giveUp(since)) self->navigationHeard();
    });
}

std::optional<Json> WebPage::askAfterHands(const std::shared_ptr<DevToolsConnection::Pending>& last,
                                           const char* question, std::chrono::steady_clock::time_point deadline) {
    const auto left = [deadline] {
        return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                              std::chrono::steady_clock::now()),
                        std::chrono::milliseconds(0));
    };
    // The browser answers the hands once the page has handled them, but what
    // the page did meanwhile (a link followed, a form sent on the return
    // key, a navigation a click handler started) it may tell after that
    // answer, which comes by another way than the page's own words. A
    // question asked of the page after the hands comes back the page's way,
    // after all it said before.
    const auto handled = last->waitFor(left());
    if (!handled || !handled->ok()) return std::nullopt;
    const auto answer =
        conn_->ask("Runtime.evaluate", {{"expression", question}, {"returnByValue", true}}, sessionId_)
            ->waitFor(left());
    if (!answer || !answer->ok() || answer->result.contains("exceptionDetails")) return std::nullopt;
    return answer->result["result"].value("value", Json());
}

void WebPage::hearNavigationOf(const std::shared_ptr<DevToolsConnection::Pending>& last,
                               std::chrono::steady_clock::time_point deadline) {
    (void)askAfterHands(last, "0", deadline);
}

void WebPage::heedTakenLink(const std::shared_ptr<DevToolsConnection::Pending>& released, std::uint64_t words,
                            std::chrono::steady_clock::time_point deadline) {
    // Nothing of a navigation since the tap, on a link to another document:
    // the page's script took its click over, and it may follow the link
    // later (once it counted the click, played a transition, asked its
    // server). The page is not settled until it does or gives it up for
    // kLinkFollowLimit: a tap elsewhere (text, a button, a link within the
    // page) waits for none. A page shown alone runs no script of its own.
    const char* question = showsFileAlone() ? "0" : kLinkUnderMouse;
    if (askAfterHands(released, question, deadline) != Json(true) || !navigations_->awaitFollow(words)) return;
    if (followTimer_) followTimer_->invalidate();
    std::weak_ptr<WebPage> weak = weak_from_this();
    followTimer_ = Timer::scheduledTimer(kLinkFollowLimit, false, [weak] {
        auto self = weak.lock();
        if (self && self->navigations_->endFollow()) self->navigationHeard();
    });
}

}  // namespace platform
