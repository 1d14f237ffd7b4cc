#pragma once

#include <memory>

namespace lumora {

class JobInfo;

// Who opened a job's checkout web step and hears how it ended: the job
// list (which hands its job over) and the job detail screen (which does
// not, and so gets nothing back). Told once per step, on the main thread,
// after the step's screen has left.
class JobFinalizeWebViewDelegate {
public:
    virtual ~JobFinalizeWebViewDelegate() = default;
    virtual void didFinalizeJobWithSuccess(std::shared_ptr<JobInfo> job, bool success) = 0;
};

}  // namespace lumora
