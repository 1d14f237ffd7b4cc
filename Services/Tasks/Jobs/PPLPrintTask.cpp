/*
 * Takes one print request through all its stages: create the job unless one was preset, upload the
 * files, close the job, then wait until it is ready, posting a status to the delegate along the
 * way. The create, close and update requests run through runNested, which shares this task's
 * context and directory with them. job_ links the stages, and its status code decides after
 * creating, closing and waiting how the run goes on. A process-wide count of tasks decides when
 * the shared background task may end.
 */
#include "Services/Tasks/Jobs/PPLPrintTask.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Runtime/BackgroundTasks.h"
#include "Platform/Runtime/Runtime.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "Services/Helpers/ProgrammingError.h"
#include "Services/Helpers/TextCompare.h"
#include "Services/Listener/PrintJobDelegateArguments.h"
#include "Services/Parsers/PPLResponseHeader.h"
#include "Services/Tasks/Directories/PPLServiceFetchTask.h"
#include "Services/Tasks/Executor/TaskEnvironment.h"
#include "Services/Tasks/Jobs/JobHistoryUpdateTask.h"
#include "Services/Tasks/Jobs/PPLCreateJobTask.h"
#include "Services/Tasks/Jobs/PrintArguments.h"
#include "Services/Tasks/Jobs/PrintUploadProgress.h"

namespace lumora {
namespace {

// Print tasks made and not yet ended, process-wide: the background task the
// shell hands the facade ends when the last of them ends, whatever its
// outcome (a cancelled or failed run included).
std::mutex& outstandingMutex() {
    // A local static is built on first use, so the mutex is ready however early the first task is
    // made.
    static std::mutex mutex;
    return mutex;
}
int outstandingRuns = 0;

bool isAccepted(const std::shared_ptr<JobInfo>& job) {
    // The state alone is not enough: the close and update requests need the id in their path.
    if (!job || !job->JobId() || job->JobId()->empty()) return false;
    const auto state = job->StatusCode().value_or(0);
    return state == static_cast<std::int64_t>(PPLPrintJobStatus::Created) ||
           state == static_cast<std::int64_t>(PPLPrintJobStatus::InProgress);
}

// A missing job or code reads as 0, so after closing it counts as not yet processing.
std::int64_t stateOf(const std::shared_ptr<JobInfo>& job) {
    return job ? job->StatusCode().value_or(0) : 0;
}

}  // namespace

PPLPrintTask::PPLPrintTask() : progress_(std::make_shared<PrintUploadProgress>()) {
    registerStoredMember(&job_);
    std::lock_guard lock(outstandingMutex());
    // Counted from construction and not from the start of the run, so a task that is still waiting
    // to run keeps the background task open.
    ++outstandingRuns;
}

PPLPrintTask::~PPLPrintTask() {
    stopTimer();
    // Covers a task that never ran; after a finished run this call returns at once.
    endRun();
}

// Called at the end of onMain, from the finishing hook and from the destructor. Whichever comes
// first does the work, and runEnded_ keeps the others from lowering the count again.
void PPLPrintTask::endRun() {
    if (runEnded_) return;
    runEnded_ = true;
    std::lock_guard lock(outstandingMutex());
    // With two tasks outstanding, the first leaves 1 and returns; the second reaches 0 and goes on
    // to end the background task. The mutex stays held until then, so no new task can be counted
    // in between.
    if (--outstandingRuns > 0) return;
    const auto environment = this->environment();
    auto& shared = environment->sharedValues();
    const auto identifier = shared.bkPrintTaskIdentifier();
    if (identifier != platform::kInvalidBackgroundTask) {
        platform::BackgroundTasks::end(identifier);
        // A task the shell began meanwhile is not this one: it stays named.
        shared.compareAndClearBkPrintTaskIdentifier(identifier);
    }
}

void PPLPrintTask::setJob(std::shared_ptr<JobInfo> job) {
    {
        // Both ids are copied under the mutex so that they can be read under it from other
        // threads; job_ itself is set outside the lock.
        std::lock_guard lock(mutex_);
        jobIdentifier_ = job ? job->JobId() : std::nullopt;
        jobObjectId_ = job ? job->objectId() : platform::ObjectId{};
    }
    job_ = std::move(job);
    // Only a job set before the run counts as preset. onMain stores the created job through this
    // same method while executing, and that must not change the flag.
    if (!executor() || !executor()->isExecuting()) jobPreset_ = static_cast<bool>(job_);
}

std::optional<std::string> PPLPrintTask::jobIdentifier() const {
    std::lock_guard lock(mutex_);
    return jobIdentifier_;
}

// Returns a copy, so the caller can go through the values without the lock while setTransport
// changes the list.
JobTransports PPLPrintTask::transports() const {
    std::lock_guard lock(mutex_);
    return transports_;
}

void PPLPrintTask::setTransport(const std::string& type, const std::string& value) {
    std::lock_guard lock(mutex_);
    // A known type keeps its place and takes the new value. Setting SESSION to a, FIN_URL to b and
    // SESSION to c leaves SESSION with c first, then FIN_URL with b.
    for (auto& [key, stored] : transports_) {
        if (key == type) {
            stored = value;
            return;
        }
    }
    transports_.emplace_back(type, value);
}

std::int32_t PPLPrintTask::numberOfFilesToUpload() const {
    return progress_->numberOfFiles();
}

void PPLPrintTask::setNumberOfFilesToUpload(std::int32_t count) {
    progress_->setNumberOfFiles(count);
}

bool PPLPrintTask::cancelled() const {
    // Without an executor the task counts as cancelled, so code that asks stops early.
    return executor() == nullptr || executor()->isCancelled();
}

void PPLPrintTask::post(Status status, const std::shared_ptr<JobInfo>& job) {
    auto arguments = std::make_shared<PrintJobDelegateArguments>();
    arguments->setStatus(status);
    // JobCreated goes out without a job, even if a caller passes one.
    if (status != Status::JobCreated) arguments->setJob(job);
    if (const auto request = argumentsAs<PrintArguments>())
        arguments->setRequestToken(request->requestToken());
    environment()->executeDelegate(&KVLumoraServiceProtocol::printJobStatusChange, arguments);
}

// Makes a task of type T, runs it and returns its executor, from which the caller reads the
// result. `configure` comes after the context and directory are set, so it can rely on them or
// replace them.
template <typename T>
std::shared_ptr<TaskExecutor> PPLPrintTask::runNested(const std::function<void(T&)>& configure) {
    auto nested = taskExecutorForThisTask<T>();
    auto task = nested->template taskAs<T>();
    task->setContext(context());
    task->setDirectory(directory());
    configure(*task);
    {
        std::lock_guard lock(mutex_);
        // The nested run is made known before cancelled() is tested. The other order would leave a
        // gap in which a cancel is neither seen by the test nor able to find the nested run.
        currentNested_ = nested;
    }
    // A cancel that came just before the request would otherwise miss it.
    if (cancelled()) nested->cancelTaskWithError(false);
    nested->start();
    std::lock_guard lock(mutex_);
    currentNested_.reset();
    return nested;
}

// Moves the request's service and directory into this context. The request's own directory goes
// before the service's, and with neither of them the task's directory stays as it is.
void PPLPrintTask::rehomeRequest(PrintArguments& args) {
    const auto context = this->context();
    if (!context) return;
    if (args.service()) args.setService(context->sameObject(args.service()));
    if (args.directory()) {
        args.setDirectory(context->sameObject(args.directory()));
        setDirectory(args.directory());
    } else if (args.service()) {
        args.setDirectory(args.service()->Directory());
        setDirectory(args.directory());
    }
    std::lock_guard lock(mutex_);
    directoryObjectId_ = directory() ? directory()->objectId() : platform::ObjectId{};
}

HookResult PPLPrintTask::onMain() {
    // Ends the run on every way out of onMain, an exception included. Being declared first, it is
    // destroyed after the other locals.
    struct RunEnd {
        PPLPrintTask& task;
        ~RunEnd() { task.endRun(); }
    } runEnd{*this};

    {
        std::lock_guard lock(mutex_);
        // closeJob sends whatever this list holds, so values from before the run must go first.
        transports_.clear();
    }
    const auto args = argumentsAs<PrintArguments>();
    if (!args) {
        executor()->cancelTaskWithError(true);
        return HookResult::Done;
    }
    rehomeRequest(*args);
    // A failed wait only marks the run as cancelled; the check on the next line is what leaves
    // before a job is made.
    if (retail_ && !retail_->waitUntilReady(*this)) executor()->cancelTaskWithError(true);
    if (cancelled()) return HookResult::Done;
    {
        std::lock_guard lock(mutex_);
        queue_ = std::make_shared<platform::OperationQueue>("print uploads", 1);
    }

    if (jobPreset_ && job_) {
        post(Status::JobCreated, nullptr);
    } else {
        // The names must be distinct before the create request is made, because that task finds
        // each file's content by its name.
        renameDuplicatedFiles(*args);
        setJob(createJob(args));
        if (!isAccepted(job_)) {
            // The forced fetch does not rescue this run: it still ends as CreateFailed, and no
            // second attempt at creating the job follows.
            if (createJobPPLStatus_ == static_cast<std::int32_t>(PPLResponseStatus::ServiceReset) &&
                args->service()) {
                const auto serviceId = args->service()->ServiceId().value_or("");
                runNested<PPLServiceFetchTask>([&](PPLServiceFetchTask& fetch) {
                    fetch.setServiceId(serviceId);
                    fetch.setForceFetch(true);
                });
            }
            post(Status::CreateFailed, job_);
            executor()->cancelTaskWithError(true);
            return HookResult::Done;
        }
        // Done only after the job was accepted, so a refused request does not mark the service as
        // used.
        if (args->service()) DataAccessHelper::updateLastUsedOnContextAddService(context(), args->service());
        post(Status::JobCreated, nullptr);
    }
    if (cancelled()) return HookResult::Done;

    runUploadPhase(args);
    // The loop over the files below judges their stored status, so changes saved through other
    // contexts have to be merged into job_ first.
    if (const auto context = this->context(); context && job_) context->refreshObjectMergeChanges(job_, true);
    if (retail_) retail_->afterUploadPhase(*this);
    // The user's cancel has been reported already; nothing more to say.
    if (cancelled() && !executor()->cancelWithError()) return HookResult::Done;

    // A single file left unsent fails the whole job, and the close request is then not made.
    for (const auto& file : job_->Files()) {
        if (equalsIgnoringCase(file->Status(), "PARTIAL")) {
            cancel();
            post(Status::UploadFailed, job_);
            return HookResult::Done;
        }
    }
    post(Status::FilesUploaded, job_);
    if (cancelled()) return HookResult::Done;

    closeJob(args);
    // The close request has returned by now, so job_ should carry the state from its reply;
    // anything below Processing means the service did not take the job on.
    if (stateOf(job_) < static_cast<std::int64_t>(PPLPrintJobStatus::Processing)) {
        cancel();
        post(Status::CloseFailed, job_);
        return HookResult::Done;
    }
    post(Status::JobClosed, job_);
    waitPrintJobReadyState();
    return HookResult::Done;
}

HookResult PPLPrintTask::onCancelingTask() {
    // The exchange lets only the first cancel through, so this hook posts JobCancelled once at
    // most.
    if (!cancelPosted_.exchange(true)) post(Status::JobCancelled, job_);
    return HookResult::Done;
}

HookResult PPLPrintTask::onFinishingTask() {
    endRun();
    return HookResult::Done;
}

std::shared_ptr<JobInfo> PPLPrintTask::createJob(const std::shared_ptr<PrintArguments>& args) {
    std::shared_ptr<PPLCreateJobTask> create;
    std::shared_ptr<TaskExecutor> nested;
    try {
        nested = runNested<PPLCreateJobTask>([&](PPLCreateJobTask& task) {
            // The create task looks at its own args first and falls back to the general arguments;
            // here both are the same object.
            task.setArgs(args);
            task.setArguments(args);
        });
    } catch (const ProgrammingError& error) {
        // A request with neither service nor directory is the caller's
        // mistake: no job, and the log says so.
        platform::Log::error(platform::LogCategory::Print, std::string("no print job made: ") + error.what());
        return nullptr;
    }
    create = nested->taskAs<PPLCreateJobTask>();
    const auto& message = nested->responseMessage();
    // A reply without this header is recorded as 0. onMain compares the value to learn whether the
    // service was reset.
    createJobPPLStatus_ = (message && message->pplHeaders())
                              ? static_cast<std::int32_t>(message->pplHeaders()->statusCode())
                              : 0;
    auto job = create->job();
    // Runs before onMain tests the job, so whatever it changes on the job counts in that test.
    if (job && retail_) retail_->prepareCreatedJob(*this, *job);
    return job;
}

void PPLPrintTask::closeJob(const std::shared_ptr<PrintArguments>& args) {
    // The values are copied once here, so the request works from a fixed list.
    const auto values = transports();
    runNested<PPLCloseJobTask>([&](PPLCloseJobTask& task) {
        task.setJob(job_);
        task.setArgs(args);
        task.setArguments(args);
        task.setTrasports(values);
    });
}

void PPLPrintTask::waitPrintJobReadyState() {
    // The waiting time is measured on the monotonic clock, so setting the system time neither
    // shortens nor stretches it.
    const auto begin = platform::Runtime::now();
    waitReadyBeginDate_ = begin;
    std::optional<platform::MonoTime> lastRefresh;
    do {
        // The sleep comes first, and the state is tested only at the end: even a job that is Ready
        // straight after closing is waited for and asked about once.
        platform::Runtime::sleepFor(kReadyPollInterval);
        if (cancelled()) break;
        const auto now = platform::Runtime::now();
        // The first pass asks the service at once, later ones only after the refresh interval. How
        // soon a cancel is noticed thus does not depend on how often requests are sent.
        if (!lastRefresh || now - *lastRefresh > kReadyRefreshInterval) {
            lastRefresh = now;
            checkJobIsReady();
        }
        // Read anew, because the refresh above may itself have taken long.
        if (platform::Runtime::now() - begin >= kReadyWaitLimit) break;
    } while (stateOf(job_) == static_cast<std::int64_t>(PPLPrintJobStatus::Processing));
    waitReadyBeginDate_.reset();
    // A cancel during the wait has said all there is to say.
    if (cancelled()) return;
    // Every state but Ready is reported as ReadyWaitEnded, whether the time ran out or the job
    // left Processing for another state.
    post(stateOf(job_) == static_cast<std::int64_t>(PPLPrintJobStatus::Ready) ? Status::JobReady
                                                                              : Status::ReadyWaitEnded,
         job_);
}

// Asks for the job's current state unless an update for the same job is already among the sync
// operations, which would make a second request needless.
void PPLPrintTask::checkJobIsReady() {
    const auto jobId = job_ ? job_->JobId() : std::nullopt;
    for (const auto& operation : environment()->informationSyncOperations()) {
        const auto queued = std::dynamic_pointer_cast<TaskExecutor>(operation);
        const auto update = queued ? queued->taskAs<JobHistoryUpdateTask>() : nullptr;
        // Other kinds of operation give no update here and are passed over. A job without an id
        // matches none, so the request is made.
        if (update && jobId && update->jobIdentifier() &&
            equalsIgnoringCase(*update->jobIdentifier(), *jobId)) {
            return;
        }
    }
    // The update gets job_ itself, whose status code the waiting loop reads next.
    runNested<JobHistoryUpdateTask>([&](JobHistoryUpdateTask& task) { task.setJob(job_); });
}

}  // namespace lumora
