// The job list around its rows: the empty panel, the access-control row,
// retry and cancel, the uploading row's progress, the checkout step's end,
// the row choice and the one refresh timer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "App/Kit/Helpers/DateHelper.h"
#include "App/Kit/Helpers/NumberHelper.h"
#include "Jobs/Checkout/JobFinalizeWebViewController.h"
#include "Platform/Runtime/Timer.h"
#include "Platform/UI/ScreenInput.h"
#include "tests/joblist/JobListFixture.h"

namespace lumora::test {
namespace {

using platform::localizedFormat;
using platform::localizedString;
using platform::ScreenInput;
using Status = PrintJobNotificationStatus;

// Drives a real list through the fixture's app: each test stores jobs, opens the list, then taps,
// posts print notifications or lets time pass with step(), and reads the rows, the banners and the
// print queue. A job's row is found again by position, newest first, so the minute given to
// store() decides which index it has. A row's button and bar depend on state outside the cell: the
// facade's running uploads, the list's set of awaited jobs, the last upload fraction and the
// shell's timer. Tests therefore often change that state behind a built row, then either use the
// old cell or build it again.
class JobListScreenTest : public JobListTest {
protected:
    // Taps a row's retry (or cancel) button as a finger does.
    static platform::InputResult tapButton(const std::shared_ptr<JobHistoryCell>& cell) {
        // A refused touch-down ends the tap before touchEnded(), so a disabled button gives
        // NoEffect and the tests can tell an ignored tap from a delivered one.
        auto& button = *cell->button();
        if (!button.touchBegan()) return platform::InputResult::NoEffect;
        button.touchEnded();
        return platform::InputResult::Done;
    }
};

// Keeps apart two things that both follow from the history: the table takes a new row while the
// list is on screen, but the panel is decided once per showing. The job therefore arrives while
// the list is open, and only a push and a pop bring the panel up to date.
TEST_F(JobListScreenTest, TheEmptyPanelShowsOnlyForAnEmptyHistoryAndOnlyChangesWhenShownAgain) {
    open();
    EXPECT_FALSE(list_->emptyView()->isHidden());
    store({.id = "new"});
    step(0.5);
    EXPECT_EQ(list_->historyTableView()->numberOfRowsInSection(0), 1u);
    EXPECT_FALSE(list_->emptyView()->isHidden()) << "decided when the list shows, not while it does";
    // Any screen will do here: covering the list and coming back makes it show again without
    // building a new one.
    pushOnList(std::make_shared<platform::ViewController>());
    list_->navigationController()->popViewControllerAnimated(false);
    step(0.5);
    EXPECT_TRUE(list_->emptyView()->isHidden());
}

TEST_F(JobListScreenTest, TheAccessControlRowShowsWithStoredCredentialsAndOpensTheHeldFiles) {
    // The pass without credentials has to come first, because the second pass saves them and
    // nothing in the loop takes them away again.
    for (bool stored : {false, true}) {
        SCOPED_TRACE(stored);
        if (stored) {
            ASSERT_TRUE(KeychainAppService::saveKVACserverWithUsernameAndPassword(
                std::string("https://kvac.example"), std::string("pat"), std::string("secret")));
        }
        open();
        const double top = list_->topLayoutGuideLength();
        EXPECT_EQ(!list_->kvacCellView()->isHidden(), stored);
        // With the row shown, the table starts below it: a guide of 64 and a row 44 high would put
        // its top at 108. Without the row it starts right at the guide.
        EXPECT_DOUBLE_EQ(list_->historyTableView()->frame().minY(),
                         stored ? top + list_->kvacCellView()->frame().height() : top);
        // The bottom edge stays at the view's end in both passes, so the table gets shorter when
        // the row pushes its top down; moved without shrinking, its last rows would lie below the
        // screen.
        EXPECT_DOUBLE_EQ(list_->historyTableView()->frame().maxY(), list_->view()->bounds().height());
        if (stored) {
            ASSERT_EQ(ScreenInput::tap(localizedString("KV Access Control")), platform::InputResult::Done);
            step(0.5);
            EXPECT_EQ(topClass(), "KVACFileTableViewController");
        }
        // Each pass ends its own app so that the next open() starts afresh with the credentials as
        // they are then. The fixture's reference to the list goes first, so it does not keep the
        // old screen alive past its app.
        list_.reset();
        shell->applicationWillTerminate(app());
        app().reset();
        shell.reset();
    }
}

TEST_F(JobListScreenTest, RetryWithoutANetworkShowsOnlyTheBanner) {
    store({.id = "inc", .status = 1});
    open();
    // The network goes only after the list is open, so the tap itself has to find out that it is
    // missing.
    platform::Reachability::setSimulatedStatus(platform::Reachability::NetworkStatus::NotReachable);
    ASSERT_EQ(tapButton(shownRow(0)), platform::InputResult::Done);
    EXPECT_TRUE(bannerShows(localizedString("notification9")));
    EXPECT_FALSE(bannerShows(localizedString("notification28")));
    // A retry that could not start leaves no trace: nothing is queued, the job is not awaited and
    // the button stays enabled. Were the job marked as awaited, its button would wait for a status
    // that no print task is going to post.
    EXPECT_EQ(facade().printJobsCount(), 0);
    EXPECT_FALSE(list_->awaitsStatus("inc"));
    EXPECT_TRUE(shownRow(0)->button()->isEnabled());
}

// Follows one retry from the tap to the job's next status. The wait is kept by the list under the
// job's id and not by the cell, which is why it outlives a rebuilt row and ends only with a status
// of that same job.
TEST_F(JobListScreenTest, RetryIsAskedOnceAndTheButtonWaitsForTheJobsNextStatus) {
    auto job = store({.id = "inc", .status = 2});
    open();
    auto cell = shownRow(0);
    ASSERT_TRUE(cell->button()->isEnabled()) << "status 2 without an upload offers retry too";
    ASSERT_EQ(tapButton(cell), platform::InputResult::Done);
    EXPECT_TRUE(bannerShows(localizedString("notification28")));
    EXPECT_EQ(facade().printJobsCount(), 1);
    // A second tap before the job's next status neither retries again nor
    // cancels the retry just asked for.
    EXPECT_EQ(tapButton(cell), platform::InputResult::NoEffect);
    EXPECT_EQ(facade().printJobsCount(), 1);
    // Checked apart from the count, since the button of an uploading job means cancel: a second
    // tap let through could undo the first without queueing anything.
    EXPECT_FALSE(facade().isCancelingJob(job));
    // Rebuilt meanwhile (the retry's task went away unheard), the row keeps
    // its button disabled.
    drain(facade().jobPrintQueue());
    // Reloading builds the row anew, now with no task left in the queue to show that a retry was
    // asked for; only the list's own record can keep the button disabled.
    list_->historyTableView()->reloadData();
    EXPECT_FALSE(shownRow(0)->button()->isEnabled());
    EXPECT_TRUE(list_->awaitsStatus("inc"));
    // Another job's status changes nothing; this job's ends the wait.
    auto other = store({.id = "other", .status = 4, .minute = -5});
    // Being five minutes older, this job sorts below "inc", so row 0 is still the awaited one in
    // the checks that follow.
    post(Status::JobReady, other);
    step(0.5);
    EXPECT_TRUE(list_->awaitsStatus("inc"));
    // A failure ends the wait just as well as a success would, and the button is then free for
    // another retry.
    post(Status::UploadFailed, job);
    step(0.5);
    EXPECT_FALSE(list_->awaitsStatus("inc"));
    EXPECT_TRUE(shownRow(0)->button()->isEnabled());
}

// The button decides at the moment of the tap what it does. The cell here was built for a job that
// could be retried, yet the tap has to cancel, because the facade reports an upload by then.
TEST_F(JobListScreenTest, TheButtonOfAJobThatStartedUploadingCancelsItAtOnce) {
    auto job = store({.id = "inc", .status = 1});
    open();
    auto cell = shownRow(0);
    // Its upload started elsewhere (the detail screen's retry) before the
    // row was built again.
    facade().retryPrintJob(job);
    ASSERT_TRUE(facade().isUploadingJob(job));
    ASSERT_EQ(tapButton(cell), platform::InputResult::Done);
    EXPECT_FALSE(facade().isUploadingJob(job)) << "its print task is cancelled";
    // The cancelled task may still be queued until a worker takes it off;
    // a retry would be a task that is not cancelled.
    for (const auto& operation : facade().jobPrintQueue().operations())
        EXPECT_TRUE(operation->isCancelled()) << "no retry was queued";
    // The retry's banner would show here if the tap had been taken for a retry.
    EXPECT_TRUE(NotificationView::visibleBanners().empty());
}

TEST_F(JobListScreenTest, AProgressNotificationMovesOnlyAPossibleUploadsBar) {
    auto job = store({.id = "up", .status = 2, .files = 3});
    // Started before the list opens, so the row is built as an uploading one: it carries the job's
    // id as its reuse identifier and is kept in the list's cache under that id, where progress can
    // find it.
    facade().retryPrintJob(job);
    open();
    auto cell = shownRow(0);
    ASSERT_TRUE(cell);
    ASSERT_EQ(cell->reuseIdentifier(), "up");
    ASSERT_EQ(list_->mutableDictCache().count("up"), 1u);
    EXPECT_EQ(shown(cell->jobDescription()), "(hidden)") << "until the first progress";

    // 512 of 2048 is a fraction of 0.25. It goes to the bar and also to the list's static last
    // fraction, while the label is made from the sizes and the time themselves.
    post(Status::UploadProgress, job, 512, 2048, 75);
    step(0.1);
    EXPECT_DOUBLE_EQ(cell->progressView()->progress(), 0.25);
    EXPECT_DOUBLE_EQ(JobHistoryViewController::lastUploadFraction(), 0.25);
    EXPECT_EQ(shown(cell->jobDescription()),
              localizedFormat("notification54", NumberHelper::stringFromFileSize(512),
                              NumberHelper::stringFromFileSize(2048), DateHelper::timeFormatted(75)));

    // Every ordered comparison with NaN is false, so a check that only rejects uploaded > total or
    // total <= 0 would let it through to the bar.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        double uploaded;
        double total;
    } impossible[] = {
        {"no total", 10, 0},
        {"negative total", 10, -5},
        {"more than the total", 3000, 2048},
        {"negative uploaded", -1, 2048},
        {"not a number", nan, 2048},
        {"total not a number", 10, nan},
    };
    // The bar has to stay at the 0.25 of the last good notification, neither falling back to 0 nor
    // being clamped to 1; 3000 of 2048, for one, is ignored and not shown as full.
    for (const auto& c : impossible) {
        SCOPED_TRACE(c.what);
        post(Status::UploadProgress, job, c.uploaded, c.total, 5);
        step(0.1);
        EXPECT_DOUBLE_EQ(cell->progressView()->progress(), 0.25);
    }
    // Uploaded equal to total is still possible, so the upper bound is inclusive: 2048 / 2048
    // gives 1.0. It also shows that the ignored notifications did not stop later ones.
    post(Status::UploadProgress, job, 2048, 2048, 0);
    step(0.1);
    EXPECT_DOUBLE_EQ(cell->progressView()->progress(), 1.0);

    // A new uploading row starts where the last progress of any job was.
    auto second = store({.id = "up2", .status = 1, .minute = 5});
    facade().retryPrintJob(second);
    step(0.5);
    list_->historyTableView()->reloadData();
    // "up2" is the newest job and so row 0. It has had no progress of its own, and its bar reads
    // the shared last fraction, which "up" left at 1.0.
    EXPECT_DOUBLE_EQ(shownRow(0)->progressView()->progress(), 1.0);
}

// The bar moves only when the list is the top screen and the row is in view. Each condition is
// broken in turn, after a first notification has shown that the same row does move when both hold.
TEST_F(JobListScreenTest, ProgressOfARowOutOfViewOrUnderAnotherScreenChangesNothing) {
    auto job = store({.id = "up", .status = 2, .minute = -100});
    facade().retryPrintJob(job);
    // Eight newer jobs, at minutes 0 to 7, push the one at minute -100 down to index 8, which has
    // to be scrolled to.
    for (int i = 0; i < 8; ++i) store({.id = "newer" + std::to_string(i), .minute = i});
    open();
    auto& table = *list_->historyTableView();
    table.scrollToRowAtIndexPath(platform::IndexPath{0, 8}, platform::TableViewScrollPosition::Bottom);
    step(0.1);
    auto cell = shownRow(8);
    ASSERT_TRUE(cell);
    post(Status::UploadProgress, job, 100, 400, 3);
    step(0.1);
    ASSERT_DOUBLE_EQ(cell->progressView()->progress(), 0.25);

    pushOnList(std::make_shared<platform::ViewController>());
    // 300 of 400 would move the bar to 0.75, so a bar still at 0.25 proves that the notification
    // was dropped.
    post(Status::UploadProgress, job, 300, 400, 3);
    step(0.1);
    EXPECT_DOUBLE_EQ(cell->progressView()->progress(), 0.25) << "not on top";
    list_->navigationController()->popViewControllerAnimated(false);
    step(0.5);

    table.scrollToRowAtIndexPath(platform::IndexPath{0, 0}, platform::TableViewScrollPosition::Top);
    step(0.1);
    ASSERT_EQ(list_->mutableDictCache().count("up"), 1u);
    // Out of view the cell can't be reached through the table, but the list's cache still holds it
    // by job id, so its bar can be read there.
    const auto& kept = list_->mutableDictCache().at("up");
    // Read afresh and not taken as 0.25, so the check does not rest on what the return and the
    // scrolling did to the bar. The value posted next is 200 / 400, or 0.5.
    const double before = kept->progressView()->progress();
    post(Status::UploadProgress, job, 200, 400, 3);
    step(0.1);
    EXPECT_DOUBLE_EQ(kept->progressView()->progress(), before) << "out of view";
}

TEST_F(JobListScreenTest, ASuccessfulCheckoutMarksTheReleaseDoneAndTheRowShowsIt) {
    auto job = store({.id = "pay",
                      .releaseType = 6,
                      .releaseText = "Pay",
                      .finUrl = "https://pay.example/x",
                      .finLabel = "Pay now"});
    auto entry = job->transactions().front();
    // The cookies belong to the job's transaction and are saved before the list opens, so the
    // checkout step can get them only by way of the stored job.
    entry->setCookies(std::string("a=1"));
    ASSERT_TRUE(mainContext()->save());
    open();
    // The step itself is tested with its page; here it only has to be made
    // with the job's transaction and to report back.
    auto previous = ScreenCatalogue::shared().replace(
        "JobFinalizeWebViewController",
        [](const ScreenRequest&) -> std::shared_ptr<platform::ViewController> {
            // Keeps the real class, so the list can hand over its values and the cast below works,
            // but replaces the view's loading and layout so that no page is opened.
            class Quiet : public JobFinalizeWebViewController {
            protected:
                void loadView() override { setView(std::make_shared<platform::View>()); }
                void viewDidLoad() override {}
                void viewWillLayoutSubviews() override {}
            };
            return std::make_shared<Quiet>();
        });
    shownRow(0)->checkoutButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    step(0.5);
    // Put back before the first assertion: the catalogue is shared by the whole process, and a
    // failed ASSERT leaves the test at once, which would hand the quiet step to later tests.
    ScreenCatalogue::shared().replace("JobFinalizeWebViewController", previous);
    auto step_ = std::dynamic_pointer_cast<JobFinalizeWebViewController>(
        list_->navigationController()->topViewController());
    ASSERT_TRUE(step_);
    EXPECT_EQ(step_->loadURL(), "https://pay.example/x");
    EXPECT_EQ(step_->titleFromServer(), "Pay now");
    EXPECT_EQ(step_->cookies(), std::optional<std::string>("a=1"));
    EXPECT_EQ(step_->job()->JobId(), std::optional<std::string>("pay"));
    list_->navigationController()->popViewControllerAnimated(false);
    step(0.5);

    // The step's report is made by hand, first without success. A flag that was never set counts
    // as not done, hence value_or(false).
    list_->didFinalizeJobWithSuccess(job, false);
    EXPECT_FALSE(job->externalReleaseDone().value_or(false));
    list_->didFinalizeJobWithSuccess(job, true);
    EXPECT_TRUE(job->externalReleaseDone().value_or(false));
    auto cell = shownRow(0);
    EXPECT_EQ(shown(cell->releaseLabel()), localizedString("Checkout complete"));
    EXPECT_TRUE(cell->checkoutButton()->isHidden());
}

TEST_F(JobListScreenTest, ARowChoiceOpensTheDetailOnceUntilTheListShowsAgain) {
    store({.id = "a"});
    store({.id = "b", .minute = -1});
    open();
    auto& table = *list_->historyTableView();
    table.userSelectRowAtIndexPath(platform::IndexPath{0, 0});
    // No time passes between the two choices, as with two quick taps. The second would otherwise
    // put another detail on top of the first.
    table.userSelectRowAtIndexPath(platform::IndexPath{0, 1});
    EXPECT_EQ(detailsMade, 1);
    step(0.5);
    auto detail =
        std::dynamic_pointer_cast<StandInJobDetail>(list_->navigationController()->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->shownJob()->JobId(), std::optional<std::string>("a"));
    EXPECT_EQ(list_->jobDetailViewControl(), detail);

    // A change of the shown job reaches the detail's page.
    auto job = detail->shownJob();
    // The change is made to the very job the detail shows, then saved and its pending changes
    // processed, so that one update, and not one for each step, reaches the detail.
    job->setStatusMessage(std::string("changed"));
    ASSERT_TRUE(mainContext()->save());
    mainContext()->processPendingChanges();
    step(0.5);
    EXPECT_EQ(detail->updates, 1);

    list_->navigationController()->popViewControllerAnimated(false);
    step(0.5);
    table.userSelectRowAtIndexPath(platform::IndexPath{0, 1});
    EXPECT_EQ(detailsMade, 2);
}

TEST_F(JobListScreenTest, TheTimerRefreshesEveryThirtySecondsWhileTheListOrItsDetailIsOnTop) {
    store({.id = "open", .status = 3});
    open();
    // Takes away the refreshes that opening the list caused; each later call counts only those
    // since the one before.
    takeRefreshes();
    step(29);
    EXPECT_EQ(takeRefreshes(), 0);
    // 29 and 1.5 seconds make 30.5, just past the first tick and far from the second, so exactly
    // one refresh is due.
    step(1.5);
    EXPECT_EQ(takeRefreshes(), 1);
    // Another screen on top: the tick does nothing.
    pushOnList(std::make_shared<platform::ViewController>());
    // This carries the clock from about 30.5 to 60.5 seconds, over the second tick, which has to
    // pass without a refresh.
    step(30);
    EXPECT_EQ(takeRefreshes(), 0);
    list_->navigationController()->popViewControllerAnimated(false);
    step(0.5);
    // The detail this list opened counts as the list.
    list_->historyTableView()->userSelectRowAtIndexPath(platform::IndexPath{0, 0});
    step(30);
    EXPECT_EQ(takeRefreshes(), 1);
}

// The shell holds one timer for whichever list is current. A new list has to stop the former's
// timer and put its own there, and the former list's end must not clear what is no longer its own.
TEST_F(JobListScreenTest, ASecondListTakesTheTimerOverAndTheStopEndsIt) {
    store({.id = "open", .status = 3});
    open();
    auto first = list_;
    auto firstTimer = first->ownTimer();
    ASSERT_TRUE(firstTimer);
    EXPECT_EQ(shell->jobHistoryUpdateTimer(), firstTimer);

    AppAdditions::pushJobHistory(*first, true);
    step(0.5);
    // The fixture's reference moves to the new list, which leaves the local one as the test's only
    // hold on the first.
    list_ = std::dynamic_pointer_cast<JobHistoryViewController>(app().topViewController());
    ASSERT_TRUE(list_);
    ASSERT_NE(list_, first);
    EXPECT_FALSE(firstTimer->isValid()) << "the first list's timer no longer fires";
    EXPECT_FALSE(first->ownTimer());
    ASSERT_TRUE(list_->ownTimer());
    EXPECT_EQ(shell->jobHistoryUpdateTimer(), list_->ownTimer());
    std::weak_ptr<JobHistoryViewController> gone = first;
    // Both local references have to go before the check, since a timer may hold on to its target.
    // The old list then expires only if nothing else, such as the navigation stack, still keeps
    // it.
    first.reset();
    firstTimer.reset();
    EXPECT_TRUE(gone.expired()) << "no timer keeps the old list";
    EXPECT_TRUE(shell->jobHistoryUpdateTimer()) << "the old list's end leaves the new timer alone";

    takeRefreshes();
    step(30.5);
    // One refresh and not two: with both timers alive, each would have fired in these 30.5
    // seconds.
    EXPECT_EQ(takeRefreshes(), 1);

    list_->back();
    step(0.5);
    EXPECT_FALSE(shell->jobHistoryUpdateTimer());
    // Long enough for two ticks, so a timer that was only dropped by the shell but still running
    // would show up.
    step(60);
    EXPECT_EQ(takeRefreshes(), 0);
}

}  // namespace
}  // namespace lumora::test
