#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "Platform/Runtime/Clock.h"

namespace platform {

// The rules of the rating prompt, as the start-up configures them.
struct RatingPromptSettings {
    // Uses (launches and returns to the foreground) before asking; the
    // largest value never asks by uses.
    std::uint64_t usesUntilPrompt = 20;
    // Significant events (finished jobs) before asking.
    std::uint64_t significantEventsUntilPrompt = std::numeric_limits<std::uint64_t>::max();
    bool promptAtLaunch = true;
    // Days from the first use before the first prompt; 0 or less: no wait.
    double daysUntilPrompt = 30;
    // Days to wait after "remind me later".
    double daysBeforeReminding = 1;
    std::string applicationName;
    // A new version of the application starts counting again (and asks
    // again even when this version was rated).
    bool promptAgainForEachNewVersion = true;
};

// A stand-in for the rating prompt component: it counts uses and events,
// applies the settings and records when it would show its prompt (the
// headless layer shows nothing). Days are measured on the runtime clock's
// wall time. Main thread only.
class RatingPrompt {
public:
    static RatingPrompt& shared();

    const RatingPromptSettings& settings() const { return settings_; }
    void setSettings(RatingPromptSettings s) { settings_ = std::move(s); }
    // The running version; a different one than before resets the counts
    // when promptAgainForEachNewVersion.
    void setApplicationVersion(const std::string& version);

    // A launch (counts a use; may prompt when promptAtLaunch and canPrompt).
    void appLaunched(bool canPrompt);
    void appEnteredForeground(bool canPrompt);
    void userDidSignificantEvent(bool canPrompt);

    // Whether the prompt would show now: the wait since the first use is
    // over, the uses or the events reached their threshold, the user did not
    // decline or rate this version, and no reminder wait is running.
    bool ratingConditionsHaveBeenMet() const;
    // How often it would have shown, and when last.
    int promptCount() const { return promptCount_; }
    std::optional<WallTime> lastPromptTime() const { return lastPrompt_; }

    // The user's answer to a shown prompt.
    void userChoseRate() { rated_ = true; }
    void userDeclined() { declined_ = true; }
    void userChoseRemindLater();

    uint64_t useCount() const { return uses_; }
    uint64_t significantEventCount() const { return events_; }

    // Default settings, nothing counted (Application::reset).
    void reset();

private:
    RatingPrompt() = default;
    void countUse(bool canPrompt, bool atLaunch);
    void maybePrompt(bool canPrompt);

    RatingPromptSettings settings_;
    std::string version_;
    std::optional<WallTime> firstUse_;
    std::optional<WallTime> remindFrom_;
    std::optional<WallTime> lastPrompt_;
    std::uint64_t uses_ = 0;
    std::uint64_t events_ = 0;
    bool rated_ = false;
    bool declined_ = false;
    int promptCount_ = 0;
};

}  // namespace platform
