// The elements a page pins to its screen (position: fixed) stay where the
// screen has them as the page scrolls. A view dragged while the browser is
// busy or silent draws its last picture moved by the drag (see WebView's
// draw), which would carry them along with the page, away from where the
// page keeps them and where a tap finds them. So each picture is asked
// together with where they are, from a script world of the view's own (the
// page's scripts can neither change nor see its answer), and the view draws
// them in place.
#include <utility>

#include "Platform/Runtime/MainThread.h"
#include "Platform/UI/Web/WebPage.h"

namespace platform {

namespace {

// As WebPage.cpp's, which may share this file's unity batch.
using Json = DevToolsConnection::Json;

constexpr const char* kPinnedWorld = "lumora-pinned";

// The boxes of every element with position fixed that is shown, in the
// document and in the shadow trees it opens, cut to what the page shows:
// [x, y, width, height] in CSS pixels from the corner of what it shows.
constexpr const char* kPinnedScript = R"JS((() => {
  const view = window.visualViewport;
  const left = view ? view.offsetLeft : 0, top = view ? view.offsetTop : 0;
  const right = left + (view ? view.width : innerWidth), bottom = top + (view ? view.height : innerHeight);
  const boxes = [];
  const visit = (root) => {
    for (const element of root.querySelectorAll('*')) {
      if (element.shadowRoot) visit(element.shadowRoot);
      const style = getComputedStyle(element);
      if (style.position !== 'fixed' || style.visibility !== 'visible') continue;
      for (const box of element.getClientRects()) {
        const x = Math.max(box.left, left), y = Math.max(box.top, top);
        const w = Math.min(box.right, right) - x, h = Math.min(box.bottom, bottom) - y;
        if (w > 0 && h > 0) boxes.push([x - left, y - top, w, h]);
      }
    }
  };
  visit(document);
  return boxes;
})())JS";

// Asks the world `context` of the page's session for the pinned boxes;
// the answer goes to the page on the main thread, for what was shown.
void askWorld(DevToolsConnection& conn, const std::string& session, int context, std::weak_ptr<WebPage> page,
              std::function<void(WebPage&, const DevToolsConnection::Reply&)> take) {
    conn.send("Runtime.evaluate",
              {{"expression", kPinnedScript}, {"contextId", context}, {"returnByValue", true}}, session,
              [page = std::move(page), take = std::move(take)](const DevToolsConnection::Reply& reply) {
                  dispatchAsyncMain([page, take, reply] {
                      if (auto self = page.lock()) take(*self, reply);
                  });
              });
}

}  // namespace

void WebPage::askPinned() {
    if (!conn_ || sessionId_.empty()) return;
    const PictureOf of = shownNow();
    const auto take = [of](WebPage& page, const DevToolsConnection::Reply& reply) {
        page.takePinned(of, reply);
    };
    // A world belongs to the document it was made in: the one shown since
    // the last load's end gets one of its own.
    if (pinnedWorld_ && pinnedWorld_->page == pagesEnded_) {
        if (pinnedWorld_->context)
            askWorld(*conn_, sessionId_, pinnedWorld_->context, weak_from_this(), take);
        return;
    }
    pinnedWorld_ = PinnedWorld{pagesEnded_, 0};
    std::weak_ptr<WebPage> weak = weak_from_this();
    std::weak_ptr<DevToolsConnection> weakConn = conn_;
    const std::string session = sessionId_;
    const int page = pagesEnded_;
    conn_->send("Page.createIsolatedWorld", {{"frameId", targetId_}, {"worldName", kPinnedWorld}}, sessionId_,
                [weak, weakConn, session, page, take](const DevToolsConnection::Reply& reply) {
                    auto conn = weakConn.lock();
                    const int context = reply.ok() ? reply.result.value("executionContextId", 0) : 0;
                    if (!conn || !context) return;
                    // Asked at once, for the picture asked with the world.
                    askWorld(*conn, session, context, weak, take);
                    dispatchAsyncMain([weak, page, context] {
                        auto self = weak.lock();
                        if (self && self->pinnedWorld_ && self->pinnedWorld_->page == page)
                            self->pinnedWorld_->context = context;
                    });
                });
}

void WebPage::takePinned(PictureOf of, const DevToolsConnection::Reply& reply) {
    if (!reply.ok()) {
        // The world went with its document (a document that replaced it
        // without a load's end): the next picture makes another.
        if (pinnedWorld_ && pinnedWorld_->page == of.page) pinnedWorld_.reset();
        return;
    }
    if (reply.result.contains("exceptionDetails")) return;
    const auto& value = reply.result["result"].value("value", Json());
    if (!value.is_array()) return;
    Pinned told{of, {}};
    for (const auto& box : value) {
        if (!box.is_array() || box.size() != 4 || !box[0].is_number() || !box[1].is_number() ||
            !box[2].is_number() || !box[3].is_number())
            continue;
        told.rects.push_back(Rect::make(box[0].get<double>(), box[1].get<double>(), box[2].get<double>(),
                                        box[3].get<double>()));
    }
    pinned_ = std::move(told);
}

std::vector<Rect> WebPage::picturePinned() const {
    if (!picture_ || !pinned_ || pinned_->of != pictureOf_) return {};
    // In the view's points, as a tap is placed (see tap).
    const double scale = pointsPerPixel();
    std::vector<Rect> rects;
    rects.reserve(pinned_->rects.size());
    for (const Rect& r : pinned_->rects)
        rects.push_back(
            Rect::make(r.minX() * scale, r.minY() * scale, r.width() * scale, r.height() * scale));
    return rects;
}

}  // namespace platform
