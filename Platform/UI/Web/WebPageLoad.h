#pragma once

#include <optional>
#include <string>

#include "Platform/Foundation/Error.h"
#include "Platform/Net/UrlRequest.h"
#include "Platform/Runtime/OutsideWork.h"
#include "Platform/UI/Web/WebViewDelegate.h"

namespace platform {

// The road of a page's loads, one state machine for every kind of content
// (an address, about:blank, a file, a document served from memory), so that
// each load the application starts ends, once: the page feeds it what the
// browser says and tells its view what it answers. The states and events
// are written down in README.md beside this file. Main thread; it makes no
// call to the browser.
class WebPageLoad {
public:
    // What the page then tells its view, in this order: did-start, then
    // did-finish or did-fail.
    struct Report {
        bool start = false;
        enum class End { None, Finished, Failed } end = End::None;
        Error error;
        bool any() const { return start || end != End::None; }
    };

    // A load the application or its delegate called off (a newer load, a
    // stop, a refused redirect): the delegate hears it as cancelled, and
    // nothing failed. The browser's own end of a document (a download) is
    // another: it comes with the browser's reason.
    static Error calledOff();
    static bool isCalledOff(const Error& error);

    // How long a navigation may go without a word of the browser: no
    // document asked for and no answer, or, for content the browser loads
    // without asking (about:blank, a file), no end; and how long a load's
    // end waits for the browser's last answers. Tests shorten it
    // (setSilenceSeconds; zero or less puts the default back). Any thread.
    static constexpr double kDefaultSilenceSeconds = 10;
    static double silenceSeconds();
    static void setSilenceSeconds(double seconds);
    // How long a browser that goes on talking is given at most for what a
    // page asks of it and waits on: a new page's set-up, a navigation's
    // document (or the end of content it loads without asking), counted
    // from the ask. A browser busy with other work talks while it works and
    // gets there (a new page's process on a loaded machine took 25 s); one
    // that talks only of other pages (a stream, a ticker) would hold the
    // page, and a set-up the screens, for good. Tests shorten it
    // (setBusySeconds; zero or less puts the default back). Any thread.
    static constexpr double kDefaultBusySeconds = 45;
    static double busySeconds();
    static void setBusySeconds(double seconds);

    // A load or an asked navigation is under way.
    bool isLoading() const { return loader_.has_value() || asked_.has_value(); }
    // The type of the navigation the application asked for and whose
    // document the browser has not asked for yet.
    std::optional<WebViewNavigationType> askedType() const {
        return asked_ ? std::optional(asked_->type) : std::nullopt;
    }
    // Whether `loaderId` is the document loading now (its redirect is no
    // new load): the request the browser paused, or the loader its answer
    // to the navigation named.
    bool isLoader(const std::string& loaderId) const {
        return (loader_ && *loader_ == loaderId) || (answeredLoader_ && *answeredLoader_ == loaderId);
    }

    // The application asks for a navigation; its number is returned. It
    // replaces one asked before and not started (nothing was told of it); a
    // load under way is cancelled when the new document is asked for, so
    // that should-start comes first. `unpaused`: the browser loads it
    // without pausing its document (about:blank), so the delegate is asked
    // before the browser is (allowUnpaused, forget). `watched`: the silence
    // limit holds for it even once started (anything but http and https,
    // whose loads end when the network goes quiet for `timeout` seconds).
    int ask(WebViewNavigationType type, bool unpaused, bool watched,
            double timeout = UrlRequest::kDefaultTimeoutInterval);
    bool isAsked(int generation) const { return asked_ && asked_->generation == generation; }
    // The started load goes over the network (no silence limit of ours):
    // how long it may hear nothing (its request's time-out; the platform's
    // default for a load the page started itself).
    bool isNetworkLoad() const { return loader_.has_value() && !loadWatched_; }
    double loadTimeout() const { return loadTimeout_; }
    // The delegate allowed unpaused navigation `generation`: the load under
    // way, if any, is cancelled now.
    Report allowUnpaused(int generation);
    // The delegate refused navigation `generation` (or the asked one, for
    // forgetAsked): nothing more is told of it.
    void forget(int generation);
    void forgetAsked();
    // The browser's answer to navigation `generation`: the loader of its
    // document, none (it stayed in the document), or why it failed.
    Report answered(int generation, const std::optional<std::string>& loaderId,
                    const std::optional<Error>& failure);
    // A document of the main frame was allowed and goes out: the start of
    // a new load. Cancel the load under way first (cancelLoad).
    Report documentStarted(const std::string& loaderId);
    // The main frame's lifecycle event `name` for `loaderId`.
    Report lifecycle(const std::string& name, const std::string& loaderId);
    // The browser failed the request of `loaderId`.
    Report loadingFailed(const std::string& loaderId, const Error& error);
    // The document of `loaderId` arrived, and what the page's load still
    // waited for has ended or went quiet for the load's time-out: the load
    // is over, without what went quiet.
    Report restWentQuiet(const std::string& loaderId);
    // The load under way ends with `error` (a newer document replaces it,
    // or its own document was refused); an asked navigation stays.
    Report cancelLoad(const Error& error);
    // The application stops: the load and the asked navigation end.
    Report stop(const Error& error);
    // The browser or the page's process ended.
    Report browserEnded();
    // Whether navigation `generation` waits on the browser's word, so that
    // its silence would fail it: asked and not yet answered, or a load
    // that only its end finishes (not over the network).
    bool heedsSilence(int generation) const {
        return isAsked(generation) || (loader_ && loadGeneration_ == generation && loadWatched_);
    }
    // The browser said nothing of navigation `generation` for the silence
    // limit, or did not take it up within the busy limit (`why`).
    Report silent(int generation, const std::string& why = "the browser said nothing of the page");

private:
    struct Asked {
        WebViewNavigationType type;
        int generation;
        bool unpaused;
        bool watched;
        double timeout;
        std::optional<std::string> answer;  // the loader the browser's answer named
    };
    Report finish(Report report);
    // The browser works on a load in real time where no counted thread sees
    // it (its answers come on an uncounted reader): while a load is under
    // way it holds the test clock, for as long as the silence limit allows.
    struct HoldWhileLoading {
        WebPageLoad& load;
        ~HoldWhileLoading();
    };

    OutsideWork browserAtWork_;

    std::optional<Asked> asked_;
    // The load under way: the document request the browser paused (or the
    // loader of an unpaused one), and the loader the browser's answer to its
    // navigation named (the frame's events name that one).
    std::optional<std::string> loader_;
    std::optional<std::string> answeredLoader_;
    // The navigation the load under way came from (none: the page's own).
    std::optional<int> loadGeneration_;
    bool loadWatched_ = false;
    double loadTimeout_ = UrlRequest::kDefaultTimeoutInterval;
    // A loader whose frame loaded before it was known (the browser may
    // tell the load and its answer in either order).
    std::optional<std::string> loadedEarly_;
    int generation_ = 0;
};

}  // namespace platform
