// The page's screen, as the view lays it out, and its picture. The picture
// is asked of the browser at each change of what it shows
// (a load's end, a new layout, a scroll) and at each drawing, taken on the
// main thread whenever it comes, and drawn only while it shows the page and
// the layout shown now. A busy browser's late picture is still of use; one
// of the page before its load's end, or of another layout (a turned
// screen), never is: the view shows its background instead.
#include <cmath>
#include <tuple>
#include <utility>

#include "Platform/Foundation/Base64.h"
#include "Platform/Runtime/MainThread.h"
#include "Platform/UI/Web/WebPage.h"

namespace platform {

namespace {

// As WebPage.cpp's, which may share this file's unity batch.
using Json = DevToolsConnection::Json;

// Below any scale the browser lets a page be shown at: asked for, it shows
// the page at its own smallest scale for it, which fits the page's width
// (a quarter at the least, unless the page allows less).
constexpr double kBelowAnyPageScale = 0.01;

}  // namespace

void WebPage::setViewport(Size size, double scale, bool scalesPageToFit, double zoom) {
    viewSize_ = size;
    viewScale_ = scale;
    mobile_ = scalesPageToFit;
    zoom_ = zoom > 0 && zoom <= 1 ? zoom : 1;
    applyViewport();
}

void WebPage::applyViewport() {
    if (!conn_ || sessionId_.empty()) return;
    // A zoomed-out page is laid out as on a screen that much wider, whose
    // pixels are that much finer: the picture keeps the view's size.
    const int w = static_cast<int>(std::lround(viewSize_.width / zoom_));
    const int h = static_cast<int>(std::lround(viewSize_.height / zoom_));
    if (w <= 0 || h <= 0) return;  // zero would mean "no override" to the browser
    const double deviceScale = viewScale_ * zoom_;
    const auto wanted = std::make_tuple(w, h, deviceScale, mobile_);
    if (appliedViewport_ == wanted) return;
    appliedViewport_ = wanted;
    stateScreen();
    if (zoom_ != appliedZoom_ && haveLoaded_) {
        // The browser keeps what the page looked like across the new
        // screen by magnifying it: shown at its own scale, it fills the
        // wider screen.
        conn_->send("Emulation.setPageScaleFactor", {{"pageScaleFactor", 1}}, sessionId_);
    }
    appliedZoom_ = zoom_;
    // Laid out anew: the page is fitted to the new screen as at its load's
    // end, its measures follow, and a picture of the old layout is no
    // picture of it.
    if (haveLoaded_) {
        fitPage();
        askMeasures();
    }
    ++layouts_;
    pictureWanted();
}

void WebPage::stateScreen() {
    if (!conn_ || sessionId_.empty() || !appliedViewport_) return;
    const auto& [w, h, deviceScale, mobile] = *appliedViewport_;
    std::weak_ptr<WebPage> weak = weak_from_this();
    viewportAsked_ = conn_->ask(
        "Emulation.setDeviceMetricsOverride",
        {{"width", w}, {"height", h}, {"deviceScaleFactor", deviceScale}, {"mobile", mobile}}, sessionId_,
        // Pictured once the browser took its new screen.
        [weak] {
            dispatchAsyncMain([weak] {
                if (auto self = weak.lock()) self->askPicture();
            });
        });
}

void WebPage::documentCommitted() {
    // Each document is shown on the view's screen, however it came (an
    // address, a link, a form, a script, the browser's error page): the
    // browser keeps the screen for the page target, but a document that
    // replaces another while a picture is being taken keeps the screen the
    // picture was drawn on, where a mouse lands off by the screen's scale.
    // Stated anew, it comes after that picture in the page's turns. The
    // layout is unchanged: the document is fitted and measured at its
    // load's end.
    stateScreen();
}

bool WebPage::mayTakePicture() const {
    // While a navigation waits for the delegate's answer (which the main
    // thread gives), the browser holds its pictures back, and one asked as
    // the page goes may never be answered: only a page that stays is
    // taken. A link whose click the page's script took over may be
    // followed later, and the browser says so first: meanwhile the page
    // stays, and what the tap did (a menu it opened) is drawn. In this
    // order: the reader counts a document waiting before the navigation it
    // is of stops coming.
    return conn_ && !sessionId_.empty() && conn_->isAlive() && haveLoaded_ && navigations_->staysForNow() &&
           shared_->documentsWaiting == 0 && !isLoading();
}

void WebPage::pictureWanted(bool byThePage) {
    ++pictureChanges_;
    // What the view and the hands changed is what a step waits to see; the
    // page's own changes are pictured as often, but a page that never
    // rests would never be pictured as it is now.
    if (!byThePage) pictureChangesNeeded_ = pictureChanges_;
    // A view that nobody drew or waited a picture of is drawn nowhere: its
    // browser is not asked for pictures that nobody would see.
    if (pictured_) askPicture();
}

void WebPage::askPicture() {
    if (!mayTakePicture()) return;
    // The browser may still draw the page as on its screen before, until it
    // answered the change of the screen: that answer asks again.
    if (viewportAsked_ && !viewportAsked_->isAnswered()) return;
    // A picture of what is shown now is on its way: its answer asks again if
    // something changed meanwhile, so a busy browser gets one question at a
    // time.
    if (pictureAsked_ && pictureAsked_->of == shownNow()) return;
    askPinned();
    std::weak_ptr<WebPage> weak = weak_from_this();
    auto reply = conn_->ask("Page.captureScreenshot", {{"format", "png"}}, sessionId_, [weak] {
        dispatchAsyncMain([weak] {
            if (auto self = weak.lock()) self->takePicture();
        });
    });
    pictureAsked_ = AskedPicture{std::move(reply), shownNow(), pictureChanges_, shownScroll_, scrolls_};
}

void WebPage::takePicture() {
    if (!pictureAsked_ || !pictureAsked_->reply->isAnswered()) return;
    const auto asked = *std::exchange(pictureAsked_, std::nullopt);
    const auto reply = asked.reply->waitFor(std::chrono::milliseconds(0));
    // However late, a picture of what is still shown is used.
    if (!reply || asked.of != shownNow()) return askPicture();
    auto png = reply->ok() ? Base64::decode(reply->result.value("data", std::string())) : std::nullopt;
    auto image = png ? Image::imageWithData(*png, viewScale_) : nullptr;
    if (!image || image->isEmpty()) {
        // The browser has no picture of this page to give: not asked again
        // until something changes or a drawing asks.
        pictureRefused_ = AskedPicture{nullptr, asked.of, asked.changes, asked.scroll, asked.scrolls};
        return;
    }
    picture_ = std::move(image);
    pictureOf_ = asked.of;
    pictureChangesSeen_ = asked.changes;
    pictureScroll_ = asked.scroll;
    pictureScrolls_ = asked.scrolls;
    // Something changed since it was asked, the page itself included: the
    // pictures of a page that keeps changing come as often as it changes.
    if (pictureChangesSeen_ < pictureChanges_) askPicture();
}

void WebPage::pageShownAt(Point offset) {
    shownScroll_ = offset;
    if (picture_ && pictureScrolls_ == scrolls_) pictureScroll_ = offset;
    if (pictureAsked_ && pictureAsked_->scrolls == scrolls_) pictureAsked_->scroll = offset;
}

bool WebPage::pictureIsCurrent() const {
    // A page that may be about to go is pictured once the browser has told
    // whether it goes (see WebNavigationHearing).
    if (!mayTakePicture()) return !navigations_->undecided();
    // Taken after the view's and the hands' last change, whether or not the
    // page changed itself again since.
    const auto of = shownNow();
    if (pictureRefused_ && pictureRefused_->of == of && pictureRefused_->changes >= pictureChangesNeeded_)
        return true;
    return picture_ && pictureOf_ == of && pictureChangesSeen_ >= pictureChangesNeeded_;
}

bool WebPage::hasCurrentPicture() {
    pictured_ = true;
    if (pictureIsCurrent()) return true;
    askPicture();
    return false;
}

std::shared_ptr<Image> WebPage::capture() {
    pictured_ = true;
    if (mayTakePicture()) {
        applyViewport();
        // A drawing asks anew: the page may have changed by itself since.
        if (screenAnswered()) {
            if (!pictureAsked_ || pictureAsked_->of != shownNow()) {
                pictureAsked_.reset();
                askPicture();
            }
            if (pictureAsked_ && pictureAsked_->reply->waitFor(answerLimit())) takePicture();
        }
    }
    return picture_ && pictureOf_ == shownNow() ? picture_ : nullptr;
}

void WebPage::fitPage() {
    if (!conn_ || sessionId_.empty() || !mobile_) return;
    // Laid out as on a phone, a page made for the device's width may hold
    // content wider than the view; the browser shows it from its start at
    // its own scale, and what the view scrolls (the page's layout viewport)
    // then reaches no further than what it shows. Shown at the smallest
    // scale the browser lets it, it shows its width whole or as much of it
    // as can be read, and scrolling reaches the rest.
    conn_->send("Emulation.setPageScaleFactor", {{"pageScaleFactor", kBelowAnyPageScale}}, sessionId_);
}

}  // namespace platform
