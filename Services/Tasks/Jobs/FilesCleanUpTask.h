#pragma once

#include "Services/Tasks/Executor/Task.h"

namespace lumora {

// Removes the job files that no stored job refers to any more, and the job
// folders left empty. The upload removes a file once the service has it and
// a cancel removes a cancelled job's files; this task takes what is left.
// Queued on the facade's information-sync queue; it reads jobs only.
//
// It stays inside Print: symbolic links are never followed (a link is
// removed as a link, a linked folder is not walked), Print itself must be a
// real folder, and a job folder is removed only while it is empty, so a file
// stored after the listing survives. When the jobs cannot be read nothing is
// removed, since every file would then look unreferenced.
class FilesCleanUpTask : public Task {
public:
    HookResult onMain() override;

    // The clean-up: a stored file whose path no job's file row names is
    // removed (paths compared after lexical normalisation, so "a//b" and
    // "a/b" are the same file); an empty job folder is removed. One level
    // inside each job folder is looked at. File-system errors are ignored.
    void cleanUpPrintFiles();
};

}  // namespace lumora
