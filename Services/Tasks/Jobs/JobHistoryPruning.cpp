/*
 * Gathers the stored jobs a directory answers for, passes over the ones still listed or still
 * running, and deletes the rest once they are old enough. The directory is first looked up again
 * in the given context, so the candidates and the deletions belong to that context and not to the
 * one the caller's directory came from.
 */
#include "Services/Tasks/Jobs/JobHistoryPruning.h"

#include <unordered_set>

#include "Platform/Runtime/Runtime.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/Helpers/PPLConfigurationConstants.h"

namespace lumora {

namespace {

bool stillRunning(const JobInfo& job) {
    // A job without a status code reads as 0 and so is not held back here; its age alone decides.
    const auto state = job.StatusCode().value_or(0);
    return state == 1 || state == 2 || state == 3;
}

}  // namespace

int JobHistoryPruning::pruneUnlistedJobs(const std::shared_ptr<LMDirectory>& directory,
                                         const std::vector<std::shared_ptr<JobInfo>>& listed,
                                         const std::shared_ptr<LMManagedObjectContext>& context) {
    if (!directory || !context) {
        return 0;
    }
    auto owner = DataAccessHelper::getDirectoryWithIdAndTypeOnContext(
        directory->DirectoryId().value_or(""), directory->Type().value_or(""), context);
    if (!owner) {
        return 0;
    }
    std::vector<std::shared_ptr<JobInfo>> candidates;
    if (PPLConfigurationConstants::DirectoryType(owner->Type()) == DirectoryTypeCode::PPL) {
        // Every partner directory belongs to the one public directory; the
        // store keeps only the partner's side of that link, so the partners
        // are found by their type.
        for (const auto& partner : DataAccessHelper::getDirectoriesOfTypeOnContext("PARTNER", context)) {
            const auto jobs = partner->JobInformation();
            candidates.insert(candidates.end(), jobs.begin(), jobs.end());
        }
    } else {
        candidates = owner->JobInformation();
    }
    // Matching is by object address, not by JobId: a listed job protects a stored one only when
    // both are the very same object.
    std::unordered_set<const JobInfo*> named;
    for (const auto& job : listed) {
        named.insert(job.get());
    }
    const auto cutOff = platform::Runtime::wallNow() - kKeepUnlisted;
    int deleted = 0;
    for (const auto& job : candidates) {
        if (named.count(job.get()) != 0 || stillRunning(*job)) {
            continue;
        }
        const auto stamp = job->Timestamp();
        // A job without a timestamp stays, and so does one exactly at the cut-off, since the
        // comparison is strict.
        if (stamp && *stamp < cutOff) {
            context->deleteObject(job);
            ++deleted;
        }
    }
    return deleted;
}

}  // namespace lumora
