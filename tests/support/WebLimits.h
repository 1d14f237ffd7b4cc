#pragma once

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

}  // namespace lumora::test
