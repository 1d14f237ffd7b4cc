/*
 * Decides when a rating prompt would show, and records that moment instead of showing anything.
 * Launches, returns to the foreground and significant events stamp the first use if none is set,
 * raise their counter and then meet one shared check, so the use or event that reaches a threshold
 * can itself prompt. All state sits in one shared object, and a new version can clear its counts
 * and answers.
 */
#include "Platform/UI/RatingPrompt.h"

#include <chrono>

#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/MainThreadCheck.h"

namespace platform {

namespace {
double daysBetween(WallTime from, WallTime to) {
    // Fractional elapsed days, not calendar days: 36 hours give 1.5.
    return std::chrono::duration<double>(to - from).count() / 86400.0;
}
}  // namespace

RatingPrompt& RatingPrompt::shared() {
    assertMainThread();
    static RatingPrompt prompt;
    return prompt;
}

void RatingPrompt::reset() {
    *this = RatingPrompt();
}

void RatingPrompt::setApplicationVersion(const std::string& version) {
    if (version == version_) return;
    bool first = version_.empty();
    version_ = version;
    // The first version ever set only gets stored, so uses counted before it stay.
    if (first || !settings_.promptAgainForEachNewVersion) return;
    // The wait restarts now; promptCount_ and lastPrompt_ are kept.
    firstUse_ = Runtime::wallNow();
    remindFrom_.reset();
    uses_ = 0;
    events_ = 0;
    rated_ = false;
    declined_ = false;
}

void RatingPrompt::countUse(bool canPrompt, bool atLaunch) {
    if (!firstUse_) firstUse_ = Runtime::wallNow();
    ++uses_;
    if (settings_.promptAtLaunch || !atLaunch) maybePrompt(canPrompt);
}

void RatingPrompt::appLaunched(bool canPrompt) {
    countUse(canPrompt, true);
}

void RatingPrompt::appEnteredForeground(bool canPrompt) {
    countUse(canPrompt, true);
}

void RatingPrompt::userDidSignificantEvent(bool canPrompt) {
    if (!firstUse_) firstUse_ = Runtime::wallNow();
    ++events_;
    maybePrompt(canPrompt);
}

bool RatingPrompt::ratingConditionsHaveBeenMet() const {
    if (rated_ || declined_) return false;
    const WallTime now = Runtime::wallNow();
    if (settings_.daysUntilPrompt > 0 &&
        (!firstUse_ || daysBetween(*firstUse_, now) < settings_.daysUntilPrompt))
        return false;
    // With a wait of 1 day, a reminder set at 10:00 blocks until 10:00 the next day.
    if (remindFrom_ && daysBetween(*remindFrom_, now) < settings_.daysBeforeReminding) return false;
    constexpr auto never = std::numeric_limits<std::uint64_t>::max();
    // The largest value is tested apart, so even a counter that reached it would not prompt.
    bool byUses = settings_.usesUntilPrompt != never && uses_ >= settings_.usesUntilPrompt;
    bool byEvents =
        settings_.significantEventsUntilPrompt != never && events_ >= settings_.significantEventsUntilPrompt;
    return byUses || byEvents;
}

void RatingPrompt::maybePrompt(bool canPrompt) {
    if (!canPrompt || !ratingConditionsHaveBeenMet()) return;
    ++promptCount_;
    lastPrompt_ = Runtime::wallNow();
    // Shown once until the user answers: as if reminded later at once.
    remindFrom_ = lastPrompt_;
}

void RatingPrompt::userChoseRemindLater() {
    remindFrom_ = Runtime::wallNow();
}

}  // namespace platform
