// The upload phase of a print run, its progress figures, the cancel
// procedure and the file-name rule.
#include <fmt/format.h>

#include <cstdlib>
#include <system_error>

#include "Platform/Runtime/Runtime.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/Helpers/TextCompare.h"
#include "Services/Tasks/Executor/TaskEnvironment.h"
#include "Services/Tasks/Jobs/ContentUploadTask.h"
#include "Services/Tasks/Jobs/PPLPrintTask.h"
#include "Services/Tasks/Jobs/PrintArguments.h"
#include "Services/Tasks/Jobs/PrintUploadProgress.h"

namespace lumora {
namespace {

bool isPending(const FileInfo& file) {
    return equalsIgnoringCase(file.Status(), "PARTIAL") && file.Url() && !file.Url()->empty() &&
           file.Name() && !file.Name()->empty();
}

std::uint64_t sizeOf(const FileInfo& file) {
    const auto text = file.FileSize().value_or("0");
    return std::strtoull(text.c_str(), nullptr, 10);
}

// The "%@ (%d).%@" form of a name: "a (1).pdf", "scan (1).".
std::string numberedName(const std::filesystem::path& name, int n) {
    auto extension = name.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    return fmt::format("{} ({}).{}", name.stem().string(), n, extension);
}

}  // namespace

void PPLPrintTask::runUploadPhase(const std::shared_ptr<PrintArguments>& args) {
    struct PhaseEnd {
        PPLPrintTask& task;
        // Also when the phase ends by an exception, which goes on up.
        ~PhaseEnd() {
            task.stopTimer();
            task.uploadIsRunning_.store(false);
        }
    } phaseEnd{*this};
    uploadIsRunning_.store(true);
    prepareProgress();
    startTimer();
    if (retail_) {
        retail_->uploadFiles(*this, *args);
    } else {
        uploadPendingFiles(args);
    }
    std::shared_ptr<platform::OperationQueue> queue;
    {
        std::lock_guard lock(mutex_);
        queue = queue_;
    }
    if (queue) queue->waitUntilAllOperationsAreFinished();
}

void PPLPrintTask::prepareProgress() {
    std::vector<PrintUploadProgress::File> files;
    if (job_) {
        for (const auto& row : job_->Files()) {
            files.push_back(PrintUploadProgress::File{row->Progress(), sizeOf(*row)});
        }
    }
    progress_->setFiles(std::move(files));
    progress_->setUploadStartedAt(std::nullopt);
}

void PPLPrintTask::startTimer() {
    // The timer belongs to the main loop and may be added from here. It
    // holds what it reads: the thread-safe board and the job pointer, never
    // the task, whose run removes it before going on.
    progressTimer_ = platform::RunLoop::main().addTimer(
        kProgressInterval, true, [progress = progress_, job = job_] { progress->postFigures(job); });
}

void PPLPrintTask::stopTimer() {
    if (progressTimer_ != 0) platform::RunLoop::main().cancelTimer(progressTimer_);
    progressTimer_ = 0;
}

void PPLPrintTask::markUploadStarted() {
    // The job row keeps the time for later runs; the board, which the
    // progress timer reads off this thread, needs its own copy.
    const auto now = platform::Runtime::wallNow();
    if (job_) job_->setUploadStartedAt(now);
    progress_->setUploadStartedAt(now);
}

void PPLPrintTask::progressUpdate() {
    progress_->postFigures(job_);
}

void PPLPrintTask::uploadPendingFiles(const std::shared_ptr<PrintArguments>& args) {
    std::vector<std::shared_ptr<FileInfo>> pending;
    for (const auto& file : job_->Files()) {
        if (isPending(*file)) pending.push_back(file);
    }
    if (pending.empty()) {
        // A retry whose files are all gone must not destroy the job at the
        // service: the run goes on, and either closes a job whose files
        // arrived or reports the files it could not send.
        if (!jobPreset_) cancelPrintJob();
        return;
    }
    markUploadStarted();
    if (cancelled()) return;
    setNumberOfFilesToUpload(static_cast<std::int32_t>(pending.size()));
    for (const auto& file : pending) {
        runUploadTaskFile(args, file, [] { return taskExecutorForThisTask<PPLContentUploadTask>(); });
        if (cancelled()) break;
    }
}

bool PPLPrintTask::runUploadTaskFile(const std::shared_ptr<PrintArguments>& args,
                                     const std::shared_ptr<FileInfo>& file, const UploadTaskMaker& makeTask) {
    std::size_t index = 0;
    if (job_) {
        const auto files = job_->Files();
        while (index < files.size() && files[index]->objectId() != file->objectId()) ++index;
    }
    std::shared_ptr<platform::OperationQueue> queue;
    {
        std::lock_guard lock(mutex_);
        queue = queue_;
    }
    for (int attempt = 1; attempt <= kUploadAttempts && queue; ++attempt) {
        auto upload = makeTask();
        auto task = upload ? upload->taskAs<ContentUploadTask>() : nullptr;
        if (!task) return false;
        task->setArguments(args);
        task->setArgs(args);
        task->setFile(file);
        task->setContext(context());
        task->setDirectory(directory());
        task->setProgressSink([progress = progress_, index](std::optional<std::int64_t> percent) {
            progress->setProgress(index, percent);
        });
        queue->addOperation(upload);
        queue->waitUntilAllOperationsAreFinished();
        if (!upload->isCancelled()) return true;
        // After the user's cancel no second attempt starts.
        if (cancelled()) return false;
        platform::RunLoop::current().runFor(std::chrono::seconds(1));
        if (attempt == kUploadAttempts) executor()->cancelTaskWithError(true);
    }
    return false;
}

void PPLPrintTask::cancelPrintJob() {
    if (executor() != nullptr) executor()->cancelTaskWithError(false);
    std::shared_ptr<platform::OperationQueue> queue;
    std::shared_ptr<TaskExecutor> nested;
    platform::ObjectId jobId;
    platform::ObjectId directoryId;
    {
        std::lock_guard lock(mutex_);
        queue = queue_;
        nested = currentNested_;
        jobId = jobObjectId_;
        directoryId = directoryObjectId_;
    }
    if (nested) {
        nested->cancelTaskWithError(false);
        nested->cancelConnection();
    }
    if (queue) {
        for (const auto& operation : queue->operations()) {
            if (auto upload = std::dynamic_pointer_cast<TaskExecutor>(operation)) upload->cancelConnection();
            operation->cancel();
        }
    }

    // The run's objects belong to its thread: this thread works on rows of
    // its own context, found by identifier.
    auto context = DataModelService::sharedDataModelService().newPrivateContext();
    const auto job = (context && jobId) ? context->objectWithId<JobInfo>(jobId) : nullptr;
    if (job) {
        auto directory = directoryId ? context->objectWithId<LMDirectory>(directoryId) : job->Directory();
        auto cancelRequest = taskExecutorForThisTask<PPLCancelPrintJobTask>();
        auto request = cancelRequest->taskAs<PPLCancelPrintJobTask>();
        request->setContext(context);
        request->setDirectory(directory);
        request->setJob(job);
        cancelRequest->start();
        for (const auto& file : job->Files()) {
            const auto url = file->Url();
            std::error_code error;
            // A file another stored job names (a cached cloud file handed on
            // again) stays for that job; this one lets go of it all the same.
            if (!url || url->empty() || DataAccessHelper::isFileNamedByStoredJob(*url, file->objectId()) ||
                std::filesystem::remove(*url, error) || !std::filesystem::exists(*url, error)) {
                file->setUrl(std::nullopt);
            }
        }
        context->saveOrLog("the cancelled job's files");
    }
    if (!cancelPosted_.exchange(true)) post(Status::JobCancelled, job);
}

bool PPLPrintTask::isFileDuplicatedInJob(const PrintArguments& args,
                                         const std::filesystem::path& path) const {
    int count = 0;
    for (const auto& content : args.files()) {
        if (content && content->url().filename() == path.filename()) ++count;
    }
    return count > 1;
}

void PPLPrintTask::renameDuplicatedFiles(PrintArguments& args) {
    for (const auto& content : args.files()) {
        if (!content) continue;
        const auto original = content->url();
        for (int n = 1; isFileDuplicatedInJob(args, content->url()); ++n) {
            const auto name = numberedName(original.filename(), n);
            const auto renamed = original.parent_path() / name;
            std::error_code ignored;
            std::filesystem::rename(content->url(), renamed, ignored);
            content->setFileName(name);
            content->setUrl(renamed);
        }
    }
}

}  // namespace lumora
