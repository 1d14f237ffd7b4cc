// The simulator's controls of the next job it creates, seen through the
// print task as the facade queues it: a release issued once the job is
// ready, uploads cut off until the job's retry, and uploads answered slowly
// while the progress figures go on. Time runs on a manual clock.
#include <gtest/gtest.h>

#include <chrono>

#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/Tasks/Jobs/PPLPrintTask.h"
#include "Simulator/NextJobControls.h"
#include "tests/print/PrintFixture.h"
#include "tests/support/ManualClockFixture.h"

namespace lumora {
namespace {

// The print steps by name.
using P = PrintJobNotificationStatus;
using Steps = std::vector<P>;

class NextJobControlsTest : public test::ManualClockPrintFixture {
protected:
    // A print of two files, queued as the facade queues one.
    std::shared_ptr<TaskExecutor> queuePrint() {
        const auto a = writeFile("a.pdf", 4000);
        const auto b = writeFile("b.jpg", 60000);
        auto executor = Task::taskExecutorForThisTaskWithArguments<PPLPrintTask>(
            request({content("a.pdf", a), content("b.jpg", b)}));
        facade().jobPrintQueue().addOperation(executor);
        return executor;
    }
    // Turns the main loop (the progress timer's) until no print task is left.
    void waitForPrints() {
        platform::RunLoop::main().runUntil([] { return facade().jobPrintQueue().operationCount() == 0; },
                                           std::chrono::hours(2));
        ASSERT_EQ(facade().jobPrintQueue().operationCount(), 0u);
    }
    // Moves the clock a second at a time, turning the main loop in between,
    // until no print task is left: an answer the simulator holds waits on
    // the clock while the upload's thread watches its socket, which keeps
    // the clock from moving by itself. Answers the time moved.
    platform::Duration stepUntilPrintsEnd() {
        const auto start = clock_->clock().elapsed();
        const auto done = [] { return facade().jobPrintQueue().operationCount() == 0; };
        for (int second = 0; second < 900 && !done(); ++second) {
            clock_->clock().advance(platform::seconds(1));
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
            while (!done() && std::chrono::steady_clock::now() < until)
                platform::RunLoop::main().runFor(std::chrono::milliseconds(0));
        }
        EXPECT_TRUE(done());
        return clock_->clock().elapsed() - start;
    }

    std::shared_ptr<JobInfo> storedJob(const std::shared_ptr<TaskExecutor>& executor) {
        return stored(executor->taskAs<PPLPrintTask>()->job());
    }
    Steps stepsFrom(std::size_t first) const {
        const auto steps = listener->printSteps();
        return Steps(steps.begin() + static_cast<std::ptrdiff_t>(first), steps.end());
    }
    std::size_t uploads() const {
        std::size_t n = 0;
        for (const auto& r : sim.requestsTo("/ppl/job/J")) n += r.method == "POST" ? 1 : 0;
        return n;
    }
};

TEST_F(NextJobControlsTest, TheNextJobReachesReadyWithItsReleaseValidFromThenAndOnlyThatJob) {
    struct Case {
        int type;
        long long seconds;
        const char* typeText;
    };
    const Case cases[] = {
        {1, 7200, "Enter the release code at the printer"},
        {5, 86400 * 3, "Sign in at the printer with your user and code"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        sim::releaseNextJob(sim.state(), sim::sampleRelease(c.type, c.seconds));
        const auto queuedAt = platform::Runtime::wallNow();
        const auto released = queuePrint();
        waitForPrints();
        const auto readyBy = platform::Runtime::wallNow();
        const auto job = storedJob(released);
        ASSERT_TRUE(job);
        EXPECT_EQ(job->StatusCode(), 4);
        EXPECT_EQ(job->ReleaseTypeId(), c.type);
        EXPECT_EQ(job->ReleaseTypeText(), c.typeText);
        EXPECT_EQ(job->ReleaseCode(), sim::kSampleReleaseCode);
        EXPECT_EQ(job->ReleaseUser(), sim::kSampleReleaseUser);
        // Valid for the given seconds from the moment the job turned ready,
        // which lies between the print's start and its end (whole
        // milliseconds in the reply).
        const auto validity = std::chrono::seconds(c.seconds);
        ASSERT_TRUE(job->ReleaseCodeExpiration());
        EXPECT_GE(*job->ReleaseCodeExpiration(), queuedAt + validity - std::chrono::milliseconds(1));
        EXPECT_LE(*job->ReleaseCodeExpiration(), readyBy + validity);

        // The control applied once: the job after it states no release.
        const auto plain = queuePrint();
        waitForPrints();
        const auto plainJob = storedJob(plain);
        ASSERT_TRUE(plainJob);
        EXPECT_EQ(plainJob->StatusCode(), 4);
        EXPECT_FALSE(plainJob->ReleaseTypeId());
        EXPECT_FALSE(plainJob->ReleaseCode());
        EXPECT_FALSE(plainJob->ReleaseCodeExpiration());
    }
}

TEST_F(NextJobControlsTest, DroppedUploadsLeaveTheJobIncompleteUntilItsRetryMakesItReady) {
    sim::answerNextJobUploads(sim.state(), sim::SimUploadMode::Drop);
    const auto first = queuePrint();
    waitForPrints();
    EXPECT_EQ(listener->printSteps(), (Steps{P::JobCreated, P::UploadFailed, P::JobCancelled}));
    // The first file's two attempts were cut off; the second was never sent.
    EXPECT_EQ(uploads(), 2u);
    const auto job = storedJob(first);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->StatusCode(), 1);
    for (const auto& file : job->Files()) EXPECT_EQ(file->Status(), "PARTIAL");
    {
        const auto state = printState();
        const auto& kept = state.jobs.at("J1");
        EXPECT_FALSE(kept.cancelled);
        for (const auto& file : kept.files) EXPECT_FALSE(file.received) << file.name;
    }

    const auto before = listener->printSteps().size();
    facade().retryPrintJob(job);
    waitForPrints();
    EXPECT_EQ(stepsFrom(before), (Steps{P::JobCreated, P::FilesUploaded, P::JobClosed, P::JobReady}));
    EXPECT_EQ(uploads(), 4u);
    EXPECT_EQ(stored(job)->StatusCode(), 4);
    const auto state = printState();
    for (const auto& file : state.jobs.at("J1").files) EXPECT_TRUE(file.received) << file.name;
}

TEST_F(NextJobControlsTest, ASlowUploadReportsProgressWhileEachFileWaitsForItsAnswer) {
    sim::answerNextJobUploads(sim.state(), sim::SimUploadMode::Slow);
    queuePrint();
    const auto took = stepUntilPrintsEnd();
    EXPECT_EQ(listener->printSteps(), (Steps{P::JobCreated, P::FilesUploaded, P::JobClosed, P::JobReady}));
    // Each file's answer was held; neither attempt ran out of time and
    // started again.
    EXPECT_GE(took, 2 * sim::kSlowUploadAnswer);
    EXPECT_EQ(uploads(), 2u);

    // While the first file waited for its answer, the figures said half of
    // the bytes were sent, again and again.
    std::size_t halfway = 0;
    for (const auto& event : listener->printJobs()) {
        if (event->status() == P::FilesUploaded) break;
        if (event->status() != P::UploadProgress) continue;
        if (event->uploadedBytes() > 0 && event->uploadedBytes() < event->totalBytes()) ++halfway;
    }
    EXPECT_GE(halfway, 10u);
}

}  // namespace
}  // namespace lumora
