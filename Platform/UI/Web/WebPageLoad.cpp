/*
 * Turns what the browser says of a navigation into Reports by moving it between two pieces of
 * state: the asked navigation (asked_) and the load under way (loader_ with its generation, watch
 * flag and time-out). ask fills the first; documentStarted, or answered for an unpaused
 * navigation, moves it to the second; a started load ends through finish, which clears it. An
 * empty Report means that there is nothing to tell.
 */
#include "Platform/UI/Web/WebPageLoad.h"

#include <atomic>

#include "Platform/Net/UrlConnection.h"

namespace platform {

namespace {

// `start` is true for a navigation that fails before its start was told, so that the view hears
// did-start ahead of did-fail.
WebPageLoad::Report failed(const Error& error, bool start = false) {
    WebPageLoad::Report r;
    r.start = start;
    r.end = WebPageLoad::Report::End::Failed;
    r.error = error;
    return r;
}

WebPageLoad::Report finished(bool start = false) {
    WebPageLoad::Report r;
    r.start = start;
    r.end = WebPageLoad::Report::End::Finished;
    return r;
}

std::atomic<double> silenceLimit{WebPageLoad::kDefaultSilenceSeconds};
std::atomic<double> busyLimit{WebPageLoad::kDefaultBusySeconds};

}  // namespace

Error WebPageLoad::calledOff() {
    return Error{UrlConnection::kErrorDomain, UrlConnection::kErrorCancelled, "cancelled"};
}

// The description counts too: a cancellation with the same domain and code but other words is not
// taken for one called off here.
bool WebPageLoad::isCalledOff(const Error& error) {
    const auto off = calledOff();
    return error.domain == off.domain && error.code == off.code && error.description == off.description;
}

double WebPageLoad::silenceSeconds() {
    return silenceLimit.load();
}

void WebPageLoad::setSilenceSeconds(double seconds) {
    // The comparison also sends a NaN to the default, since NaN > 0 is false.
    silenceLimit.store(seconds > 0 ? seconds : kDefaultSilenceSeconds);
}

double WebPageLoad::busySeconds() {
    return busyLimit.load();
}

void WebPageLoad::setBusySeconds(double seconds) {
    busyLimit.store(seconds > 0 ? seconds : kDefaultBusySeconds);
}

// Runs when the method that declared it returns, so it judges the state that method left behind. A
// hold still held is not replaced, so a run of events does not start its time anew.
WebPageLoad::HoldWhileLoading::~HoldWhileLoading() {
    if (!load.isLoading()) {
        load.browserAtWork_.end();
    } else if (!load.browserAtWork_.held()) {
        load.browserAtWork_ =
            OutsideWork("the browser's page load",
                        std::chrono::milliseconds(static_cast<std::int64_t>(silenceSeconds() * 1000)));
    }
}

// Leaves asked_ and loadedEarly_ alone: a navigation asked for while this load ran outlives its
// end.
WebPageLoad::Report WebPageLoad::finish(Report report) {
    loader_.reset();
    answeredLoader_.reset();
    loadGeneration_.reset();
    loadWatched_ = false;
    loadTimeout_ = UrlRequest::kDefaultTimeoutInterval;
    return report;
}

// The new number makes late words about a replaced navigation harmless: after asks 1 and 2,
// isAsked(1) is false, and answered(1, ...) returns an empty Report unless load 1 is the one under
// way.
int WebPageLoad::ask(WebViewNavigationType type, bool unpaused, bool watched, double timeout) {
    HoldWhileLoading hold{*this};
    const int generation = ++generation_;
    asked_ = Asked{type, generation, unpaused, watched, timeout, std::nullopt};
    return generation;
}

// asked_ stays set, because answered still needs it to start the allowed navigation.
WebPageLoad::Report WebPageLoad::allowUnpaused(int generation) {
    HoldWhileLoading hold{*this};
    if (!isAsked(generation) || !loader_) return {};
    return finish(failed(calledOff()));
}

void WebPageLoad::forgetAsked() {
    HoldWhileLoading hold{*this};
    asked_.reset();
}

void WebPageLoad::forget(int generation) {
    HoldWhileLoading hold{*this};
    if (isAsked(generation)) asked_.reset();
}

WebPageLoad::Report WebPageLoad::answered(int generation, const std::optional<std::string>& loaderId,
                                          const std::optional<Error>& failure) {
    HoldWhileLoading hold{*this};
    // An empty loadGeneration_ equals no number, so a load the page started itself never takes
    // this branch.
    if (loader_ && loadGeneration_ == generation) {
        // The answer to the navigation whose document is loading; a
        // cancellation by a newer navigation is told when that one is asked
        // for.
        if (failure && failure->code == UrlConnection::kErrorCancelled && asked_) return {};
        if (failure) return finish(failed(*failure));
        if (loaderId) {
            answeredLoader_ = loaderId;
            // With document "A" under way, a `load` event for "B" is only remembered; the answer
            // naming "B" then ends the load here.
            if (loadedEarly_ == loaderId) return finish(finished());
        }
        return {};
    }
    if (!isAsked(generation)) return {};
    if (failure) {
        asked_.reset();
        return failed(*failure, true);
    }
    if (!loaderId) {
        // It stayed in the document: nothing was asked for, and the load
        // is over as soon as it began.
        asked_.reset();
        return finished(true);
    }
    if (!asked_->unpaused) {
        // The browser asks for the document next; the frame may have
        // loaded already.
        if (loadedEarly_ == loaderId) {
            asked_.reset();
            return finished(true);
        }
        // Kept for documentStarted, which copies it to answeredLoader_ so that events naming this
        // loader match the load.
        asked_->answer = loaderId;
        return {};
    }
    // Copied out first, since the reset destroys the Asked they live in.
    const bool watched = asked_->watched;
    const double timeout = asked_->timeout;
    asked_.reset();
    loader_ = loaderId;
    loadGeneration_ = generation;
    loadWatched_ = watched;
    loadTimeout_ = timeout;
    // Start and end go out in one Report, as the frame's `load` came before the answer.
    if (loadedEarly_ == loaderId) return finish(finished(true));
    Report r;
    r.start = true;
    return r;
}

WebPageLoad::Report WebPageLoad::documentStarted(const std::string& loaderId) {
    HoldWhileLoading hold{*this};
    std::optional<std::string> answered;
    if (asked_) {
        loadGeneration_ = asked_->generation;
        loadWatched_ = asked_->watched;
        loadTimeout_ = asked_->timeout;
        // The answer may have come before the document.
        answered = asked_->answer;
    } else {
        // Without an asked navigation the load is the page's own: no generation, so neither
        // answered nor silent can end it.
        loadGeneration_.reset();
        loadWatched_ = false;
        loadTimeout_ = UrlRequest::kDefaultTimeoutInterval;
    }
    asked_.reset();
    loader_ = loaderId;
    answeredLoader_ = answered;
    Report r;
    r.start = true;
    return r;
}

WebPageLoad::Report WebPageLoad::lifecycle(const std::string& name, const std::string& loaderId) {
    HoldWhileLoading hold{*this};
    if (name != "load") return {};
    if (isLoader(loaderId)) return finish(finished());
    // One slot only: a later unknown loader replaces the earlier one. With nothing loading, the
    // event is dropped.
    if (isLoading()) loadedEarly_ = loaderId;
    return {};
}

WebPageLoad::Report WebPageLoad::loadingFailed(const std::string& loaderId, const Error& error) {
    HoldWhileLoading hold{*this};
    if (!isLoader(loaderId)) return {};
    return finish(failed(error));
}

WebPageLoad::Report WebPageLoad::restWentQuiet(const std::string& loaderId) {
    HoldWhileLoading hold{*this};
    if (!isLoader(loaderId)) return {};
    return finish(finished());
}

WebPageLoad::Report WebPageLoad::cancelLoad(const Error& error) {
    HoldWhileLoading hold{*this};
    if (!loader_) return {};
    return finish(failed(error));
}

// With both a load and an asked navigation under way, one failure is told for the two, without a
// new start.
WebPageLoad::Report WebPageLoad::stop(const Error& error) {
    HoldWhileLoading hold{*this};
    if (!isLoading()) return {};
    // An asked navigation that never started is told as one that did.
    const bool start = !loader_;
    asked_.reset();
    return finish(failed(error, start));
}

WebPageLoad::Report WebPageLoad::browserEnded() {
    return stop(Error{UrlConnection::kErrorDomain, UrlConnection::kErrorNetworkConnectionLost,
                      "the browser ended while the page loaded"});
}

WebPageLoad::Report WebPageLoad::silent(int generation, const std::string& why) {
    HoldWhileLoading hold{*this};
    const Error error{UrlConnection::kErrorDomain, UrlConnection::kErrorTimedOut, why};
    if (isAsked(generation)) {
        asked_.reset();
        // A load under way since before it is not the silent one.
        return failed(error, true);
    }
    // A load that is not watched is left alone here, as its end comes from its own network
    // time-out.
    if (loader_ && loadGeneration_ == generation && loadWatched_) return finish(failed(error));
    return {};
}

}  // namespace platform
