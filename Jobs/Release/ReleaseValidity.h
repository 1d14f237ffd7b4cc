#pragma once

#include <memory>

#include "Platform/Store/StoreValue.h"

namespace lumora {

class JobInfo;
class TransactionEntry;

// How long a ready job's release code stays valid, as the job list and the
// job page both tell it: the same thresholds in one place, so a row and the
// page never disagree about a code.
struct ReleaseValidity {
    // An external release (type 6) whose checkout web step succeeded: its
    // code no longer matters.
    bool checkoutDone = false;
    // The code's validity has ended.
    bool expired = false;
    // The code is valid for less than a day more.
    bool expiringWithinDay = false;
};

// A code valid for less than this many seconds more expires "within a day".
inline constexpr double kReleaseDaySeconds = 86400;
// Below this many seconds left, the count is told in minutes, not hours.
inline constexpr double kReleaseMinutesBelowSeconds = 3600;

bool isExternalReleaseDone(const JobInfo& job);

// The job's release code seen at `now`, whatever the job's status (the
// callers show it only for a ready job). A job without an expiry, or with
// its checkout done, is neither expired nor expiring; below 0 seconds left
// it is expired, from 0 up to a day (not included) it is expiring.
ReleaseValidity releaseValidityOf(const JobInfo& job, platform::StoreDate now);

// Seconds from `now` to the code's expiry (negative once it passed); 0
// without an expiry.
double releaseSecondsLeft(const JobInfo& job, platform::StoreDate now);

// What a code expiring within a day says: the localisation key ("Expires
// in" counts hours, "Expires in2" minutes) and the whole number it takes,
// rounded half up.
struct ReleaseCountdown {
    const char* key = "";
    int amount = 0;
};
ReleaseCountdown releaseCountdown(double secondsLeft);

// The transaction that the checkout web step opens: the job's last stored
// "FIN" entry (any letter case) with an https address. The job's
// transactions come in the order they were stored, so the choice is the
// same at every call. None: the job offers no checkout.
std::shared_ptr<TransactionEntry> checkoutTransaction(const JobInfo& job);

}  // namespace lumora
