/*
 * Lets a job notification through to the screen only when it concerns the shown job, deciding this
 * on the posting thread before the main-thread adapter takes it. ShownJobId guards the id with a
 * mutex, since one thread sets it while others compare against it. Service fetch and image
 * notifications go straight to the adapter.
 */
#include "Jobs/Detail/JobDetailListener.h"

#include "Services/DataModel/JobInfo.h"
#include "Services/Listener/PrintJobDelegateArguments.h"

namespace lumora {

void ShownJobId::set(std::string jobId) {
    std::lock_guard lock(mutex_);
    jobId_ = std::move(jobId);
}

std::string ShownJobId::get() const {
    std::lock_guard lock(mutex_);
    return jobId_;
}

bool ShownJobId::concerns(const std::optional<std::string>& jobId, bool hasJob) const {
    if (!hasJob) return true;
    std::lock_guard lock(mutex_);
    // A missing id compares as empty text, so it matches only while the shown id is empty too.
    return jobId.value_or("") == jobId_;
}

JobDetailListener::JobDetailListener(std::shared_ptr<const ShownJobId> shown,
                                     std::weak_ptr<ScreenListener> screen)
    : shown_(std::move(shown)), toMainThread_(std::make_shared<MainThreadListener>(std::move(screen))) {}

void JobDetailListener::printJobStatusChange(const std::shared_ptr<PrintJobDelegateArguments>& arguments) {
    if (!arguments) return;
    const auto& job = arguments->job();
    if (!shown_->concerns(job ? job->JobId() : std::nullopt, job != nullptr)) return;
    toMainThread_->printJobStatusChange(arguments);
}

void JobDetailListener::serviceFetchStatusChange(
    const std::shared_ptr<ServiceFetchDelegateArguments>& arguments) {
    toMainThread_->serviceFetchStatusChange(arguments);
}

void JobDetailListener::finishedLoadingImages(const LoadedImageInfo& image) {
    toMainThread_->finishedLoadingImages(image);
}

}  // namespace lumora
