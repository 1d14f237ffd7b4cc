// The job detail screen's page and controls against stored jobs: the status
// row by state, the status panel's content, the file mix, the nearby panel's
// room, the call, retry and checkout, the service completion and the ways
// off the screen.
#include <gtest/gtest.h>

#include "App/Kit/Widgets/NotificationView.h"
#include "Jobs/Checkout/JobFinalizeWebViewController.h"
#include "Platform/Runtime/Runtime.h"
#include "Services/DataModel/TransactionEntry.h"
#include "tests/jobdetail/JobDetailFixture.h"

namespace lumora::test {
namespace {

using platform::localizedString;
using std::chrono::hours;

// One row of the status table: the job as it is stored, whether a print task is held for it, and
// the image, spinner and label its page must then show. The empty strings are markers that the
// test branches on, so they are never looked up as an image name or a text key.
struct StatusCase {
    const char* name;
    StoredJob job;
    // Statuses 1 and 2 depend on this flag: the same stored status reads "Submitting" while a task
    // is held for the job and "Incomplete" when none is.
    bool uploading;
    const char* image;  // "" hidden
    bool spinning;
    const char* textKey;  // "" no text
};

TEST_F(JobDetailTest, StatusRowFollowsTheJobsState) {
    // Read once so that the expiries in the table share one instant. The loop's two fixed steps
    // add 0.4 seconds a row, about 7 seconds for the 18 rows, so an expiry an hour away stays on
    // its side of now to the end.
    const auto now = platform::Runtime::wallNow();
    const std::vector<StatusCase> cases = {
        {"created, uploading", {.jobId = "S1", .status = 1}, true, "", true, "Submitting"},
        {"in progress, uploading", {.jobId = "S2", .status = 2}, true, "", true, "Submitting"},
        {"created, nobody uploading",
         {.jobId = "S3", .status = 1},
         false,
         "status_alert_",
         false,
         "Incomplete"},
        {"in progress, nobody uploading",
         {.jobId = "S4", .status = 2},
         false,
         "status_alert_",
         false,
         "Incomplete"},
        {"processing", {.jobId = "S5", .status = 3}, false, "", true, "Processing"},
        {"ready, no expiry", {.jobId = "S6", .status = 4}, false, "status_success_", false, "Ready"},
        {"ready, code valid an hour longer",
         {.jobId = "S7", .status = 4, .releaseExpiry = now + hours(1)},
         false,
         "status_success_",
         false,
         "Ready"},
        {"ready, code expired an hour ago",
         {.jobId = "S8", .status = 4, .releaseExpiry = now - hours(1)},
         false,
         "status_notallowed_",
         false,
         "hint70"},
        // The checkout step then says the release is done.
        {"expired, external release done",
         {.jobId = "S9",
          .status = 4,
          .releaseExpiry = now - hours(1),
          .releaseType = 6,
          .externalReleaseDone = true},
         false,
         "status_success_",
         false,
         "Checkout complete"},
        {"expired, external release waiting",
         {.jobId = "S10", .status = 4, .releaseExpiry = now - hours(1), .releaseType = 6},
         false,
         "status_notallowed_",
         false,
         "hint70"},
        {"expired, released otherwise though done",
         {.jobId = "S11",
          .status = 4,
          .releaseExpiry = now - hours(1),
          .releaseType = 1,
          .externalReleaseDone = true},
         false,
         "status_notallowed_",
         false,
         "hint70"},
        {"cancelled", {.jobId = "S12", .status = 10}, false, "status_error_", false, "Cancelled"},
        {"denied", {.jobId = "S13", .status = 11}, false, "status_error_", false, "Denied"},
        {"aborted", {.jobId = "S14", .status = 12}, false, "status_error_", false, "Aborted"},
        {"unknown 0", {.jobId = "S15", .status = 0}, false, "", false, ""},
        {"unknown 5", {.jobId = "S16", .status = 5}, false, "", false, ""},
        {"unknown 9", {.jobId = "S17", .status = 9}, false, "", false, ""},
        {"unknown 13", {.jobId = "S18", .status = 13}, false, "", false, ""},
    };
    // Launched once for the whole table; the rows share the app, the dashboard and the print
    // queue, which is why each row cleans up after itself.
    launchOn("phone568");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto job = storeJobAs(c.job);
        // The task has to be held before the screen is made, so that the page finds the job
        // uploading when it is first built.
        if (c.uploading) holdPrintTaskOf(job);
        ScreenRequest request;
        request.job = job;
        auto screen = ScreenCatalogue::shared().makeAs<JobHistoryDetailViewController>(
            JobHistoryDetailViewController::kInterfaceName, request);
        ASSERT_TRUE(screen);
        dashboard()->navigationController()->pushViewController(screen, false);
        step(0.2);
        const auto image = screen->page().statusImageView();
        ASSERT_TRUE(image);
        // Tests the first character: an empty literal starts with '\0', so the row expects a
        // hidden image and its name is not compared.
        if (*c.image) {
            EXPECT_FALSE(image->isHidden());
            EXPECT_EQ(image->image().name(), c.image);
        } else {
            EXPECT_TRUE(image->isHidden());
        }
        EXPECT_EQ(screen->page().statusSpinner()->isAnimating(), c.spinning);
        EXPECT_EQ(screen->page().statusLabel()->text(), *c.textKey ? localizedString(c.textKey) : "");
        // A label without text must also give up its height, so a state the page does not know
        // leaves no blank line in the panel.
        EXPECT_EQ(screen->page().statusLabel()->frame().height() > 0, *c.textKey != '\0');
        dashboard()->navigationController()->popViewControllerAnimated(false);
        step(0.2);
        auto& facade = KVLumoraService::sharedKVLumoraService();
        // Cancelled before the queue is resumed, so that a held task gets no chance to run. The
        // wait for a count of zero lets the next row start with an empty queue.
        facade.jobPrintQueue().cancelAllOperations();
        facade.jobPrintQueue().setSuspended(false);
        ASSERT_TRUE(until([&] { return facade.jobPrintQueue().operationCount() == 0; }));
    }
}

TEST_F(JobDetailTest, PanelHoldsTheFailureMessageAndClosesBelowIt) {
    // Long enough to wrap in the 240-point column; the check for a height above one 15-point line
    // depends on that.
    const std::string message =
        "The printer refused the job because its paper size is not loaded at this location.";
    openJob(storeJobAs({.status = 10, .message = message}));
    const auto failure = detail_->page().failureLabel();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->text(), message);
    EXPECT_EQ(failure->textColor(), platform::Color::fromRgb(120, 120, 120));
    // Phone column: 50 from the left, 80 narrower than the view.
    EXPECT_EQ(failure->frame().minX(), 50);
    EXPECT_EQ(failure->frame().width(), 320 - 80);
    EXPECT_GT(failure->frame().height(), 15);
    // The line count follows from the height at 15 points a line: a label 45 high has to allow 3
    // lines, or the text would be cut or the panel would keep unused room.
    EXPECT_EQ(failure->numberOfLines(), static_cast<std::size_t>(failure->frame().height() / 15));
    // The middle image stops 15 below the message; the bottom one covers its
    // last 30 points, the blocks below start 20 below the panel and the page
    // ends 25 below the brand image.
    const auto middle = detail_->page().middleBorder()->frame();
    // The panel's edge is rounded down to a whole point: a message ending at 150.4 would put it at
    // 165, not 165.4. The positions that follow are measured from this rounded edge, not from the
    // label.
    EXPECT_EQ(middle.maxY(), std::floor(failure->frame().maxY() + 15));
    EXPECT_EQ(detail_->page().bottomBorder()->frame().minY(), middle.maxY() - 30);
    EXPECT_EQ(detail_->page().whatYouWillPrintButton()->frame().minY(), middle.maxY() + 20);
    EXPECT_EQ(detail_->page().jobDetailsScrollView()->contentSize().height,
              detail_->page().partnerImageView()->frame().maxY() + 25);
    // The header: the service's name, the panel 20 below its label.
    EXPECT_EQ(detail_->page().serviceNameLabel()->text(), "Front desk printer");
    // The status text starts 15 inside the panel's top edge, so the two numbers move together when
    // the header's height changes.
    EXPECT_EQ(detail_->page().topBorder()->frame().minY(), 72);
    EXPECT_EQ(detail_->page().statusLabel()->frame().minY(), 72 + 15);
}

// Both conditions are needed: status 4 or 11, and a message with text in it. The rows with 10, 12
// and 3 carry a message and still get no button, and for status 4 an absent message and an empty
// one count the same.
TEST_F(JobDetailTest, InformationButtonOnlyForAReadyOrDeniedJobWithAMessage) {
    struct Case {
        std::int64_t status;
        std::optional<std::string> message;
        bool shown;
    };
    const std::vector<Case> cases = {
        {4, "Collect at the front desk", true},
        {11, "Over quota", true},
        {4, std::nullopt, false},
        {4, "", false},
        {10, "Cancelled by you", false},
        {12, "Printer jammed", false},
        {3, "Busy", false},
    };
    launchOn("phone480");
    // Numbers the jobs I1, I2 and so on, so that each row stores a job with an id of its own.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.message.value_or("(none)"));
        ScreenRequest request;
        request.job =
            storeJobAs({.jobId = "I" + std::to_string(++n), .status = c.status, .message = c.message});
        auto screen = ScreenCatalogue::shared().makeAs<JobHistoryDetailViewController>(
            JobHistoryDetailViewController::kInterfaceName, request);
        dashboard()->navigationController()->pushViewController(screen, false);
        step(0.2);
        // An assertion rather than an expectation, because the branch below dereferences the
        // button; a missing one has to end the test here.
        ASSERT_EQ(static_cast<bool>(screen->page().serviceInformationButton()), c.shown);
        if (c.shown) {
            EXPECT_EQ(screen->page().serviceInformationButton()->frame(),
                      platform::Rect::make(270, screen->page().topBorder()->frame().minY() + 8, 40, 40));
            // Its tap opens the service's information page.
            ASSERT_EQ(platform::ScreenInput::tap(localizedString("Service information")),
                      platform::InputResult::Done);
            step(0.5);
            EXPECT_EQ(topClass(), "ServiceDetailsEvenMoreViewController");
        }
        // Goes to the root instead of back one screen: a row that showed the button has the
        // information page on top of the job's page, the others have the job's page alone.
        dashboard()->navigationController()->popToRootViewControllerAnimated(false);
        step(0.2);
    }
}

// The panel keeps a fixed width of 444 and is centred on the 768-point view, so it spans 162 to
// 606. The rows' starting points are fixed numbers, while the message column follows the view's
// width: 768 - 140 = 628.
TEST_F(JobDetailTest, TabletPanelIsCentredAndItsRowsStartFurtherIn) {
    openJob(storeJobAs({.status = 11, .message = "Over quota"}), "tablet");
    const double centre = 768 / 2.0;
    EXPECT_EQ(detail_->page().topBorder()->frame(), platform::Rect::make(centre - 222, 72, 444, 35));
    EXPECT_EQ(detail_->page().statusImageView()->frame().minX(), 58);
    EXPECT_EQ(detail_->page().statusLabel()->frame().minX(), 88);
    EXPECT_EQ(detail_->page().failureLabel()->frame().width(), 768 - 140);
    EXPECT_EQ(detail_->page().serviceInformationButton()->frame().minX(), 444);
    EXPECT_EQ(detail_->page().middleBorder()->frame().minX(), centre - 222);
    // The name stays inside the page's right margin.
    EXPECT_LE(detail_->page().serviceNameLabel()->frame().maxX(), 768 - 58);
}

// The order is the job's service summary, then its service, then the name left when both are gone.
// Those last two names differ in wording ("Front desk printer", "Front Desk Printing"), so the
// label tells which source it was taken from.
TEST_F(JobDetailTest, NameComesFromTheFirstHolderThatExists) {
    auto job = storeJobAs({.status = 3});
    auto summary = mainContext()->insertNew<ServiceInfo>();
    // Empty but set: the summary's existence decides, not whether its name has any text.
    summary->setName(std::string(""));
    job->setServiceInfo(summary);
    ASSERT_TRUE(mainContext()->save());
    openJob(job);
    // An empty summary name still wins over the service's.
    EXPECT_EQ(detail_->page().serviceNameLabel()->text(), "");
    // Both holders have to go, since either one would still supply a name. The update with an
    // empty argument then builds the page again for the job already shown.
    job->setServiceInfo(nullptr);
    job->setService(nullptr);
    ASSERT_TRUE(mainContext()->save());
    detail_->updateWithJob({});
    EXPECT_EQ(detail_->page().serviceNameLabel()->text(), "Front Desk Printing");
}

// A kind is a group of extensions, compared without regard to case: "a.pdf" and "b.PDF" agree, and
// so do "a.doc" and "b.rtf". One file of another kind turns the whole mix into the general icon
// and text. A job without files is treated as documents.
TEST_F(JobDetailTest, FileMixNamesTheKindAllFilesShare) {
    struct Case {
        std::vector<std::string> files;
        const char* icon;
        // With exactly one file the screen shows the file's own name, so that row's text is
        // compared as it stands; the other rows' texts are keys and go through the localization
        // table.
        const char* text;  // a key, or the one file's name
    };
    const std::vector<Case> cases = {
        {{"report.pdf"}, "files_ico_pdf_64_", "report.pdf"},
        {{"a.pdf", "b.PDF"}, "files_ico_pdf_64_", "Submitted documents"},
        {{"a.doc", "b.rtf"}, "files_ico_doc_64_", "Submitted documents"},
        {{"a.jpg", "b.png"}, "files_ico_image_64_", "Submitted images"},
        {{"a.xls", "b.xlsx"}, "files_ico_xls_64_", "Submitted spreadsheets"},
        {{"a.ppt", "b.pps"}, "files_ico_ppt_64_", "Submitted presentations"},
        {{"a.pdf", "b.jpg"}, "files_ico_all_", "Submitted files"},
        {{"a.jpg", "b.txt"}, "files_ico_all_", "Submitted files"},
        {{"a.jpg", "b.html"}, "files_ico_all_", "Submitted files"},
        {{}, "files_ico_doc_64_", "Submitted documents"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The controller is built directly and never put on screen: the icon and the text are
        // worked out from the job's files alone, so no app launch is needed.
        JobHistoryDetailViewController screen(
            storeJobAs({.jobId = "F" + std::to_string(++n), .files = c.files}));
        EXPECT_EQ(screen.getWhatYouWillPrintIcon(), c.icon);
        EXPECT_EQ(screen.getWhatYouWillPrintText(), c.files.size() == 1 ? c.text : localizedString(c.text));
    }
}

// Checked twice: first the arithmetic on bare views through the static function, then the same
// growth through a real page, where the scroll view and the white background have to follow.
TEST_F(JobDetailTest, NearbyGrowthMovesTheViewsBelowAndSizesThePage) {
    using platform::Rect;
    using platform::View;
    // Not handed to the function, so it must keep its place; only listed views move.
    auto above = std::make_shared<View>(Rect::make(10, 100, 300, 40));
    auto row = std::make_shared<View>(Rect::make(10, 300, 300, 66));
    auto partner = std::make_shared<View>(Rect::make(60, 500, 200, 90));
    // The list may hold null for a block the page lacks, and such an entry is skipped. The brand
    // image is passed twice, once to be moved and once to measure the page, yet it must move only
    // once: 500 + 140 = 640, not 780. The returned height is 640 + 90 + 25 = 755.
    const double height =
        JobHistoryDetailViewController::moveViewsBelowPanel({row, nullptr, partner}, partner, 140);
    EXPECT_EQ(row->frame(), Rect::make(10, 440, 300, 66));
    EXPECT_EQ(partner->frame(), Rect::make(60, 640, 200, 90));
    EXPECT_EQ(above->frame(), Rect::make(10, 100, 300, 40));
    EXPECT_EQ(height, 640 + 90 + 25);
    // Without the brand image the page keeps only its foot room.
    EXPECT_EQ(JobHistoryDetailViewController::moveViewsBelowPanel({row}, nullptr, 10), 25);

    openJob(storeJobAs({.status = 3}));
    EXPECT_FALSE(detail_->isNearbyExpanded());
    // Taken before the panel grows, so that the checks below measure the shift itself and not an
    // absolute position.
    const double partnerBottom = detail_->page().partnerImageView()->frame().maxY();
    detail_->changedLocationsHeightTo(140);
    step(0.5);
    EXPECT_TRUE(detail_->isNearbyExpanded());
    EXPECT_EQ(detail_->page().partnerImageView()->frame().maxY(), partnerBottom + 140);
    EXPECT_EQ(detail_->page().jobDetailsScrollView()->contentSize().height, partnerBottom + 140 + 25);
    // The background has to reach the full content height; if it kept its old size, the last 140
    // points of the page would lie outside it.
    EXPECT_EQ(detail_->page().whiteBackground()->frame(), Rect::make(0, 0, 320, partnerBottom + 140 + 25));
}

// Only brackets and blanks are dropped. The plus sign and the hyphen stay, so "+1 (555) 010-0199"
// becomes "+1555010-0199" behind the telprompt scheme.
TEST_F(JobDetailTest, CallDialsTheNumberWithoutBracketsAndBlanks) {
    openJob(storeJobAs({.status = 4}));
    app().setAllowsTelephoneUrls(true);
    detail_->setCallNumber("+1 (555) 010-0199");
    detail_->call();
    // Stops the test when nothing was opened, as back() on an empty list is undefined.
    ASSERT_FALSE(app().openedUrls().empty());
    EXPECT_EQ(app().openedUrls().back(), "telprompt://+1555010-0199");
    EXPECT_FALSE(bannerShows(localizedString("notification29")));
    // A device that cannot call says so.
    app().setAllowsTelephoneUrls(false);
    detail_->call();
    step(0.1);
    EXPECT_TRUE(bannerShows(localizedString("notification29")));
}

// Covers both outcomes on one screen: a refused retry must leave everything as it was, so that the
// following one, with the network back, can go through.
TEST_F(JobDetailTest, RetryWithoutNetworkOnlySaysSo) {
    auto job = storeJobAs({.status = 2});
    openJob(job);
    auto& facade = KVLumoraService::sharedKVLumoraService();
    // A suspended queue keeps the retried task waiting in it, so the upload state and the count of
    // 1 can be read without the task running off first.
    facade.jobPrintQueue().setSuspended(true);
    platform::Reachability::setSimulatedStatus(platform::Reachability::NetworkStatus::NotReachable);
    platform::Button retryButton;
    detail_->retry(&retryButton);
    step(0.1);
    EXPECT_TRUE(bannerShows(localizedString("notification9")));
    EXPECT_FALSE(facade.isUploadingJob(job));
    // The refused retry leaves the button enabled and awaits no status; otherwise the user could
    // not try again once the network returns.
    EXPECT_TRUE(retryButton.isEnabled());
    EXPECT_FALSE(detail_->isRetryAwaitingStatus());

    platform::Reachability::setSimulatedStatus(platform::Reachability::NetworkStatus::ReachableViaWiFi);
    detail_->retry(&retryButton);
    step(0.1);
    EXPECT_TRUE(bannerShows(localizedString("notification28")));
    EXPECT_TRUE(facade.isUploadingJob(job));
    EXPECT_FALSE(retryButton.isEnabled());
    EXPECT_EQ(facade.printJobsCount(), 1);
    // A second tap before the job's next status queues nothing more.
    detail_->retry(&retryButton);
    // The method is called directly, past the disabled button, so it is retry itself that has to
    // turn the second request down while the first still awaits a status.
    EXPECT_EQ(facade.printJobsCount(), 1);
    // The page now counts the job as uploading.
    detail_->updateWithJob({});
    // The stored status is still 2, which reads "Incomplete" with no upload; the queued task alone
    // changes the text.
    EXPECT_EQ(detail_->page().statusLabel()->text(), localizedString("Submitting"));
}

// The release ended two hours ago and is of type 6, so the page starts out as expired. Only the
// success callback may turn it into a completed checkout, because for this type a finished
// external release outweighs the expiry.
TEST_F(JobDetailTest, SuccessfulCheckoutMarksTheReleaseDoneAndRebuilds) {
    auto job =
        storeJobAs({.status = 4, .releaseExpiry = platform::Runtime::wallNow() - hours(2), .releaseType = 6});
    auto main = mainContext();
    // Two entries, so the checkout has to pick by type and cannot just take whichever it finds;
    // the lower-case "fin" shows that the comparison ignores case.
    for (const auto& [type, url] : std::vector<std::pair<std::string, std::string>>{
             {"fin", "https://127.0.0.1:1/checkout"}, {"PAY", "https://127.0.0.1:1/pay"}}) {
        auto entry = main->insertNew<TransactionEntry>();
        entry->setType(type);
        entry->setUrl(url);
        entry->setLabel(std::string("Pay at the desk"));
        entry->setCookies(std::string("session=1"));
        job->addTransactionsObject(entry);
    }
    // Saved before the page opens, so the job and its transactions are in the store together.
    ASSERT_TRUE(main->save());
    openJob(job);
    EXPECT_EQ(detail_->page().statusLabel()->text(), localizedString("hint70"));

    detail_->finalizeJob();
    step(0.5);
    // This local hides the fixture's step() for the rest of the test, which is why the later calls
    // are written this->step().
    auto step = std::dynamic_pointer_cast<JobFinalizeWebViewController>(
        platform::Application::sharedApplication().topViewController());
    ASSERT_TRUE(step);
    // The "FIN" entry, whatever its letter case.
    EXPECT_EQ(step->loadURL(), "https://127.0.0.1:1/checkout");
    EXPECT_EQ(step->titleFromServer(), "Pay at the desk");
    EXPECT_EQ(step->cookies(), "session=1");
    // The cast is needed for a true comparison: with several base classes, the delegate part of
    // the screen can have another address than the screen itself.
    EXPECT_EQ(step->delegate().get(), static_cast<JobFinalizeWebViewDelegate*>(detail_.get()));
    dashboard()->navigationController()->popViewControllerAnimated(false);
    this->step(0.2);

    // The build count shows whether the page was rebuilt at all: a failed checkout must leave it
    // unchanged, a successful one must raise it by exactly one.
    const int builds = detail_->page().pageBuilds();
    detail_->didFinalizeJobWithSuccess(nullptr, false);
    EXPECT_EQ(detail_->page().pageBuilds(), builds);
    // The flag is optional; one never set counts as not done.
    EXPECT_FALSE(job->externalReleaseDone().value_or(false));
    detail_->didFinalizeJobWithSuccess(nullptr, true);
    EXPECT_EQ(detail_->page().pageBuilds(), builds + 1);
    EXPECT_EQ(detail_->page().statusImageView()->image().name(), "status_success_");
    EXPECT_EQ(detail_->page().statusLabel()->text(), localizedString("Checkout complete"));
    // Saved: a fresh context reads it.
    auto other = DataModelService::sharedDataModelService().newPrivateContext();
    // Read through a separate context, since the main one would hand back its own object, changed
    // in memory whether or not it had been saved.
    EXPECT_TRUE(other->objectWithId<JobInfo>(job->objectId())->externalReleaseDone().value_or(false));
}

// The step still opens when there is nothing to load. Its address is then an empty string, while
// the cookies are left unset and not made empty.
TEST_F(JobDetailTest, AJobWithoutFinTransactionOpensTheStepWithoutAddress) {
    openJob(storeJobAs({.status = 4, .releaseType = 6}));
    detail_->finalizeJob();
    step(0.5);
    auto checkout = std::dynamic_pointer_cast<JobFinalizeWebViewController>(
        platform::Application::sharedApplication().topViewController());
    ASSERT_TRUE(checkout);
    EXPECT_EQ(checkout->loadURL(), "");
    EXPECT_FALSE(checkout->cookies());
}

// One outcome of the service fetch: the id the job carries, the fault the simulator answers with,
// if any, and whether the job ends up with a service attached.
struct CompletionCase {
    const char* name;
    std::string serviceId;
    std::optional<SimFault> fault;
    bool attached;
};

// The fetch starts when the screen loads; its answer can come before the
// screen appears (a slow first layout, a fast peer), and must not be lost.
TEST_F(JobDetailTest, AServiceAnsweredBeforeTheScreenAppearsStillEndsTheBanner) {
    activatePublic(true);
    launchOn("phone568");
    // The job carries a service id but no service object; this gap is what makes the screen start
    // a fetch.
    auto job =
        storeJobAs({.jobId = "C-early", .status = 3, .withService = false, .serviceId = kSampleServiceId});
    ScreenRequest request;
    request.job = job;
    auto screen = ScreenCatalogue::shared().makeAs<JobHistoryDetailViewController>(
        JobHistoryDetailViewController::kInterfaceName, request);
    // Asking for the view loads it without showing it, which sets the fetch and its banner going
    // before the screen is pushed.
    ASSERT_TRUE(screen->view());
    ASSERT_TRUE(screen->loadingMoreNotification());
    // The simulator answers and the task ends while the screen is loaded but
    // not yet shown.
    ASSERT_TRUE(until([&] { return !sim.requestsTo("/ppl/service/search/").empty(); }));
    // The order is the point of the test: the request is seen first, then the queues run dry, and
    // only then is the screen pushed. Pushing earlier would test the ordinary case, in which the
    // answer finds the screen already shown.
    ASSERT_TRUE(settleQueues());
    dashboard()->navigationController()->pushViewController(screen, false);
    ASSERT_TRUE(until([&] { return !screen->loadingMoreNotification(); }));
    // Gives the banner time to leave the screen after its notification has been let go.
    step(1);
    EXPECT_FALSE(bannerShows(localizedString("notification0")));
    EXPECT_TRUE(job->Service());
    EXPECT_EQ(screen->page().serviceNameLabel()->text(), "Front desk printer");
}

// Whatever the outcome, the banner has to end. Only a found service is attached to the job and
// changes the name in the header; after a failure or an unknown id the page keeps the name it
// shows without a service.
TEST_F(JobDetailTest, MissingServiceIsFetchedBehindAWorkingBanner) {
    auto failure = SimFault::status(500);
    failure.body = "<html>Internal error</html>";
    const std::vector<CompletionCase> cases = {
        // Before the service is stored: a stored one is answered without
        // asking.
        {"failed", kSampleServiceId, failure, false},
        {"not held by the service", "no-such-printer", std::nullopt, false},
        {"found", kSampleServiceId, std::nullopt, true},
    };
    activatePublic(true);
    launchOn("phone568");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Scripted before the screen is made, because loading the screen already sends the
        // request.
        if (c.fault) sim.scriptFault("/ppl/service/search/", *c.fault);
        auto job = storeJobAs({.jobId = "C" + std::to_string(++n),
                               .status = 3,
                               .withService = false,
                               .serviceId = c.serviceId});
        ScreenRequest request;
        request.job = job;
        auto screen = ScreenCatalogue::shared().makeAs<JobHistoryDetailViewController>(
            JobHistoryDetailViewController::kInterfaceName, request);
        dashboard()->navigationController()->pushViewController(screen, false);
        // Checked straight after the push, with no step in between, so that the answer cannot have
        // removed the banner yet.
        ASSERT_TRUE(screen->loadingMoreNotification());
        EXPECT_TRUE(bannerShows(localizedString("notification0")));
        ASSERT_TRUE(until([&] { return !screen->loadingMoreNotification(); }));
        ASSERT_TRUE(settleQueues());
        step(1);
        EXPECT_FALSE(bannerShows(localizedString("notification0")));
        EXPECT_EQ(static_cast<bool>(job->Service()), c.attached);
        EXPECT_EQ(screen->page().serviceNameLabel()->text(),
                  c.attached ? "Front desk printer" : "Front Desk Printing");
        dashboard()->navigationController()->popToRootViewControllerAnimated(false);
        step(0.2);
    }
}

// Leaving through home has to end two things: the shell's repeating history refresh and the
// screen's own listening for changes.
TEST_F(JobDetailTest, PhoneHasAWayBackAndHomeStopsTheRefresh) {
    openJob(storeJobAs({.status = 4}));
    EXPECT_TRUE(detail_->navigationItem().leftBarButtonItem);
    EXPECT_TRUE(detail_->navigationItem().rightBarButtonItem);
    EXPECT_EQ(detail_->title(), localizedString("Job details"));
    EXPECT_TRUE(detail_->isListening());
    int ticks = 0;
    // Replaces the shell's refresh timer with one that only counts, so a firing after home() can
    // be seen without any request being made.
    shell->setJobHistoryUpdateTimer(
        platform::Timer::scheduledTimer(platform::seconds(30), true, [&ticks] { ++ticks; }));
    detail_->home();
    step(0.5);
    EXPECT_FALSE(shell->jobHistoryUpdateTimer());
    EXPECT_FALSE(detail_->isListening());
    EXPECT_EQ(topClass(), "DashBoardViewController");
    // 61 seconds would hold two firings, at 30 and 60. A count of zero therefore shows that the
    // timer was stopped and not merely forgotten by the shell.
    step(61);
    EXPECT_EQ(ticks, 0);
}

TEST_F(JobDetailTest, TabletOpenedFromAJobNotificationHasNoBackAndHomeClosesIt) {
    // The shell is given only the id, so the job has to be in the store before the details are
    // asked for.
    storeJobAs({.jobId = "N-1", .status = 4});
    launchOn("tablet");
    ASSERT_TRUE(shell->showJobDetailsWithJobId("N-1"));
    step(0.5);
    auto shown = std::dynamic_pointer_cast<JobHistoryDetailViewController>(
        platform::Application::sharedApplication().topViewController());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->shownJob()->JobId(), "N-1");
    EXPECT_TRUE(shown->hideBackButton());
    // No way back: the sheet's own Close is all the left side has.
    if (const auto& left = shown->navigationItem().leftBarButtonItem) {
        EXPECT_NE(left->image().name(), "btn_top_back_");
    }
    ASSERT_TRUE(shown->navigationItem().rightBarButtonItem);
    // On the tablet the details are a sheet presented over the dashboard, so home has to dismiss
    // it, not just go back in a stack.
    ASSERT_TRUE(dashboard()->presentedViewController());
    shown->home();
    step(1);
    EXPECT_FALSE(dashboard()->presentedViewController());
    EXPECT_EQ(topClass(), "DashBoardViewController");
}

// A job's notification shows its details whatever is up when it is opened:
// on a tablet the sheet that was up goes (whoever presented it) and the
// details are the one sheet over the dashboard; a phone pushes them.
TEST_F(JobDetailTest, AJobNotificationShowsItsDetailsWhateverIsUp) {
    // The last two are the same kind of sheet with different presenters: the dashboard itself, and
    // a controller inside a source's split screen. Source is no sheet at all but a screen on the
    // shell's own navigation stack.
    enum class Up { Dashboard, Printouts, Source, DashboardsPrinterSelection, PanesPrinterSelection };
    const struct {
        const char* name;
        Up up;
    } cases[] = {
        {"the dashboard", Up::Dashboard},
        {"the printouts sheet", Up::Printouts},
        {"a source's screen", Up::Source},
        {"a printer selection over the dashboard", Up::DashboardsPrinterSelection},
        {"a printer selection from a source's pane", Up::PanesPrinterSelection},
    };
    // A printer selection with a service to search, so no alert asks for one.
    activatePublic(true);
    storeJobAs({.jobId = "N-1", .status = 4});
    launchOn("tablet");
    const auto windowViews = [] {
        return platform::Application::sharedApplication().keyWindow()->subviews();
    };
    // The window's view count with only the dashboard up. Each row is measured against it, so a
    // sheet or dimming view left over from an earlier row would show as well.
    const auto calm = windowViews().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.up == Up::Printouts) {
            ASSERT_EQ(platform::ScreenInput::tap("Your printouts"), platform::InputResult::Done);
        } else if (c.up == Up::DashboardsPrinterSelection) {
            AppAdditions::printContentSource(*dashboard(), nullptr, "CLIPBOARD");
        } else if (c.up != Up::Dashboard) {
            ASSERT_EQ(platform::ScreenInput::tap("Pictures"), platform::InputResult::Done);
            step(0.5);
            auto split = std::dynamic_pointer_cast<PluginSplitViewController>(
                shell->navControl()->topViewController());
            ASSERT_TRUE(split);
            if (c.up == Up::PanesPrinterSelection) {
                // The master pane has a navigation controller of its own. Presenting from its top
                // screen makes the presenter someone other than the dashboard, so a dismissal that
                // asked only the dashboard would miss this sheet.
                auto master =
                    std::dynamic_pointer_cast<platform::NavigationController>(split->masterViewController());
                ASSERT_TRUE(master);
                AppAdditions::printContentSource(*master->topViewController(), nullptr, "PICTURESAPP");
            }
        }
        step(0.5);
        // The sheet up, if any.
        auto sheetBefore =
            platform::Application::sharedApplication().topViewController()->navigationController();
        // The shell's own navigation controller is not presented by anyone, so it is dropped here
        // and only a real sheet stays in the variable.
        if (sheetBefore && !sheetBefore->presentingViewController()) sheetBefore.reset();
        // Confirms that the setup put up what the row names; without this, a tap that opened
        // nothing would let the row pass as a plain dashboard.
        EXPECT_EQ(!!sheetBefore, c.up != Up::Dashboard && c.up != Up::Source);

        ASSERT_TRUE(shell->showJobDetailsWithJobId("N-1"));
        step(0.5);
        auto shown = std::dynamic_pointer_cast<JobHistoryDetailViewController>(
            platform::Application::sharedApplication().topViewController());
        ASSERT_TRUE(shown) << topClass();
        EXPECT_EQ(shown->shownJob()->JobId(), "N-1");
        // A source's screen has to leave the main stack too, so that home leads to the dashboard
        // and not back to the source.
        EXPECT_EQ(shell->navControl()->topViewController(), dashboard());
        EXPECT_EQ(dashboard()->presentedViewController(), shown->navigationController());
        if (sheetBefore) {
            // Both links are checked, because a sheet could lose its presenter and still leave its
            // view in the window.
            EXPECT_FALSE(sheetBefore->presentingViewController());
            EXPECT_FALSE(sheetBefore->view()->superview());
        }
        // The details' sheet and its dimming, and nothing left behind.
        EXPECT_EQ(windowViews().size(), calm + 2);

        shown->home();
        step(1);
        EXPECT_EQ(topClass(), "DashBoardViewController");
        EXPECT_EQ(windowViews().size(), calm);
    }

    // A phone pushes the details on the job list.
    shell->applicationWillTerminate(app());
    app().reset();
    launchOn("phone480");
    ASSERT_EQ(platform::ScreenInput::tap("Your printouts"), platform::InputResult::Done);
    step(0.5);
    ASSERT_EQ(topClass(), "JobHistoryViewController");
    ASSERT_TRUE(shell->showJobDetailsWithJobId("N-1"));
    step(0.5);
    // Looked up on the shell's own stack, unlike the tablet's sheet, to show that the phone pushed
    // the details there.
    auto pushed =
        std::dynamic_pointer_cast<JobHistoryDetailViewController>(shell->navControl()->topViewController());
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->shownJob()->JobId(), "N-1");
    EXPECT_EQ(topClass(), "JobHistoryDetailViewController");
}

}  // namespace
}  // namespace lumora::test
