// How a page's loads end: what the view is told and when, the end's last
// exchange with the browser, and the limits on how long a load may hear
// nothing. The main thread never waits for the browser here.
#include <cmath>

#include "Platform/Foundation/Log.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Net/UrlConnection.h"
#include "Platform/Runtime/MainThread.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/Web/WebBrowser.h"
#include "Platform/UI/Web/WebPage.h"

namespace platform {

namespace {

// As WebPage.cpp's, which may share this file's unity batch.
using Json = DevToolsConnection::Json;

// How long a parsed page whose every waited request has ended is given to
// ask for more before its load is over: what its layout finds (a font, a
// background picture) is asked for a moment after the parsing.
constexpr auto kRestSettles = std::chrono::milliseconds(500);

}  // namespace

void logLoadFailure(const Error& error) {
    if (WebPageLoad::isCalledOff(error)) return;
    Log::warning(LogCategory::App,
                 "a page's load failed (" + std::to_string(error.code) + "): " + error.description);
}

void WebPage::report(const WebPageLoad::Report& report) {
    if (!report.any()) return;
    tellEndNow();
    if (report.start) errorPageShown_ = false;
    if (report.start && client_) client_->pageDidStart();
    if (report.end == WebPageLoad::Report::End::None) return;
    stopWatchingNetwork();
    finishLoad(report.end == WebPageLoad::Report::End::Failed ? std::optional(report.error) : std::nullopt);
}

void WebPage::tellEndNow() {
    if (ending_) tellEnd();
}

void WebPage::finishLoad(std::optional<Error> error) {
    auto ending = std::make_shared<Ending>();
    ending->error = std::move(error);
    ending->waiting = 1;
    ending_ = ending;
    std::weak_ptr<WebPage> weak = weak_from_this();
    // Each answer is taken on the main thread, for this end alone.
    auto answered = [weak, ending](std::function<void(WebPage&, Ending&)> take) {
        dispatchAsyncMain([weak, ending, take = std::move(take)] {
            auto self = weak.lock();
            if (!self || self->ending_ != ending) return;
            if (take) take(*self, *ending);
            if (--ending->waiting == 0) self->tellEnd();
        });
    };
    if (!ending->error) {
        haveLoaded_ = true;
        // Measured as it is shown: fitted, when laid out as on a phone.
        fitPage();
        // Followed as it changes from now on.
        hearPageSize();
    }
    // The measures kept are of the page before: what the view shows now,
    // the new page or, for a failed load, the browser's error page or the
    // page that stayed, is measured anew.
    forgetMeasures();
    if (conn_ && !sessionId_.empty()) {
        ++ending->waiting;
        // The user's hands wait for it too: it tells the scale of the fit.
        askLayoutMetrics([answered](WebPage&, const DevToolsConnection::Reply& reply) {
            answered([reply](WebPage& page, Ending& end) {
                page.takeMeasures(reply);
                if (auto size = page.contentSize()) end.size = *size;
            });
        });
    }
    // Whether the view can go back is known when the delegate hears of the end.
    if (conn_ && !sessionId_.empty()) {
        ++ending->waiting;
        conn_->send("Page.getNavigationHistory", Json::object(), sessionId_,
                    [answered](const DevToolsConnection::Reply& reply) {
                        answered([reply](WebPage& page, Ending&) { page.takeHistory(reply); });
                    });
    }
    // What the page set is in the application's store when the delegate
    // hears of the end.
    WebBrowser::shared().exchangeCookies(CookieStore::shared(), [answered](bool) { answered({}); });
    ending->limit = Timer::scheduledTimer(seconds(WebPageLoad::silenceSeconds()), false, [weak, ending] {
        auto self = weak.lock();
        if (!self || self->ending_ != ending) return;
        // A browser too busy to answer in time fails no page: only the
        // document's own silence does. The end is told as it stands, and
        // what the view answers at once is asked for again, without waiting.
        self->tellEnd();
        self->askHistory();
        self->askMeasures();
    });
}

void WebPage::tellEnd() {
    auto ending = std::move(ending_);
    ending_.reset();
    if (ending->limit) ending->limit->invalidate();
    // Pictures taken before show what the page was before its end. Those
    // asked now show it where the browser measured it at the end (its top,
    // an anchor's place), however the view was scrolled before.
    ++pagesEnded_;
    pageShownAt(Point{pointsOf(pageOffset_.x), pointsOf(pageOffset_.y)});
    pictureWanted();
    // A size the page told meanwhile is followed after the end's measure.
    followPageSize();
    if (!client_) return;
    if (!ending->error) return client_->pageDidFinish(ending->size);
    // The view spans what shows now: the browser's error page, the page
    // that stayed, or nothing once the browser went.
    client_->pageDidMeasure(contentSize().value_or(Size{}),
                            Point{pointsOf(pageOffset_.x), pointsOf(pageOffset_.y)});
    logLoadFailure(*ending->error);
    client_->pageDidFail(*ending->error);
}

void WebPage::watchSilence(int generation) {
    silenceSince_ = std::chrono::steady_clock::now();
    scheduleSilenceCheck(generation,
                         seconds(std::min(WebPageLoad::silenceSeconds(), WebPageLoad::busySeconds())));
}

void WebPage::scheduleSilenceCheck(int generation, Duration after) {
    if (silenceTimer_) silenceTimer_->invalidate();
    std::weak_ptr<WebPage> weak = weak_from_this();
    silenceTimer_ = Timer::scheduledTimer(after, false, [weak, generation] {
        if (auto self = weak.lock()) self->checkSilence(generation);
    });
}

void WebPage::checkSilence(int generation) {
    if (!load_.heedsSilence(generation)) return;
    // The browser's words come in real time, whatever the clock of the
    // timers: heard meanwhile, the limit runs from its last word; but a
    // word of another page's (a stream's, a ticker's) takes this one no
    // further, so the ask is given the busy limit at most.
    const auto now = std::chrono::steady_clock::now();
    const auto limit = std::chrono::duration<double>(WebPageLoad::silenceSeconds());
    const auto busyLeft = std::chrono::duration<double>(WebPageLoad::busySeconds()) - (now - silenceSince_);
    if (busyLeft <= busyLeft.zero()) {
        return report(load_.silent(generation, "the browser did not take the page up in " +
                                                   std::to_string(std::lround(WebPageLoad::busySeconds())) +
                                                   " s, though it talked"));
    }
    const auto lastWord = std::max(silenceSince_, conn_ ? conn_->lastHeard() : silenceSince_);
    const auto quiet = now - lastWord;
    if (quiet < limit && conn_ && conn_->isAlive()) {
        return scheduleSilenceCheck(generation,
                                    std::chrono::duration_cast<Duration>(
                                        std::min<std::chrono::duration<double>>(limit - quiet, busyLeft)));
    }
    report(load_.silent(generation));
}

void WebPage::watchNetwork(const std::string& loaderId, double timeout) {
    // Heard of since its request was paused (WebLoadHearing::watch).
    networkLoader_ = loaderId;
    networkTimeout_ = timeout;
    scheduleNetworkCheck(seconds(timeout));
}

void WebPage::scheduleNetworkCheck(Duration after) {
    if (networkTimer_) networkTimer_->invalidate();
    std::weak_ptr<WebPage> weak = weak_from_this();
    networkTimer_ = Timer::scheduledTimer(after, false, [weak] {
        if (auto self = weak.lock()) self->checkNetwork();
    });
}

void WebPage::stopWatchingNetwork() {
    networkLoader_.reset();
    if (networkTimer_) networkTimer_->invalidate();
    networkTimer_.reset();
}

void WebPage::checkNetwork() {
    if (!networkLoader_ || !load_.isLoader(*networkLoader_)) return stopWatchingNetwork();
    const auto loader = *networkLoader_;
    // A page that waits for a person's sign-in, or for the document of a
    // newer navigation, is not one the network left without a word.
    const auto challenge = openChallenge_.lock();
    const bool waitsElsewhere = (challenge && !challenge->isAnswered()) || load_.askedType();
    if (waitsElsewhere) hearing_->heardNow();
    // The document arrived and was parsed, and every request the load
    // waited for has ended: the load is over now, whether or not the
    // browser's own `load` comes (an element that keeps streaming holds
    // it), not a time-out after the last end.
    if (const auto ended = hearing_->restEndedSince(); ended && !waitsElsewhere) {
        const auto settled = Runtime::now() - *ended;
        if (settled < kRestSettles) return scheduleNetworkCheck(kRestSettles - settled);
        stopWatchingNetwork();
        return report(load_.restWentQuiet(loader));
    }
    // Until the document has arrived, only its own silence counts: a page
    // is not kept waiting by a picture, nor kept alive by it. Once it has,
    // the load waits for each request it still waits for until that one
    // ends or is itself silent for the time-out: one that keeps coming (a
    // frame's document) holds it, and none keeps another alive. What the
    // page's scripts send or keep open is not waited for at all.
    const bool arrived = hearing_->documentArrived();
    const auto quiet = Runtime::now() - (arrived ? hearing_->restLastHeard() : hearing_->documentLastHeard());
    const auto limit = seconds(networkTimeout_);
    // Heard meanwhile: the time-out runs from then.
    if (quiet < limit) return scheduleNetworkCheck(limit - quiet);
    stopWatchingNetwork();
    // A page that finished is left to go on: the browser's Stop would end
    // every request of it, the streams, sockets and fetches its scripts
    // keep open with the rest, and never open them again. What stayed
    // silent stays missing until it comes.
    if (arrived) return report(load_.restWentQuiet(loader));
    // A document that failed comes no further.
    if (conn_ && !sessionId_.empty()) conn_->send("Page.stopLoading", Json::object(), sessionId_);
    report(load_.loadingFailed(loader, Error{UrlConnection::kErrorDomain, UrlConnection::kErrorTimedOut,
                                             "nothing heard of the document for its request's time-out"}));
}

}  // namespace platform
