// What a page does to its own size after its load's end: a script that adds
// to it, a late picture, a table or a font that comes. A script of our own,
// run in a world of its own in each document shown (its page's scripts
// neither see it nor call its binding), tells the browser's page size each
// time it differs from the one told before, and the view follows: a page
// told of a size other than measured is fitted again, measured anew and
// pictured, so a page that grew wider is shown whole as far as the browser
// shrinks it, and a drag reaches every part of it.
#include <cmath>
#include <sstream>
#include <string>

#include "Platform/Runtime/MainThread.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/Web/WebPage.h"

namespace platform {

namespace {

// As WebPage.cpp's, which may share this file's unity batch.
using Json = DevToolsConnection::Json;

constexpr const char* kSizeBinding = "lumoraPageSize";

// Tells the page's scrolling size each time it differs from the one told
// last, at most once a frame and only as the page changes (its elements, a
// picture or a frame that loaded, fonts, the root's or the body's box),
// never by polling. Its first word is the size it finds.
constexpr const char* kSizeScript = R"JS((() => {
  const tell = globalThis.lumoraPageSize;
  if (typeof tell !== 'function') return;
  let told = '';
  let due = false;
  const boxed = new Set();
  const boxes = window.ResizeObserver ? new ResizeObserver(() => soon()) : null;
  const measure = () => {
    due = false;
    for (const box of [document.documentElement, document.body]) {
      if (boxes && box && !boxed.has(box)) {
        boxed.add(box);
        boxes.observe(box);
      }
    }
    const root = document.scrollingElement || document.documentElement;
    if (!root) return;
    const size = root.scrollWidth + ' ' + root.scrollHeight;
    if (size === told) return;
    told = size;
    tell(size);
  };
  const soon = () => {
    if (due) return;
    due = true;
    requestAnimationFrame(measure);
  };
  new MutationObserver(soon).observe(document, {childList: true, subtree: true, attributes: true,
                                                characterData: true});
  addEventListener('load', soon, true);
  if (document.fonts) document.fonts.addEventListener('loadingdone', soon);
  soon();
})())JS";

// The browser's measure and the page's scrolling size agree to the pixel.
bool sameSize(Size a, Size b) {
    return std::abs(a.width - b.width) < 1 && std::abs(a.height - b.height) < 1;
}

}  // namespace

void WebPage::hearPageSize() {
    if (!conn_ || sessionId_.empty()) return;
    sizeTold_.reset();
    sizeFollowed_.reset();
    // The world, its binding and its script belong to the document shown
    // now: a newer one has none of them until its own load's end.
    std::weak_ptr<DevToolsConnection> weakConn = conn_;
    const std::string session = sessionId_;
    conn_->send(
        "Page.createIsolatedWorld", {{"frameId", targetId_}, {"worldName", kViewWorld}}, sessionId_,
        [weakConn, session](const DevToolsConnection::Reply& reply) {
            auto conn = weakConn.lock();
            if (!conn || !reply.ok() || !reply.result.contains("executionContextId")) return;
            const int world = reply.result.value("executionContextId", 0);
            conn->send("Runtime.addBinding", {{"name", kSizeBinding}, {"executionContextId", world}},
                       session);
            conn->send("Runtime.evaluate", {{"expression", kSizeScript}, {"contextId", world}}, session);
        });
}

void WebPage::pageSizeTold(const Json& params) {
    if (params.value("name", std::string()) != kSizeBinding) return;
    std::istringstream words(params.value("payload", std::string()));
    Size told;
    if (!(words >> told.width >> told.height)) return;
    sizeTold_ = told;
    followPageSize();
}

void WebPage::followPageSize() {
    // A load under way or ending measures its own page; an ending one
    // follows once told.
    if (!sizeTold_ || !haveLoaded_ || load_.isLoading() || ending_) return;
    // One measure at a time: the newest size told is followed once it is
    // answered, so a page that keeps changing costs no more than the
    // browser answers.
    if (sizeMeasureAsked_ && !sizeMeasureAsked_->isAnswered()) return;
    // Each size told is followed once: a measure that disagrees with it
    // asks nothing more.
    if (sizeFollowed_ && sameSize(*sizeFollowed_, *sizeTold_)) return;
    if (pageSize_ && sameSize(*pageSize_, *sizeTold_)) {
        sizeFollowed_ = sizeTold_;
        return;
    }
    // A page that changes all the time (a ticker, a carousel) is followed
    // once every kSizeFollowGap at most, to the newest size it told by
    // then: each follow costs the browser a fit, a measure and a picture.
    const auto now = Runtime::now();
    if (sizeFollowedAt_ && now < *sizeFollowedAt_ + kSizeFollowGap) {
        if (sizeFollowTimer_ && sizeFollowTimer_->isValid()) return;
        std::weak_ptr<WebPage> weak = weak_from_this();
        sizeFollowTimer_ = Timer::scheduledTimer(*sizeFollowedAt_ + kSizeFollowGap - now, false, [weak] {
            if (auto self = weak.lock()) self->followPageSize();
        });
        return;
    }
    sizeFollowedAt_ = now;
    sizeFollowed_ = sizeTold_;
    // Grown wider, it is shown whole again as far as the browser shrinks it.
    fitPage();
    askMeasures([](WebPage& page) { page.followPageSize(); });
    sizeMeasureAsked_ = measuresAsked_;
    // The picture of before is of another size, and a step waits for no
    // picture of it: a page that never rests would hold every step. (A
    // scale it is then shown at is waited for: see takeMeasures.)
    pictureWanted(true);
}

}  // namespace platform
