#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/OperationQueue.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Store/ObjectId.h"
#include "Services/Helpers/LumoraTypes.h"
#include "Services/Tasks/Executor/Task.h"
#include "Services/Tasks/Jobs/PPLCloseJobTask.h"

namespace lumora {

class ContentUploadTask;
class FileInfo;
class JobInfo;
class PPLPrintTask;
class PrintArguments;
class PrintUploadProgress;

// The retail photo order's share of a print run. The facade hands one to the
// print tasks of the retail directory; a run without one is a cloud print.
// Every call comes on the print task's thread.
class RetailOrderHandoff {
public:
    virtual ~RetailOrderHandoff() = default;
    // Before anything else: waits for the retailer's component. False ends
    // the run (cancelled with error, so JobCancelled is posted).
    virtual bool waitUntilReady(PPLPrintTask& task) = 0;
    // After the job was created: the retailer takes every file of it.
    virtual void prepareCreatedJob(PPLPrintTask& task, JobInfo& job) = 0;
    // The whole upload phase (files and cart), in place of the cloud upload.
    // It may use runUploadTaskFile, setTransport and cancelPrintJob.
    virtual void uploadFiles(PPLPrintTask& task, PrintArguments& args) = 0;
    // After the upload phase, once progress reporting has stopped.
    virtual void afterUploadPhase(PPLPrintTask& /*task*/) {}
};

// Carries one print job from the user's files to a printout that can be
// collected: create the job, upload each file (one at a time, two attempts
// each), close it, and wait while the service processes it, posting
// printJobStatusChange at each step and the upload figures every 0.3 s.
//
// Threads: the run happens on a worker of the facade's job-print queue; the
// nested requests run on that thread, the uploads on a private queue's
// thread while the run waits. The progress timer posts from the main thread.
// cancelPrintJob, jobIdentifier and setTransport may be called from any
// thread; everything else belongs to the run.
class PPLPrintTask : public Task {
public:
    using Status = PrintJobNotificationStatus;
    // Makes the executor of one upload attempt; its task is a ContentUploadTask.
    using UploadTaskMaker = std::function<std::shared_ptr<TaskExecutor>()>;

    static constexpr auto kProgressInterval = std::chrono::milliseconds(300);
    static constexpr auto kReadyPollInterval = std::chrono::seconds(5);
    static constexpr auto kReadyRefreshInterval = std::chrono::seconds(10);
    static constexpr auto kReadyWaitLimit = std::chrono::seconds(300);
    static constexpr int kUploadAttempts = 2;

    PPLPrintTask();
    ~PPLPrintTask() override;

    // The job: preset by the facade for a retry (before the task is queued),
    // else set by the create step. Read on the run's thread.
    const std::shared_ptr<JobInfo>& job() const { return job_; }
    void setJob(std::shared_ptr<JobInfo> job);
    // The job's JobId, any thread (the facade finds the task of a job by it).
    std::optional<std::string> jobIdentifier() const;

    void setRetailOrder(std::shared_ptr<RetailOrderHandoff> retail) { retail_ = std::move(retail); }
    const std::shared_ptr<RetailOrderHandoff>& retailOrder() const { return retail_; }

    // Close-request values by transport type; emptied at the start of a run.
    JobTransports transports() const;
    void setTransport(const std::string& type, const std::string& value);

    bool uploadIsRunning() const { return uploadIsRunning_.load(); }
    std::int32_t numberOfFilesToUpload() const;
    void setNumberOfFilesToUpload(std::int32_t count);
    // Now is the upload's start, for the job and for the progress figures
    // (every upload path calls it before its first file).
    void markUploadStarted();
    // The create reply's cloud status (0 without a reply header).
    std::int32_t createJobPPLStatus() const { return createJobPPLStatus_; }

    HookResult onMain() override;
    HookResult onCancelingTask() override;
    HookResult onFinishingTask() override;

    // The user's cancel (also the run's own when nothing is left to send):
    // stops the run and its uploads, cancels the job at the service, removes
    // the job's local files and posts JobCancelled. Any thread; the cancel
    // request runs on the calling thread.
    void cancelPrintJob();

    std::shared_ptr<JobInfo> createJob(const std::shared_ptr<PrintArguments>& args);
    void uploadPendingFiles(const std::shared_ptr<PrintArguments>& args);
    // One file, at most two attempts; true when an attempt succeeded. Two
    // failures cancel the run with error.
    bool runUploadTaskFile(const std::shared_ptr<PrintArguments>& args, const std::shared_ptr<FileInfo>& file,
                           const UploadTaskMaker& makeTask);
    void closeJob(const std::shared_ptr<PrintArguments>& args);
    void waitPrintJobReadyState();
    void checkJobIsReady();
    // Duplicated file names get " (n)" before the extension.
    void renameDuplicatedFiles(PrintArguments& args);
    bool isFileDuplicatedInJob(const PrintArguments& args, const std::filesystem::path& path) const;
    // Posts the upload figures (status 8); the timer calls it on the main thread.
    void progressUpdate();

    void post(Status status, const std::shared_ptr<JobInfo>& job);

private:
    template <typename T>
    std::shared_ptr<TaskExecutor> runNested(const std::function<void(T&)>& configure);
    void rehomeRequest(PrintArguments& args);
    void runUploadPhase(const std::shared_ptr<PrintArguments>& args);
    void startTimer();
    void stopTimer();
    void prepareProgress();
    bool cancelled() const;
    void endRun();

    std::shared_ptr<JobInfo> job_;
    bool jobPreset_ = false;
    std::shared_ptr<RetailOrderHandoff> retail_;
    std::atomic<bool> uploadIsRunning_{false};
    std::int32_t createJobPPLStatus_ = 0;
    std::shared_ptr<PrintUploadProgress> progress_;
    platform::TimerId progressTimer_ = 0;
    std::optional<platform::MonoTime> waitReadyBeginDate_;
    std::atomic<bool> cancelPosted_{false};
    bool runEnded_ = false;

    // Shared with other threads.
    mutable std::mutex mutex_;
    JobTransports transports_;
    std::optional<std::string> jobIdentifier_;
    platform::ObjectId jobObjectId_;
    platform::ObjectId directoryObjectId_;
    std::shared_ptr<platform::OperationQueue> queue_;
    std::shared_ptr<TaskExecutor> currentNested_;
};

}  // namespace lumora
