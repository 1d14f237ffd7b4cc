#pragma once

#include <chrono>

#include "Platform/UI/Web/WebPage.h"
#include "Platform/UI/Web/WebPageLoad.h"

namespace lumora::test {

// A limit of the web view short enough for a test to wait out in real time
// and long enough for a busy browser to answer what it is asked within it.
inline constexpr double kShortWebLimit = 1.5;

// The web view's silence limit, shortened while it lives: a browser made
// silent on purpose is waited for in real time, and the default limit would
// make each such test wait seconds for nothing.
class ScopedSilenceLimit {
public:
    explicit ScopedSilenceLimit(double seconds) : previous_(platform::WebPageLoad::silenceSeconds()) {
        platform::WebPageLoad::setSilenceSeconds(seconds);
    }
    ~ScopedSilenceLimit() { platform::WebPageLoad::setSilenceSeconds(previous_); }
    ScopedSilenceLimit(const ScopedSilenceLimit&) = delete;
    ScopedSilenceLimit& operator=(const ScopedSilenceLimit&) = delete;

private:
    double previous_;
};

// The web view's busy limit (how long a browser that talks is given for a
// page's set-up or a navigation's document), shortened while it lives.
class ScopedBusyLimit {
public:
    explicit ScopedBusyLimit(double seconds) : previous_(platform::WebPageLoad::busySeconds()) {
        platform::WebPageLoad::setBusySeconds(seconds);
    }
    ~ScopedBusyLimit() { platform::WebPageLoad::setBusySeconds(previous_); }
    ScopedBusyLimit(const ScopedBusyLimit&) = delete;
    ScopedBusyLimit& operator=(const ScopedBusyLimit&) = delete;

private:
    double previous_;
};

// How long a test's single look at a page (a script's value, its picture)
// waits for a browser that a loaded machine keeps busy: the application's
// half second is a bound for the screens, not for a check that has one go.
inline constexpr std::chrono::milliseconds kBusyBrowserAnswerLimit{10000};

// The web view's answer limit for scripts and pictures, lengthened (or set)
// while it lives.
class ScopedAnswerLimit {
public:
    explicit ScopedAnswerLimit(std::chrono::milliseconds limit = kBusyBrowserAnswerLimit)
        : previous_(platform::WebPage::answerLimit()) {
        platform::WebPage::setAnswerLimit(limit);
    }
    ~ScopedAnswerLimit() { platform::WebPage::setAnswerLimit(previous_); }
    ScopedAnswerLimit(const ScopedAnswerLimit&) = delete;
    ScopedAnswerLimit& operator=(const ScopedAnswerLimit&) = delete;

private:
    std::chrono::milliseconds previous_;
};

}  // namespace lumora::test
