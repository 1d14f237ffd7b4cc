#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "App/Kit/Threads/MainThreadListener.h"
#include "App/Kit/Threads/ScreenListener.h"
#include "Services/Listener/KVLumoraServiceProtocol.h"

namespace lumora {

// The JobId text of the job a detail screen shows: written on the main
// thread whenever the shown job changes, read by the screen's listener on
// the threads that post notifications.
class ShownJobId {
public:
    void set(std::string jobId);
    std::string get() const;
    // Whether a notification about the job with `jobId` concerns the shown
    // job. A notification without a job concerns it; a job without an
    // identifier is told apart like any other text (it is the empty one).
    bool concerns(const std::optional<std::string>& jobId, bool hasJob) const;

private:
    mutable std::mutex mutex_;
    std::string jobId_;
};

// The job detail screen's listener at the facade. On the posting thread it
// reads a job notification's status and its job's JobId only (the payload's
// job belongs to the poster's data context), drops notifications about
// other jobs, and hands the rest to the screen on the main thread as plain
// values through the kit's main-thread adapter; the service fetch and image
// notifications go the same way unfiltered. Nothing of the screen or of the
// main data context is touched here.
class JobDetailListener final : public KVLumoraServiceProtocol {
public:
    JobDetailListener(std::shared_ptr<const ShownJobId> shown, std::weak_ptr<ScreenListener> screen);

    // Main thread: notifications already on their way are dropped.
    void stopDelivering() { toMainThread_->stopDelivering(); }

    void printJobStatusChange(const std::shared_ptr<PrintJobDelegateArguments>& arguments) override;
    void serviceFetchStatusChange(const std::shared_ptr<ServiceFetchDelegateArguments>& arguments) override;
    void finishedLoadingImages(const LoadedImageInfo& image) override;

private:
    std::shared_ptr<const ShownJobId> shown_;
    std::shared_ptr<MainThreadListener> toMainThread_;
};

}  // namespace lumora
