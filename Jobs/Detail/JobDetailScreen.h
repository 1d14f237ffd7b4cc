#pragma once

#include <memory>

namespace lumora {

class JobInfo;
class PrintJobDelegateArguments;

// What the job list and the runner need of the job detail screen without
// knowing its class: which job it shows, and a page rebuild for a change of
// that job that the list's stored results saw.
class JobDetailScreen {
public:
    virtual ~JobDetailScreen() = default;
    // The shown job, an object of the main data context.
    virtual std::shared_ptr<JobInfo> shownJob() const = 0;
    // Rebuilds the page; a payload's job becomes the shown job.
    virtual void update(const std::shared_ptr<PrintJobDelegateArguments>& payload) = 0;
};

}  // namespace lumora
