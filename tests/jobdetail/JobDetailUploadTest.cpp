// The status panel of a job being created or sent: the upload progress as
// the stored files tell it, the incomplete-upload note and where both place
// their controls, and what the controls do.
#include <gtest/gtest.h>

#include "App/Kit/Helpers/NumberHelper.h"
#include "Platform/Foundation/FormatString.h"
#include "Platform/Runtime/Runtime.h"
#include "tests/jobdetail/JobDetailFixture.h"

namespace lumora::test {
namespace {

using platform::localizedString;
using Seconds = std::chrono::seconds;

// One stored file as a case describes it: progress counts in percent from 0 to 100, and size is
// the byte count held as text, so a case can also store text that is no number.
struct StoredFile {
    std::int64_t progress = 0;
    std::string size{};
};

// Stores jobs straight into the main context, so the panel can be checked against chosen file rows
// without anything being sent. The page has to be showing a job before rebuildStartedAgo or
// contentTop is called, because both read from it.
class JobUploadTest : public JobDetailTest {
protected:
    // A job of status 2 with the given files, its print task held so the
    // facade counts it as uploading when `uploading`.
    std::shared_ptr<JobInfo> storeUpload(const std::string& jobId, const std::vector<StoredFile>& files,
                                         bool uploading = true) {
        auto job = storeJobAs({.jobId = jobId, .status = 2});
        auto main = mainContext();
        // The files of one job share a name and differ only in progress and size, the two values
        // the cases vary.
        for (const auto& stored : files) {
            auto file = main->insertNew<FileInfo>();
            file->setName(jobId + ".pdf");
            file->setProgress(stored.progress);
            file->setFileSize(stored.size);
            job->addFilesObject(file);
        }
        EXPECT_TRUE(main->save());
        // Without a held task the same stored rows give the incomplete-upload note instead of the
        // progress section, which is how the geometry and retry tests reach that note.
        if (uploading) holdPrintTaskOf(job);
        return job;
    }

    // The page built again with the upload started `ago` before now (none:
    // no start stored), at one instant of the test clock.
    void rebuildStartedAgo(std::optional<Seconds> ago) {
        auto job = detail_->shownJob();
        std::optional<platform::StoreDate> started;
        // A negative `ago` puts the start ahead of the clock: Seconds(-60) stores a start one
        // minute from now.
        if (ago) started = platform::Runtime::wallNow() - *ago;
        // An empty value is stored too, so a case without a start clears whatever the job held
        // before.
        job->setUploadStartedAt(started);
        detail_->updateWithJob({});
    }

    // Where the status panel's content starts: below the status row.
    double contentTop() const { return std::floor(detail_->page().statusLabel()->frame().maxY() + 15); }
};

// A job's files and start, with what the panel should show for them: bar is a fraction from 0 to
// 1, the byte counts are sums over the files, and time is the remaining time as text.
struct UploadCase {
    const char* name;
    std::vector<StoredFile> files;
    std::optional<Seconds> startedAgo;
    double bar;
    float uploadedBytes;
    float totalBytes;
    const char* time;
};

TEST_F(JobUploadTest, ProgressSectionShowsTheStoredFilesAndTheRemainingTime) {
    launchOn("phone568");
    // The bar is the mean of the files' percentages cut to a whole percent: 33 and 34 average
    // 33.5, shown as 0.33. Bytes are summed file by file instead, so the same case gives 33 + 34 =
    // 67 of 200. The remaining time scales the elapsed time by what is left over what is done: 30
    // s at a quarter gives 30 * 0.75 / 0.25 = 90 s, and 3725 s at half leaves 3725 s, or 1:02:05.
    // With no start, a start in the future, or nothing sent there is no rate to work from, and
    // 00:00 is expected.
    const std::vector<UploadCase> cases = {
        {"a file at 40", {{40, "2048000"}}, std::nullopt, 0.4, 819200, 2048000, "00:00"},
        {"a quarter in 30 s leaves 90 s", {{25, "4000"}}, Seconds(30), 0.25, 1000, 4000, "01:30"},
        {"one of two files sent is half done",
         {{100, "1000"}, {0, "1000"}},
         Seconds(30),
         0.5,
         1000,
         2000,
         "00:30"},
        {"the average cuts its fraction", {{33, "100"}, {34, "100"}}, std::nullopt, 0.33, 67, 200, "00:00"},
        {"every file sent", {{100, "500"}, {100, "700"}}, Seconds(30), 1, 1200, 1200, "00:00"},
        {"nothing sent yet", {{0, "500"}}, Seconds(30), 0, 0, 500, "00:00"},
        {"an hour or more keeps its hours", {{50, "10"}}, Seconds(3725), 0.5, 5, 10, "1:02:05"},
        {"a start ahead of the clock", {{50, "10"}}, Seconds(-60), 0.5, 5, 10, "00:00"},
        {"a size that is no number counts as none",
         {{50, "12kB"}, {50, "100"}},
         std::nullopt,
         0.5,
         50,
         100,
         "00:00"},
        {"no files: full bar, nothing to send", {}, Seconds(30), 1, 0, 0, "00:00"},
    };
    // Numbers the jobs U1, U2 and so on, so each case stores a job under its own identifier.
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The job is shown first because rebuildStartedAgo changes the job the page holds and then
        // builds the page again.
        showJob(storeUpload("U" + std::to_string(++number), c.files));
        rebuildStartedAgo(c.startedAgo);
        // These two stop the test when a view is absent, since the checks below dereference both.
        ASSERT_TRUE(detail_->page().progressView());
        ASSERT_TRUE(detail_->page().progressLabel());
        EXPECT_NEAR(detail_->page().progressView()->progress(), c.bar, 1e-9);
        // The expected text goes through the same localized format and size formatter as the app's
        // strings, so the check is on the numbers and their order rather than on the wording.
        EXPECT_EQ(detail_->page().progressLabel()->text(),
                  platform::formatString(
                      localizedString("notification54"), NumberHelper::stringFromFileSize(c.uploadedBytes),
                      NumberHelper::stringFromFileSize(c.totalBytes), std::string(c.time)));
        EXPECT_FALSE(detail_->page().uploadRetryButton());
        // Leaves the details so that the next case opens them for its own job.
        dashboard()->navigationController()->popViewControllerAnimated(false);
        step(0.1);
    }
}

// Expected horizontal places on one device. The caption starts 10 points after the 44-point
// button: 50 + 44 + 10 = 104 on the phone and 88 + 44 + 10 = 142 on the tablet.
struct SectionGeometryCase {
    const char* profile;
    double left;
    double width;
    double captionLeft;
};

// Phone and tablet: the sections' column and their controls' captions.
class JobUploadGeometryTest : public JobUploadTest,
                              public ::testing::WithParamInterface<SectionGeometryCase> {};

// GoogleTest appends this to the test's name, so a profile used here must be unique in the suite
// and hold only letters, digits or underscores.
std::string deviceName(const ::testing::TestParamInfo<SectionGeometryCase>& device) {
    return device.param.profile;
}

INSTANTIATE_TEST_SUITE_P(Devices, JobUploadGeometryTest,
                         ::testing::Values(SectionGeometryCase{"phone568", 50, 210, 104},
                                           SectionGeometryCase{"tablet", 88, 380, 142}),
                         deviceName);

// From the content's top y the bar takes 25 points and the text the next 25; a gap of 15 puts the
// button at y + 65. It ends at y + 109, and 5 more points close the panel at y + 114.
TEST_P(JobUploadGeometryTest, ProgressSectionStacksBarTextAndCancelAndClosesThePanel) {
    const auto& c = GetParam();
    launchOn(c.profile);
    showJob(storeUpload(std::string("G-") + c.profile, {{10, "100"}}));
    // Read only once the job is shown, because it is derived from the laid-out status label.
    const double y = contentTop();
    EXPECT_EQ(detail_->page().progressView()->frame(), platform::Rect::make(c.left, y, c.width, 25));
    EXPECT_EQ(detail_->page().progressLabel()->frame(), platform::Rect::make(c.left, y + 25, c.width, 25));
    auto cancel = detail_->page().uploadCancelButton();
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->frame(), platform::Rect::make(c.left, y + 65, 44, 44));
    EXPECT_TRUE(cancel->isEnabled());
    // The panel's middle image ends where the section does.
    EXPECT_EQ(detail_->page().middleBorder()->frame().maxY(), y + 114);
    // The caption is looked up by its text among the scroll view's subviews. The flag makes a
    // missing caption fail the test; otherwise the loop would end without comparing any frame.
    bool captioned = false;
    for (const auto& view : detail_->page().jobDetailsScrollView()->subviews()) {
        auto label = std::dynamic_pointer_cast<platform::Label>(view);
        if (!label || label->text() != localizedString("Tap to cancel")) continue;
        captioned = true;
        EXPECT_EQ(label->frame(), platform::Rect::make(c.captionLeft, y + 65, 240, 44));
    }
    EXPECT_TRUE(captioned);
}

TEST_P(JobUploadGeometryTest, IncompleteSectionPlacesRetryBelowTheFittedMessage) {
    const auto& c = GetParam();
    launchOn(c.profile);
    showJob(storeUpload(std::string("I-") + c.profile, {{10, "100"}}, false));
    const double y = contentTop();
    EXPECT_FALSE(detail_->page().progressView());
    EXPECT_FALSE(detail_->page().progressLabel());
    auto message = detail_->page().incompleteUploadLabel();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), localizedString("notification24"));
    // The fitted height depends on the text and font, so it is taken from the label and the
    // positions below are worked out from it.
    const double height = message->frame().height();
    // The note wraps in the narrow column: it is fitted, not one line.
    EXPECT_GT(height, 15);
    EXPECT_EQ(message->frame(), platform::Rect::make(c.left, y, c.width, height));
    auto retry = detail_->page().uploadRetryButton();
    ASSERT_TRUE(retry);
    // The fitted height may have a fraction, which is cut after the gap is added: y = 200 and a
    // height of 50.5 give 265. The panel then ends 15 points below the 44-point button, hence top
    // + 59.
    const double top = std::floor(y + height + 15);
    EXPECT_EQ(retry->frame(), platform::Rect::make(c.left, top, 44, 44));
    EXPECT_TRUE(retry->isEnabled());
    EXPECT_EQ(detail_->page().middleBorder()->frame().maxY(), top + 59);
    EXPECT_FALSE(detail_->page().uploadCancelButton());
}

TEST_F(JobUploadTest, RetryTapQueuesOneTaskAndThePageThenShowsTheUpload) {
    launchOn("phone568");
    auto job = storeUpload("R-1", {{0, "100"}}, false);
    showJob(job);
    auto& facade = KVLumoraService::sharedKVLumoraService();
    // Holds the queue so the retry's task stays in it; a task free to run could finish and leave
    // before it is counted.
    facade.jobPrintQueue().setSuspended(true);
    auto retry = detail_->page().uploadRetryButton();
    ASSERT_TRUE(retry);
    retry->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    step(0.1);
    EXPECT_FALSE(retry->isEnabled());
    EXPECT_TRUE(detail_->isRetryAwaitingStatus());
    EXPECT_EQ(facade.printJobsCount(), 1);
    // A second tap before the job's next status queues nothing more.
    detail_->retry(retry.get());
    // The second call goes to the method directly, so the count staying at 1 does not rest on the
    // button being disabled.
    EXPECT_EQ(facade.printJobsCount(), 1);
    // Stands in for the job's next status: the page is rebuilt, finds the queued task and shows
    // progress in place of the retry.
    detail_->updateWithJob({});
    EXPECT_TRUE(detail_->page().progressView());
    EXPECT_FALSE(detail_->page().uploadRetryButton());
}

TEST_F(JobUploadTest, CancelTapStopsTheTaskAndTheNextStatusOffersARetry) {
    launchOn("phone568");
    auto job = storeUpload("C-1", {{20, "100"}});
    showJob(job);
    auto cancel = detail_->page().uploadCancelButton();
    ASSERT_TRUE(cancel);
    cancel->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_TRUE(detail_->isCancelAwaitingStatus());
    auto& facade = KVLumoraService::sharedKVLumoraService();
    // The cancel reaches the facade's state with a delay, so the test waits for it; from then on
    // the job no longer counts as uploading.
    until([&] { return facade.isCancelingJob(job); });
    EXPECT_FALSE(facade.isUploadingJob(job));

    // The page keeps awaiting until this status arrives, and only then swaps the cancel button for
    // an enabled retry.
    postFromWorker(PrintJobNotificationStatus::JobCancelled, job);
    EXPECT_FALSE(detail_->isCancelAwaitingStatus());
    EXPECT_FALSE(detail_->page().uploadCancelButton());
    ASSERT_TRUE(detail_->page().uploadRetryButton());
    EXPECT_TRUE(detail_->page().uploadRetryButton()->isEnabled());
}

}  // namespace
}  // namespace lumora::test
