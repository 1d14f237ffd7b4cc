// The facade's print jobs: printing, retry and cancel, the questions the
// job screens ask about the jobs in progress, and the periodic job refresh.
#include <chrono>
#include <string>

#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/LMManagedObjectContext.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Helpers/StringHelper.h"
#include "Services/Helpers/TextCompare.h"
#include "Services/Tasks/Directories/PPLDirectoryFullSyncTask.h"
#include "Services/Tasks/Executor/TaskExecutor.h"
#include "Services/Tasks/Executor/Utils.h"
#include "Services/Tasks/Jobs/JobHistoryUpdateTask.h"
#include "Services/Tasks/Jobs/PPLPrintTask.h"
#include "Services/Tasks/Jobs/PrintArguments.h"
#include "Services/Tasks/Retail/WalgreensPrintOrder.h"

namespace lumora {

namespace {

// The job's identifier; a job without one matches nothing (two jobs that
// have not been created at the service yet are not the same job).
std::optional<std::string> jobIdOf(const std::shared_ptr<JobInfo>& job) {
    // A null job and a job without an identifier give the same empty answer, on which the callers
    // stop.
    return job ? job->JobId() : std::nullopt;
}

// Whether a print operation of the job (same JobId, exactly) passes `keep`.
template <typename Predicate>
bool anyPrintOperationOfJob(platform::OperationQueue& queue, const std::shared_ptr<JobInfo>& job,
                            Predicate keep) {
    // Operations that carry another kind of task are passed over, as taskOf gives null for them.
    // The search ends at the first operation that passes; one that matches the job but fails
    // `keep` does not end it.
    const auto jobId = jobIdOf(job);
    if (!jobId) return false;
    for (const auto& operation : queue.operations()) {
        auto task = TaskExecutor::taskOf<PPLPrintTask>(operation);
        if (task && task->jobIdentifier() == jobId && keep(*operation)) return true;
    }
    return false;
}

}  // namespace

// Sends a print down one of three paths: a retail order, a history entry alone for a Wi-Fi
// directory, or an ordinary print task. Only the first and last put a task on the print queue.
void KVLumoraService::printToService(const std::shared_ptr<PrintArguments>& arguments) {
    if (!arguments) return;
    auto directory = arguments->directory();
    if (!directory && arguments->service()) directory = arguments->service()->Directory();

    if (Utils::isMethod3Walgreens(directory)) {
        auto executor = Task::taskExecutorForThisTaskWithArguments<PPLPrintTask>(arguments);
        // Started retail prints must be gone before the next order is begun, so the wait comes
        // before the configuring, which starts the order.
        waitWalgreensJobsFinish();
        configureWalgreensPrintTask(arguments, executor);
        // A sign-out finds the print tasks of its directory type by this mark.
        markDirectoryType(*executor, directory);
        jobPrintQueue().addOperation(executor);
        return;
    }
    if (directory && directory->isWIFI()) {
        // No task is queued for a Wi-Fi directory; the job is only recorded, already at status 4
        // (Ready).
        createJobHistoryForAirPrintWithArgs(arguments);
        return;
    }
    auto executor = Task::taskExecutorForThisTaskWithArguments<PPLPrintTask>(arguments);
    // The dependencies have to be in place before the operation is queued; added afterwards, they
    // could come too late to hold it back.
    checkForSyncTaskAndAddDependency(executor);
    markDirectoryType(*executor, directory);
    jobPrintQueue().addOperation(executor);
}

// Queues a new print task for a job that already has a row. The arguments get only the job's
// directory and service here; the job itself is handed to the task with setJob, before queueing.
void KVLumoraService::retryPrintJob(const std::shared_ptr<JobInfo>& job) {
    if (!job) return;
    auto arguments = std::make_shared<PrintArguments>();
    auto executor = Task::taskExecutorForThisTaskWithArguments<PPLPrintTask>(arguments);
    arguments->setDirectory(job->Directory());
    arguments->setService(job->Service());
    // A retail job needs the same wait and a newly started order on a retry as on a first print.
    if (Utils::isMethod3Walgreens(arguments->directory())) {
        waitWalgreensJobsFinish();
        configureWalgreensPrintTask(arguments, executor);
    }
    executor->taskAs<PPLPrintTask>()->setJob(job);
    markDirectoryType(*executor, arguments->directory());
    jobPrintQueue().addOperation(executor);
}

// Returns once no retail print that has started and is not cancelled is left in the print queue,
// and at once when there is none. The queue is looked at afresh after each turn of the loop, up to
// a second apart, so the caller is held here meanwhile.
void KVLumoraService::waitWalgreensJobsFinish() {
    const auto retailRunning = [this] {
        for (const auto& operation : jobPrintQueue().operations()) {
            // A retail task carries its retail order from the moment it is
            // queued; its directory belongs to its own thread, so it is not
            // read here. Only tasks that have started are waited for.
            auto task = TaskExecutor::taskOf<PPLPrintTask>(operation);
            // A finished operation still counts while the queue lists it, so the wait ends only
            // when it has left the queue.
            const bool started = operation->isExecuting() || operation->isFinished();
            if (task && task->retailOrder() && started && !operation->isCancelled()) return true;
        }
        return false;
    };
    // The caller's loop keeps turning, so timers and earlier set-ups run.
    while (retailRunning()) platform::RunLoop::current().runFor(std::chrono::seconds(1));
}

// Turns a print task into a retail one by giving it an order. It does nothing without arguments or
// when the executor carries no PPLPrintTask.
void KVLumoraService::configureWalgreensPrintTask(const std::shared_ptr<PrintArguments>& arguments,
                                                  const std::shared_ptr<TaskExecutor>& executor) {
    auto task = executor ? executor->taskAs<PPLPrintTask>() : nullptr;
    if (!task || !arguments) return;
    arguments->setDelivery(3);
    std::string email;
    // The order's e-mail comes from the account of the "PPL" directory, not from the directory
    // being printed to. Without that directory, its account or an address, the e-mail is empty.
    if (auto ppl = DataAccessHelper::getDirectoryOfType("PPL")) {
        if (auto account = ppl->UserAccount()) email = account->Email().value_or("");
    }
    // The order is also the mark by which waitWalgreensJobsFinish knows a retail task, so it must
    // be set before the task is queued.
    task->setRetailOrder(WalgreensPrintOrder::startOrderForPrint(appVersion(), email));
}

// Goes on after a match, so a job with two operations in the queue has both cancelled. A job
// without an identifier cancels nothing.
void KVLumoraService::cancelJob(const std::shared_ptr<JobInfo>& job) {
    const auto jobId = jobIdOf(job);
    if (!jobId) return;
    for (const auto& operation : jobPrintQueue().operations()) {
        if (auto task = TaskExecutor::taskOf<PPLPrintTask>(operation);
            task && task->jobIdentifier() == jobId) {
            // The request goes to the print task's own cancel method, not to the operation.
            task->cancelPrintJob();
        }
    }
}

// Looks only at cancellation, so a print still waiting in the queue counts as uploading too.
bool KVLumoraService::isUploadingJob(const std::shared_ptr<JobInfo>& job) {
    return anyPrintOperationOfJob(jobPrintQueue(), job,
                                  [](const platform::Operation& op) { return !op.isCancelled(); });
}

// True only while the cancelled operation is still listed in the queue. It can be true together
// with isUploadingJob, when a retry is queued before the cancelled print has left.
bool KVLumoraService::isCancelingJob(const std::shared_ptr<JobInfo>& job) {
    return anyPrintOperationOfJob(jobPrintQueue(), job,
                                  [](const platform::Operation& op) { return op.isCancelled(); });
}

// Counts waiting, running and cancelled prints alike, as long as the queue lists them.
std::int64_t KVLumoraService::printJobsCount() {
    std::int64_t count = 0;
    for (const auto& operation : jobPrintQueue().operations()) {
        if (TaskExecutor::taskOf<PPLPrintTask>(operation)) ++count;
    }
    return count;
}

// Counts job refreshes only; the same queue also holds directory syncs and certificate checks.
std::int64_t KVLumoraService::jobHistoryUpdateCount() {
    std::int64_t count = 0;
    for (const auto& operation : informationSyncQueue().operations()) {
        if (TaskExecutor::taskOf<JobHistoryUpdateTask>(operation)) ++count;
    }
    return count;
}

// A job is occupied while a print that is not cancelled, or a refresh, is queued for it. A
// cancelled print alone does not occupy it.
bool KVLumoraService::isJobOccupied(const std::shared_ptr<JobInfo>& job) {
    if (isUploadingJob(job)) return true;
    const auto jobId = jobIdOf(job);
    if (!jobId) return false;
    for (const auto& operation : informationSyncQueue().operations()) {
        auto task = TaskExecutor::taskOf<JobHistoryUpdateTask>(operation);
        // Letter case is ignored here, unlike in the print queue's check: "3F2A" and "3f2a" are
        // the same job.
        if (task && task->jobIdentifier() && equalsIgnoringCase(*task->jobIdentifier(), *jobId)) return true;
    }
    return false;
}

// Queues one refresh for each unfinished job. The isJobOccupied check keeps repeated calls from
// piling up refreshes for a job whose last one is still queued.
void KVLumoraService::updateActiveJobs() {
    for (const auto& job : DataAccessHelper::getJobHistory()) {
        auto directory = job->Directory();
        // Wi-Fi jobs are recorded as ready from the start, so there is no progress to ask for.
        if (directory && directory->isWIFI()) continue;
        // A missing status becomes 0, which counts as nothing to refresh.
        const auto status = job->StatusCode().value_or(0);
        // A local job is refreshed only at status 3, others from 1 to 3. Status 2 is thus
        // refreshed unless the job is local, and 4 (Ready) or 10 (Cancelled) is not refreshed in
        // either case.
        const bool unfinished =
            job->isLocalJob().value_or(false) ? status == 3 : (status >= 1 && status <= 3);
        if (!unfinished || isJobOccupied(job)) continue;
        auto executor = Task::taskExecutorForThisTask<JobHistoryUpdateTask>();
        auto task = executor->taskAs<JobHistoryUpdateTask>();
        task->setJob(job);
        task->setDirectory(directory);
        informationSyncQueue().addOperation(executor);
    }
}

// Writes the history row for a Wi-Fi print; it sends nothing to a printer. Without arguments or a
// main context no row is made.
void KVLumoraService::createJobHistoryForAirPrintWithArgs(const std::shared_ptr<PrintArguments>& arguments) {
    if (!arguments) return;
    auto context = DataModelService::sharedDataModelService().managedObjectContext();
    if (!context) return;
    auto job = context->insertNew<JobInfo>();
    // The identifier is made here, as this path creates no job at a service that could supply one.
    job->setJobId(StringHelper::GetUUID());
    job->setStatusCode(4);
    // Directory and service are looked up in this context first, so that the new row is linked to
    // objects of its own context.
    job->setDirectory(context->sameObject(arguments->directory()));
    auto service = context->sameObject(arguments->service());
    job->setService(service);
    job->setServiceId(service ? service->ServiceId() : std::nullopt);
    job->setTimestamp(platform::Runtime::wallNow());
    for (const auto& content : arguments->files()) {
        // Null entries are skipped, so the job may end up with fewer file rows than the list has
        // entries, or none.
        if (!content) continue;
        auto file = context->insertNew<FileInfo>();
        file->setName(content->fileName());
        file->setUrl(content->url().string());
        file->setFileSize(std::to_string(Task::getFileSize(content->url())));
        file->setStatus("ACCEPTED");
        job->addFilesObject(file);
    }
    // A failed save leaves the rows in the main context, unsaved.
    context->saveOrLog("the accepted job's files");
}

// Makes the operation wait for each full directory sync now in the sync queue, though it will run
// in another queue. A sync queued later does not hold it back.
void KVLumoraService::checkForSyncTaskAndAddDependency(
    const std::shared_ptr<platform::Operation>& operation) {
    if (!operation) return;
    for (const auto& queued : informationSyncQueue().operations()) {
        if (TaskExecutor::taskOf<PPLDirectoryFullSyncTask>(queued)) operation->addDependency(queued);
    }
}

}  // namespace lumora
