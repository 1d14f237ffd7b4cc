#pragma once

#include <memory>
#include <vector>

#include "Services/DataModel/LMManagedObjectContext.h"

namespace lumora {

class JobInfo;
class LMDirectory;

// Drops stored jobs of a directory that the service's job list no longer
// names, once they are finished and old. Shared by the job-list update and
// the full synchronisation, which read the same list.
class JobHistoryPruning {
public:
    JobHistoryPruning() = delete;

    // How old an unlisted finished job must be to go: six days.
    static constexpr auto kKeepUnlisted = std::chrono::seconds(518400);

    // Candidates are the directory's own jobs, or for the public directory
    // the jobs of the partner directories (never its own). Each candidate
    // that is not in `listed`, is not in state 1, 2 or 3, and whose timestamp
    // lies more than six days before now is deleted from the context (not
    // saved). Answers how many were deleted.
    static int pruneUnlistedJobs(const std::shared_ptr<LMDirectory>& directory,
                                 const std::vector<std::shared_ptr<JobInfo>>& listed,
                                 const std::shared_ptr<LMManagedObjectContext>& context);
};

}  // namespace lumora
