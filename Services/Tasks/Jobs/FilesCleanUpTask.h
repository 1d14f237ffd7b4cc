#pragma once

#include <cstdint>

#include "Services/Tasks/Executor/Task.h"

namespace lumora {

// Removes the job files that no stored job refers to any more, and the job
// folders left empty. The upload removes a file once the service has it and
// a cancel removes a cancelled job's files; this task takes what is left.
// Queued on the facade's information-sync queue; it reads jobs only.
//
// The sources go on writing while it waits in its queue: a photo converted
// for a selection that is not a job yet has no job referring to it. So the
// task takes JobFolders' counter when it is made (that is, queued) and never
// touches a job folder made after that, nor a file in one; folders made
// before, and those of earlier runs of the process, are cleaned as ever.
// Numbers, not file times: the test clock and the file system's disagree.
//
// It stays inside Print: symbolic links are never followed (a link is
// removed as a link, a linked folder is not walked), Print itself must be a
// real folder, and a job folder is removed only while it is empty, so a file
// stored after the listing survives. When the jobs cannot be read nothing is
// removed, since every file would then look unreferenced.
class FilesCleanUpTask : public Task {
public:
    FilesCleanUpTask();

    HookResult onMain() override;

    // The clean-up: a stored file whose path no job's file row names is
    // removed (paths compared after lexical normalisation, so "a//b" and
    // "a/b" are the same file); an empty job folder is removed. One level
    // inside each job folder is looked at. File-system errors are ignored.
    void cleanUpPrintFiles();

private:
    // JobFolders::currentGeneration() when the task was made.
    const std::uint64_t generation_;
};

}  // namespace lumora
