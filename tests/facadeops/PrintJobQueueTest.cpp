// The facade's print operations with the queues running: a print waits for
// the full synchronisations queued before it, a job is cancelled through the
// facade while it uploads, and a retry resumes the stored job.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "Services/Tasks/Directories/PPLDirectoryFullSyncTask.h"
#include "Services/Tasks/Jobs/PPLPrintTask.h"
#include "tests/facadeops/FacadeOpsFixture.h"

namespace lumora {
namespace {

// The print steps by name.
using P = PrintJobNotificationStatus;
using Steps = std::vector<P>;

// Holds a run at its very first step until released, then ends it.
class HeldStart : public RetailOrderHandoff {
public:
    // Called on the print's side while the test waits in waitEntered(). It reports its arrival,
    // then blocks; the wait gives up the mutex, so waitEntered() and release() can take it
    // meanwhile.
    bool waitUntilReady(PPLPrintTask&) override {
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
        return false;
    }
    void prepareCreatedJob(PPLPrintTask&, JobInfo&) override {}
    void uploadFiles(PPLPrintTask&, PrintArguments&) override {}
    void waitEntered() {
        std::unique_lock lock(mutex_);
        // The predicate lets this return at once if the run arrived before the test began to wait.
        changed_.wait(lock, [&] { return entered_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // Both flags are guarded by mutex_ and go from false to true once, so one object holds a
    // single run; after release() a later run would pass straight through.
    bool entered_ = false;
    bool released_ = false;
};

class PrintJobQueueTest : public test::FacadeOpsFixture {
protected:
    // The print operation the facade queued last.
    std::shared_ptr<TaskExecutor> lastPrint() {
        auto operations = facade().jobPrintQueue().operations();
        // Null when the queue is empty or its last operation is not a TaskExecutor, so callers
        // assert the result before using it.
        return operations.empty() ? nullptr : std::dynamic_pointer_cast<TaskExecutor>(operations.back());
    }
    void waitFinished(const std::shared_ptr<TaskExecutor>& executor) {
        // The loop can also return because the time ran out, hence the separate check of the state
        // afterwards.
        platform::RunLoop::main().runUntil([&] { return executor->isFinished(); }, std::chrono::hours(2));
        ASSERT_TRUE(executor->isFinished());
    }
    void waitStalled() {
        // Ends once the simulator holds a request, so a stalling fault must be scripted before the
        // print starts. Each round lets the main loop handle what is due and gives other threads a
        // turn.
        while (sim.stalledCount() == 0) {
            platform::RunLoop::main().runFor(std::chrono::milliseconds(0));
            std::this_thread::yield();
        }
    }
    std::size_t creates() {
        std::size_t n = 0;
        // A PUT under this path counts as creating a job; requests with other methods are passed
        // over.
        for (const auto& r : sim.requestsTo("/ppl/job/")) n += r.method == "PUT" ? 1 : 0;
        return n;
    }
    std::shared_ptr<PrintArguments> oneFile() {
        return request({content("a.pdf", writeFile("a.pdf", 4000))});
    }
};

TEST_F(PrintJobQueueTest, APrintRunsToReady) {
    facade().printToService(oneFile());
    auto executor = lastPrint();
    ASSERT_TRUE(executor);
    waitFinished(executor);
    EXPECT_EQ(listener->printSteps(), (Steps{P::JobCreated, P::FilesUploaded, P::JobClosed, P::JobReady}));
    EXPECT_EQ(facade().printJobsCount(), 0);
}

TEST_F(PrintJobQueueTest, APrintWaitsForTheFullSynchronisationQueuedBeforeIt) {
    // The synchronisation waits, queued, on a held queue.
    facade().informationSyncQueue().setSuspended(true);
    auto sync = Task::taskExecutorForThisTask<PPLDirectoryFullSyncTask>();
    // The synchronisation must be on its queue before printToService() is called, because the
    // print picks up what it waits for when it is queued.
    sync->task()->setDirectory(directory);
    facade().informationSyncQueue().addOperation(sync);

    facade().printToService(oneFile());
    auto print = lastPrint();
    ASSERT_TRUE(print);
    // Plenty of protocol time: the print stays behind the queued sync.
    platform::RunLoop::main().runFor(std::chrono::seconds(30));
    EXPECT_FALSE(print->isExecuting());
    EXPECT_FALSE(print->isFinished());
    EXPECT_EQ(creates(), 0u);

    // Cleared before the queue resumes, so the first entry in the log shows which of the two
    // operations spoke first.
    sim.clearLog();
    facade().informationSyncQueue().setSuspended(false);
    waitFinished(print);
    EXPECT_TRUE(sync->isFinished());
    EXPECT_EQ(creates(), 1u);
    EXPECT_EQ(listener->printSteps().back(), P::JobReady);
    // The sync's request went out before the print's first.
    const auto log = sim.requestsTo("/");
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.front().path.find("/sync"), std::string::npos) << log.front().path;

    // A sync queued after a print does not hold it.
    facade().informationSyncQueue().setSuspended(true);
    // The synchronisation queue stays suspended to the end of the test: if this print depended on
    // `later`, it could not finish. TearDown cancels `later`.
    facade().printToService(oneFile());
    auto later = Task::taskExecutorForThisTask<PPLDirectoryFullSyncTask>();
    later->task()->setDirectory(directory);
    facade().informationSyncQueue().addOperation(later);
    auto second = lastPrint();
    ASSERT_TRUE(second);
    waitFinished(second);
    EXPECT_EQ(listener->printSteps().back(), P::JobReady);
}

TEST_F(PrintJobQueueTest, CancellingAnUploadingJobThroughTheFacadeEndsItCancelled) {
    sim.scriptFault("/ppl/job/J", sim::SimFault::stalling());
    facade().printToService(oneFile());
    auto print = lastPrint();
    ASSERT_TRUE(print);
    // Once a request hangs, the job has been created and has its identifier, and the upload cannot
    // complete before the cancel arrives.
    waitStalled();
    const auto jobId = print->taskAs<PPLPrintTask>()->jobIdentifier();
    ASSERT_TRUE(jobId);
    auto context = DataModelService::sharedDataModelService().newPrivateContext();
    auto job = context->insertNew<JobInfo>();
    job->setJobId(*jobId);
    EXPECT_TRUE(facade().isUploadingJob(job));

    facade().cancelJob(job);
    // The cancel may already have ended the print by the time this is asked, so either answer is
    // accepted.
    EXPECT_TRUE(facade().isCancelingJob(job) || print->isFinished());
    sim.releaseStalls();
    waitFinished(print);
    EXPECT_EQ(listener->printSteps(), (Steps{P::JobCreated, P::JobCancelled}));
    EXPECT_TRUE(printState().jobs.at(*jobId).cancelled);
    EXPECT_FALSE(facade().isUploadingJob(job));
}

TEST_F(PrintJobQueueTest, ARunningPrintWhoseOperationWasCancelledIsCancelingNotUploading) {
    auto job = storedJob(unique("running"), 2, true);
    // The queue is held while the hook is put on the task; otherwise the print could start without
    // it.
    facade().jobPrintQueue().setSuspended(true);
    facade().retryPrintJob(job);
    auto print = lastPrint();
    ASSERT_TRUE(print);
    auto held = std::make_shared<HeldStart>();
    print->taskAs<PPLPrintTask>()->setRetailOrder(held);
    facade().jobPrintQueue().setSuspended(false);
    held->waitEntered();
    EXPECT_TRUE(facade().isUploadingJob(job));
    EXPECT_FALSE(facade().isCancelingJob(job));

    // This cancels the operation, not its task. The run is still blocked in the hook, so the job
    // moves from uploading to canceling and the operation still counts as a print.
    print->cancel();
    EXPECT_FALSE(facade().isUploadingJob(job));
    EXPECT_TRUE(facade().isCancelingJob(job));
    EXPECT_GE(facade().printJobsCount(), 1);

    held->release();
    waitFinished(print);
    EXPECT_FALSE(facade().isCancelingJob(job));
}

TEST_F(PrintJobQueueTest, ARetryResumesTheStoredJobWithoutCreatingAnother) {
    sim::CloudHeader header;
    header.statusCode = 1;
    header.severity = 2;
    auto refused = sim::SimFault::replacingBody(sim::renderCloudReply(header, ""));
    refused.httpStatus = 400;
    // The refusal meets the first print's close, after its upload. The retry's close has to get
    // through, as the JobReady below requires.
    sim.scriptFault("/ppl/job/process/", refused);
    facade().printToService(oneFile());
    auto first = lastPrint();
    ASSERT_TRUE(first);
    waitFinished(first);
    ASSERT_EQ(listener->printSteps().back(), P::CloseFailed);
    auto job = stored(first->taskAs<PPLPrintTask>()->job());
    ASSERT_TRUE(job);

    facade().retryPrintJob(job);
    auto retry = lastPrint();
    ASSERT_TRUE(retry);
    waitFinished(retry);
    // One PUT in total over both prints shows that the retry went on with the existing job.
    EXPECT_EQ(creates(), 1u);
    EXPECT_EQ(listener->printSteps().back(), P::JobReady);
    EXPECT_TRUE(printState().jobs.at(*job->JobId()).closed);
}

}  // namespace
}  // namespace lumora
