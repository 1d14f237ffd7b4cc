// The print task from creation through uploads and close to the ready state,
// on the facade's job-print queue against the simulator, with time on a
// manual clock.
#include <gtest/gtest.h>

#include <thread>

#include "Platform/Runtime/BackgroundTasks.h"
#include "Platform/Runtime/RunLoop.h"
#include "Services/Tasks/Jobs/PPLPrintTask.h"
#include "tests/print/PrintFixture.h"
#include "tests/support/ManualClockFixture.h"

namespace lumora {
namespace {

using sim::SimFault;

// The print steps by name.
using P = PrintJobNotificationStatus;
using Steps = std::vector<P>;

// Sets up the simulator's answers before a print task is queued, lets the task run to its end,
// then compares what the listener was told, what the simulator logged and holds, and what the job
// rows store. Steps pile up in the listener over a whole test, so a test with several runs notes
// their count first.
class PrintTaskTest : public test::ManualClockPrintFixture {
protected:
    std::shared_ptr<TaskExecutor> makeTask(const std::shared_ptr<PrintArguments>& args) {
        return Task::taskExecutorForThisTaskWithArguments<PPLPrintTask>(args);
    }

    // Queues the task and turns the main loop (the progress timer's) until
    // it has ended.
    void run(const std::shared_ptr<TaskExecutor>& executor) {
        facade().jobPrintQueue().addOperation(executor);
        platform::RunLoop::main().runUntil([&] { return executor->isFinished(); }, std::chrono::hours(2));
        ASSERT_TRUE(executor->isFinished());
    }

    // Two files to print; answers the request.
    std::shared_ptr<PrintArguments> twoFiles(std::size_t sizeA = 5000, std::size_t sizeB = 90000) {
        // Given no folder name, writeFile makes a new folder per call, so a second request in one
        // test does not overwrite the first one's files. pathA and pathB then point at the latest
        // request's.
        pathA = writeFile("a.pdf", sizeA);
        pathB = writeFile("b.jpg", sizeB);
        return request({content("a.pdf", pathA), content("b.jpg", pathB)});
    }

    std::size_t count(const std::string& method, const std::string& prefix) {
        std::size_t n = 0;
        // Uploads and status refreshes of a job share one path, so the method has to tell them
        // apart. The prefix /ppl/job/J takes in ids such as J1 but not /ppl/job/partner or
        // /ppl/job/process/.
        for (const auto& r : sim.requestsTo(prefix)) n += r.method == method ? 1 : 0;
        return n;
    }

    // A refusal: HTTP 400 and a reply header with an error status, no job.
    static SimFault refusal() {
        sim::CloudHeader header;
        header.statusCode = 1;
        header.severity = 2;
        auto refused = SimFault::replacingBody(sim::renderCloudReply(header, ""));
        refused.httpStatus = 400;
        return refused;
    }

    std::filesystem::path pathA, pathB;
};

TEST_F(PrintTaskTest, TheWholeRoadEndsReady) {
    auto executor = makeTask(twoFiles());
    run(executor);
    EXPECT_EQ(listener->printSteps(), (Steps{P::JobCreated, P::FilesUploaded, P::JobClosed, P::JobReady}));
    const auto state = printState();
    const auto& job = state.jobs.at("J1");
    ASSERT_EQ(job.files.size(), 2u);
    EXPECT_EQ(job.files[0].receivedBytes, 5000u);
    EXPECT_EQ(job.files[1].receivedBytes, 90000u);
    EXPECT_TRUE(job.closed);
    EXPECT_FALSE(job.cancelled);
    EXPECT_EQ(count("POST", "/ppl/job/J1"), 2u);
    // Sent files leave no local copy behind.
    EXPECT_FALSE(std::filesystem::exists(pathA));
    EXPECT_FALSE(std::filesystem::exists(pathB));
    const auto row = stored(executor->taskAs<PPLPrintTask>()->job());
    EXPECT_EQ(row->StatusCode(), 4);
    for (const auto& file : row->Files()) EXPECT_EQ(file->Progress(), 100);
}

TEST_F(PrintTaskTest, EachFailingStepEndsTheRunWithItsStatus) {
    struct Case {
        const char* what;
        std::string prefix;
        SimFault fault;
        Steps steps;
        std::size_t uploads;
    };
    const auto refused = refusal();
    // With the dropped reply the first file is sent, cut off and sent again before the second goes
    // out: 1 + 1 + 1 = 3 uploads. A refused create leaves no job to upload to; a refused close
    // comes after both files.
    const std::vector<Case> cases = {
        {"create refused", "/ppl/job/partner", refused, {P::CreateFailed, P::JobCancelled}, 0},
        {"upload reply dropped mid-body, then retried",
         "/ppl/job/J",
         SimFault::droppingAfter(30),
         {P::JobCreated, P::FilesUploaded, P::JobClosed, P::JobReady},
         3},
        {"close refused", "/ppl/job/process/", refused, {P::JobCreated, P::FilesUploaded, P::CloseFailed}, 2},
        // A server error whose reply holds no job: read like any reply, it
        // leaves the job where it was.
        {"close failing with a server error",
         "/ppl/job/process/",
         SimFault::serverError(500, sim::kStatusServerError),
         {P::JobCreated, P::FilesUploaded, P::CloseFailed},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one simulator and one listener. Emptying the log makes the upload count
        // start from zero, while the listener keeps its steps and needs the position taken below.
        sim.clearLog();
        const auto before = listener->printSteps().size();
        sim.scriptFault(c.prefix, c.fault);
        auto executor = makeTask(twoFiles());
        run(executor);
        const auto steps = listener->printSteps();
        EXPECT_EQ(Steps(steps.begin() + static_cast<std::ptrdiff_t>(before), steps.end()), c.steps);
        EXPECT_EQ(count("POST", "/ppl/job/J"), c.uploads);
    }
}

TEST_F(PrintTaskTest, AnUploadFailingTwiceReportsTheFileAndCancels) {
    auto fault = SimFault::droppingAfter(30);
    // Both attempts at the first file must fail; with a single fault the second attempt would pass
    // and the job would end ready.
    fault.times = 2;
    sim.scriptFault("/ppl/job/J", fault);
    auto executor = makeTask(twoFiles());
    run(executor);
    EXPECT_EQ(listener->printSteps(), (Steps{P::JobCreated, P::UploadFailed, P::JobCancelled}));
    // The copy stays for a later retry.
    EXPECT_TRUE(std::filesystem::exists(pathA));
}

TEST_F(PrintTaskTest, AJobThatStaysProcessingEndsAfterThreeHundredSeconds) {
    changePrintState([](sim::SimPrintState& s) { s.readyAfterPolls = -1; });
    auto executor = makeTask(twoFiles());
    const auto start = clock_->clock().elapsed();
    run(executor);
    EXPECT_EQ(listener->printSteps(),
              (Steps{P::JobCreated, P::FilesUploaded, P::JobClosed, P::ReadyWaitEnded}));
    // Measured on the manual clock, so no real waiting is involved. Creation and uploads lie
    // within the span too, hence a lower bound.
    EXPECT_GE(clock_->clock().elapsed() - start, std::chrono::seconds(300));
    // A refresh at the first 5-s step, then at each step more than 10 s
    // after the last: 5, 20, 35, ... 290.
    std::size_t refreshes = 0;
    for (const auto& r : sim.requestsTo("/ppl/job/J1")) refreshes += r.method == "GET" ? 1 : 0;
    // Ten seconds after a refresh is not yet more than 10, so the next one comes after 15: (290 -
    // 5) / 15 + 1 = 20. Another would fall at 305, past the end of the wait.
    EXPECT_EQ(refreshes, 20u);
}

TEST_F(PrintTaskTest, TheUsersCancelDuringAnUploadEndsWithJobCancelled) {
    sim.scriptFault("/ppl/job/J", SimFault::stalling());
    auto executor = makeTask(twoFiles());
    auto task = executor->taskAs<PPLPrintTask>();
    facade().jobPrintQueue().addOperation(executor);
    // The cancel has to land while the first upload is held, so this waits until the simulator
    // reports a stalled request. The stall is released after the cancel; in the other order the
    // upload could finish first.
    while (sim.stalledCount() == 0) {
        platform::RunLoop::main().runFor(std::chrono::milliseconds(0));
        std::this_thread::yield();
    }
    task->cancelPrintJob();
    sim.releaseStalls();
    platform::RunLoop::main().runUntil([&] { return executor->isFinished(); }, std::chrono::hours(1));
    ASSERT_TRUE(executor->isFinished());
    // A cancelled upload is not reported as UploadFailed, nor tried again. Unlike a failed upload,
    // it also removes the local copies.
    EXPECT_EQ(listener->printSteps(), (Steps{P::JobCreated, P::JobCancelled}));
    EXPECT_TRUE(printState().jobs.at("J1").cancelled);
    EXPECT_FALSE(std::filesystem::exists(pathA));
    EXPECT_FALSE(std::filesystem::exists(pathB));
    EXPECT_EQ(count("POST", "/ppl/job/J"), 1u);
}

TEST_F(PrintTaskTest, ARetryWithoutLocalFilesNeverCancelsTheJob) {
    // A job whose files went out, and one whose copies are gone unsent.
    for (const bool sent : {true, false}) {
        SCOPED_TRACE(sent ? "files sent" : "copies gone");
        sim.clearLog();
        auto first = makeTask(twoFiles());
        run(first);
        auto job = first->taskAs<PPLPrintTask>()->job();
        ASSERT_TRUE(job);
        if (!sent) {
            auto context = DataModelService::sharedDataModelService().newPrivateContext();
            // The first run sent the files and removed the copies, so the rows are set back to
            // look unsent, with a path that has no file. They are fetched through this context
            // because its save() stores the changes.
            for (const auto& file : context->sameObject(job)->Files()) {
                file->setStatus("PARTIAL");
                file->setUrl((folder.path() / "gone.pdf").string());
            }
            ASSERT_TRUE(context->save());
        }
        const auto before = listener->printSteps().size();
        auto retry = makeTask(request({}));
        // An existing job and an empty request make this a retry. The job is read again so that
        // the changed file rows are seen.
        retry->taskAs<PPLPrintTask>()->setJob(stored(job));
        run(retry);
        const auto steps = listener->printSteps();
        const Steps expected = sent ? Steps{P::JobCreated, P::FilesUploaded, P::JobClosed, P::JobReady}
                                    : Steps{P::JobCreated, P::UploadFailed, P::JobCancelled};
        EXPECT_EQ(Steps(steps.begin() + static_cast<std::ptrdiff_t>(before), steps.end()), expected);
        // JobCancelled in the expected steps is what the listener hears about the run; the
        // simulator's job itself must get no DELETE.
        EXPECT_EQ(count("DELETE", "/ppl/job/"), 0u);
    }
}

TEST_F(PrintTaskTest, TheBackgroundTaskEndsWithTheLastPrintTaskWhateverItsOutcome) {
    const auto background = platform::BackgroundTasks::begin("print");
    facade().setBkPrintTaskIdentifier(background);
    sim.scriptFault("/ppl/job/partner", refusal());
    auto failing = makeTask(twoFiles());
    auto waiting = makeTask(twoFiles());  // made, not yet run
    run(failing);
    EXPECT_EQ(listener->printSteps(), (Steps{P::CreateFailed, P::JobCancelled}));
    // The failed run is over, but the task that was made and not run still exists, which is enough
    // to keep the background task open.
    EXPECT_TRUE(platform::BackgroundTasks::isRunning(background));
    waiting.reset();
    failing.reset();
    EXPECT_FALSE(platform::BackgroundTasks::isRunning(background));
    EXPECT_EQ(facade().bkPrintTaskIdentifier(), platform::kInvalidBackgroundTask);
}

}  // namespace
}  // namespace lumora
