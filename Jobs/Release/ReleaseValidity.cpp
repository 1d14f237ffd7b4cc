/*
 * Works out what is shown about a job's release code from the job's stored fields and the time the
 * caller passes in. releaseValidityOf turns the seconds from releaseSecondsLeft into flags,
 * releaseCountdown turns such seconds into a label and number, and checkoutTransaction separately
 * picks the entry for the web step. Nothing is kept between calls.
 */
#include "Jobs/Release/ReleaseValidity.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "Platform/Net/Url.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/TransactionEntry.h"
#include "Services/Helpers/TextCompare.h"

namespace lumora {

bool isExternalReleaseDone(const JobInfo& job) {
    return job.ReleaseTypeId().value_or(0) == 6 && job.externalReleaseDone().value_or(false);
}

double releaseSecondsLeft(const JobInfo& job, platform::StoreDate now) {
    const auto expiry = job.ReleaseCodeExpiration();
    if (!expiry) return 0;
    return std::chrono::duration<double>(*expiry - now).count();
}

ReleaseValidity releaseValidityOf(const JobInfo& job, platform::StoreDate now) {
    ReleaseValidity validity;
    validity.checkoutDone = isExternalReleaseDone(job);
    // This must come before the seconds are read: releaseSecondsLeft gives 0 without an expiry,
    // and 0 would count as expiring within a day.
    if (!job.ReleaseCodeExpiration() || validity.checkoutDone) return validity;
    const double left = releaseSecondsLeft(job, now);
    validity.expired = left < 0;
    validity.expiringWithinDay = left >= 0 && left < kReleaseDaySeconds;
    return validity;
}

ReleaseCountdown releaseCountdown(double secondsLeft) {
    const bool inHours = secondsLeft > kReleaseMinutesBelowSeconds;
    // 5400 seconds is 1.5 hours and gives 2, while exactly 3600 is not above the limit and is told
    // as 60 minutes.
    const double count = std::floor((inHours ? secondsLeft / 3600 : secondsLeft / 60) + 0.5);
    // Only a code expiring within a day is counted; the bounds keep any other
    // value from overflowing the number shown.
    const double bounded = std::isfinite(count)
                               ? std::clamp(count, 0.0, static_cast<double>(std::numeric_limits<int>::max()))
                               : 0;
    return {inHours ? "Expires in" : "Expires in2", static_cast<int>(bounded)};
}

std::shared_ptr<TransactionEntry> checkoutTransaction(const JobInfo& job) {
    std::shared_ptr<TransactionEntry> chosen;
    for (const auto& entry : job.transactions()) {
        if (!entry || !equalsIgnoringCase(entry->type(), "FIN")) continue;
        const auto address = platform::Url::parse(entry->url().value_or(""));
        // The loop runs on after a match, so a later one replaces it.
        if (address && address->isSecure()) chosen = entry;
    }
    return chosen;
}

}  // namespace lumora
