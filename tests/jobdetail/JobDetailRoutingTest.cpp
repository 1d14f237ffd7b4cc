// The job detail screen hears the facade from the print tasks' threads: only
// its own job's notifications reach it (matched by JobId), each status does
// what it should, and the cancellation runs on a thread of its own.
#include <gtest/gtest.h>

#include "App/Kit/Helpers/NumberHelper.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "Platform/Foundation/FormatString.h"
#include "Simulator/PrintState.h"
#include "tests/jobdetail/JobDetailFixture.h"

namespace lumora::test {

using namespace lumora::sim;
namespace {

using platform::localizedString;
using Status = PrintJobNotificationStatus;

TEST_F(JobDetailTest, OnlyNotificationsOfTheShownJobReachThePage) {
    auto shown = storeJobAs({.jobId = "R-1", .status = 3});
    auto other = storeJobAs({.jobId = "R-2", .status = 3});
    openJob(shown);
    const int builds = detail_->page().pageBuilds();
    const auto events = ratingEvents();

    // Another job's readiness changes nothing.
    other->setStatusCode(4);
    ASSERT_TRUE(mainContext()->save());
    postFromWorker(Status::JobReady, other);
    EXPECT_EQ(detail_->page().pageBuilds(), builds);
    EXPECT_EQ(ratingEvents(), events);
    EXPECT_EQ(detail_->shownJob()->JobId(), "R-1");

    // Its own does, once, with one event for the rating prompt.
    shown->setStatusCode(4);
    ASSERT_TRUE(mainContext()->save());
    postFromWorker(Status::JobReady, shown);
    EXPECT_EQ(detail_->page().pageBuilds(), builds + 1);
    EXPECT_EQ(ratingEvents(), events + 1);
    EXPECT_EQ(detail_->page().statusLabel()->text(), localizedString("Ready"));

    // A notification without a job counts as this job's.
    postFromWorker(Status::JobCancelled, nullptr);
    EXPECT_EQ(detail_->page().pageBuilds(), builds + 2);
    EXPECT_EQ(ratingEvents(), events + 1);
}

TEST_F(JobDetailTest, EachStatusRebuildsOrNot) {
    struct Case {
        Status status;
        bool rebuilds;
    };
    const std::vector<Case> cases = {
        {Status::ReadyWaitEnded, true}, {Status::JobCreated, true},       {Status::FilesUploaded, false},
        {Status::JobClosed, true},      {Status::JobReady, true},         {Status::CreateFailed, true},
        {Status::UploadFailed, true},   {Status::CloseFailed, true},      {Status::UploadProgress, false},
        {Status::JobCancelled, true},   {static_cast<Status>(42), false},
    };
    auto job = storeJobAs({.jobId = "R-3", .status = 3});
    openJob(job);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        const int builds = detail_->page().pageBuilds();
        const auto events = ratingEvents();
        postFromWorker(c.status, job);
        EXPECT_EQ(detail_->page().pageBuilds(), builds + (c.rebuilds ? 1 : 0));
        EXPECT_EQ(ratingEvents(), events + (c.status == Status::JobReady ? 1 : 0));
    }
}

TEST_F(JobDetailTest, AJobDeletedBeforeItsNotificationLeavesThePage) {
    auto job = storeJobAs({.jobId = "R-4", .status = 3});
    openJob(job);
    const int builds = detail_->page().pageBuilds();
    const auto label = detail_->page().statusLabel();
    // The worker's copy is read before the row goes. The main loop does not
    // run until the deletion is saved, so the notification reaches the
    // screen only after it.
    const auto id = job->objectId();
    auto poster = platform::Runtime::startThread("test.job-poster", [&] {
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        auto args = std::make_shared<PrintJobDelegateArguments>();
        args->setStatus(Status::JobClosed);
        args->setJob(context->objectWithId<JobInfo>(id));
        KVLumoraService::sharedKVLumoraService().executeDelegate(
            &KVLumoraServiceProtocol::printJobStatusChange, args);
    });
    poster.join();
    mainContext()->deleteObject(job);
    ASSERT_TRUE(mainContext()->save());
    step(0.1);
    EXPECT_EQ(detail_->page().pageBuilds(), builds);
    EXPECT_EQ(detail_->page().statusLabel(), label);
}

TEST_F(JobDetailTest, ProgressWithoutItsSectionOnThePageDoesNothing) {
    // Nobody uploads the job: the page shows the incomplete-upload note.
    auto job = storeJobAs({.jobId = "R-5", .status = 2});
    openJob(job);
    ASSERT_EQ(detail_->page().statusLabel()->text(), localizedString("Incomplete"));
    const int builds = detail_->page().pageBuilds();
    postFromWorker(Status::UploadProgress, job, 512, 1024, 12);
    EXPECT_EQ(detail_->page().pageBuilds(), builds);
    EXPECT_FALSE(detail_->page().progressLabel());
    EXPECT_TRUE(detail_->page().uploadRetryButton());
}

TEST_F(JobDetailTest, ProgressRewritesTheUploadSectionWithoutARebuild) {
    auto job = storeJobAs({.jobId = "R-5b", .status = 2});
    holdPrintTaskOf(job);
    openJob(job);
    ASSERT_TRUE(detail_->page().progressLabel());
    const int builds = detail_->page().pageBuilds();
    const auto label = detail_->page().progressLabel();
    postFromWorker(Status::UploadProgress, job, 512, 2048, 3725);
    EXPECT_EQ(detail_->page().pageBuilds(), builds);
    EXPECT_EQ(detail_->page().progressLabel(), label);
    EXPECT_NEAR(detail_->page().progressView()->progress(), 0.25, 1e-6);
    EXPECT_EQ(label->text(),
              platform::formatString(localizedString("notification54"), NumberHelper::stringFromFileSize(512),
                                     NumberHelper::stringFromFileSize(2048), std::string("1:02:05")));
    // A report whose numbers do not add up leaves the section as it was.
    postFromWorker(Status::UploadProgress, job, 4096, 2048, 1);
    EXPECT_NEAR(detail_->page().progressView()->progress(), 0.25, 1e-6);
}

TEST_F(JobDetailTest, ListenerHearsOnlyWhileTheScreenIsShown) {
    auto job = storeJobAs({.jobId = "R-6", .status = 3});
    openJob(job);
    ASSERT_TRUE(detail_->isListening());
    auto next = std::make_shared<platform::ViewController>();
    dashboard()->navigationController()->pushViewController(next, false);
    step(0.2);
    EXPECT_FALSE(detail_->isListening());
    const int covered = detail_->page().pageBuilds();
    postFromWorker(Status::JobReady, job);
    EXPECT_EQ(detail_->page().pageBuilds(), covered);
    dashboard()->navigationController()->popViewControllerAnimated(false);
    step(0.2);
    EXPECT_TRUE(detail_->isListening());
    // Appearing builds the page again.
    EXPECT_EQ(detail_->page().pageBuilds(), covered + 1);
    detail_->back();
    step(0.5);
    EXPECT_FALSE(detail_->isListening());
    EXPECT_EQ(topClass(), "DashBoardViewController");
}

TEST_F(JobDetailTest, CancelDisablesItsButtonAndCancelsOnAnotherThread) {
    activatePublic(true);
    auto job = storeJobAs({.jobId = "R-7", .status = 6, .files = {"a.pdf"}});
    {
        SimPrintJob known;
        known.jobId = "R-7";
        std::lock_guard lock(sim.state().mutex);
        sim.state().print.jobs["R-7"] = known;
    }
    openJob(job);
    auto& facade = KVLumoraService::sharedKVLumoraService();
    // The retried print task waits on its first exchange.
    sim.scriptFault("/ppl/job", SimFault::stalling());
    detail_->retry();
    // Its exchange runs on a worker: the main loop turns without moving the
    // clock until the request waits.
    turnWithoutMovingClockUntil([&] { return sim.stalledCount() > 0; });
    ASSERT_TRUE(facade.isUploadingJob(job));

    const int builds = detail_->page().pageBuilds();
    platform::Button cancelButton;
    detail_->cancel(&cancelButton);
    EXPECT_FALSE(cancelButton.isEnabled());
    EXPECT_TRUE(detail_->isCancelAwaitingStatus());
    step(0.1);
    EXPECT_TRUE(bannerShows(localizedString("notification27")));
    // The task ends cancelled and says so: the page is built again and the
    // wait is over.
    ASSERT_TRUE(until([&] { return !detail_->isCancelAwaitingStatus(); }));
    EXPECT_GT(detail_->page().pageBuilds(), builds);
    EXPECT_FALSE(facade.isUploadingJob(job));
    // The page shows what the service answered to the cancel, not the
    // interrupted upload it knew before.
    EXPECT_EQ(detail_->page().statusLabel()->text(), localizedString("Cancelled"));
    sim.releaseStalls();
}

TEST_F(JobDetailTest, RetryWaitsForTheJobsNextStatus) {
    auto job = storeJobAs({.jobId = "R-8", .status = 6});
    openJob(job);
    auto& facade = KVLumoraService::sharedKVLumoraService();
    facade.jobPrintQueue().setSuspended(true);
    detail_->retry();
    ASSERT_TRUE(detail_->isRetryAwaitingStatus());
    EXPECT_EQ(facade.printJobsCount(), 1);
    // Progress is not a status; another job's status is not this one's.
    postFromWorker(Status::UploadProgress, job, 1, 2, 1);
    postFromWorker(Status::JobCreated, storeJobAs({.jobId = "R-9", .status = 1}));
    EXPECT_TRUE(detail_->isRetryAwaitingStatus());
    detail_->retry();
    EXPECT_EQ(facade.printJobsCount(), 1);
    postFromWorker(Status::FilesUploaded, job);
    EXPECT_FALSE(detail_->isRetryAwaitingStatus());
    detail_->retry();
    EXPECT_EQ(facade.printJobsCount(), 2);
}

}  // namespace
}  // namespace lumora::test
