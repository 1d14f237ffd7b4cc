/*
 * Runs the job list: it fetches the JobHistory records sorted by Timestamp, feeds them to the
 * table and answers taps, job events and a repeating timer. Stored changes arrive through the
 * fetched results controller and status changes through printJobChanged; both lead to
 * reloadDataMT, while upload progress alters a single row in place. mutableDictCache_ maps job ids
 * to cells, and awaitingStatus_ holds the jobs whose button was tapped. viewDidLoad has to run
 * first, since it makes the controller and the timer; job events are listened for from
 * viewWillAppear until viewWillDisappear or back.
 */
#include "Jobs/History/JobHistoryViewController.h"

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "App/SecureStore/KeychainAppService.h"
#include "Jobs/Checkout/JobFinalizeWebViewController.h"
#include "Jobs/Detail/JobDetailScreen.h"
#include "Jobs/History/JobRefreshTimer.h"
#include "Jobs/Release/ReleaseValidity.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Runtime/Timer.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/InterfaceBindings.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/RatingPrompt.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/TransactionEntry.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Helpers/TextCompare.h"
#include "Services/Listener/PrintJobDelegateArguments.h"

namespace lumora {

using platform::localizedString;

namespace {

// A missing id becomes an empty text, so ids can be compared and stored without a test for null.
std::string jobIdText(const JobInfo& job) {
    return job.JobId().value_or("");
}

}  // namespace

JobHistoryViewController::JobHistoryViewController() : ViewController(kInterfaceName) {}

JobHistoryViewController::JobHistoryViewController(std::string interfaceName)
    : ViewController(std::move(interfaceName)) {}

JobHistoryViewController::~JobHistoryViewController() {
    // Keeps the fetched results controller from reporting to a list that is being destroyed,
    // should something else still hold the controller.
    if (controller_) controller_->setDelegate({});
    // Only the timer this list made: a later list's timer is that list's.
    auto own = timer_.lock();
    if (own && heldJobRefreshTimer() == own) stopTimer();
}

// A context set on the list goes first; otherwise the shared service is asked on each call, so
// nothing is cached here.
std::shared_ptr<LMManagedObjectContext> JobHistoryViewController::dataContext() const {
    return context_ ? context_ : DataModelService::sharedDataModelService().managedObjectContext();
}

// Ends whichever timer the application holds, even one that another list made. That is why the
// destructor compares the timers before calling it.
void JobHistoryViewController::stopTimer() {
    auto timer = heldJobRefreshTimer();
    if (!timer) return;
    timer->invalidate();
    holdJobRefreshTimer(nullptr);
}

// Null once the timer is gone or has been invalidated, for instance by a later list's
// takeOverTimer. A result means that this list is still being refreshed.
std::shared_ptr<platform::Timer> JobHistoryViewController::ownTimer() const {
    auto own = timer_.lock();
    return own && own->isValid() ? own : nullptr;
}

void JobHistoryViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("historyTableView", &historyTableView_);
    bindings.bindOutlet("emptyView", &emptyView_);
    bindings.bindOutlet("printJobsHistory", &printJobsHistory_);
    bindings.bindOutlet("yourPrintJobs", &yourPrintJobs_);
    bindings.bindOutlet("kvacCellView", &kvacCellView_);
    bindings.bindOutlet("kvacCellLabel", &kvacCellLabel_);
    bindings.bindOutlet("kvacCellButton", &kvacCellButton_);
    bindings.bindAction("kvacCellButtonClicked", [this](platform::View&) { kvacCellButtonClicked(); });
}

void JobHistoryViewController::initCellBackgroundImages() {
    using platform::ResizableImage;
    externalBackground_ = ResizableImage::named("printouts_list_external_N_");
    normalBackground_ = ResizableImage::named("list_bkg_NORMAL_");
    selectedBackground_ = ResizableImage::named("list_bkg_NORMAL_H_");
    enterpriseBackground_ = ResizableImage::named("list_bkg_ENTERPRISE_");
    airprintBackground_ = ResizableImage::named("list_bkg_AIRPRINT_");
}

void JobHistoryViewController::loadStatusImages() {
    using platform::ResizableImage;
    okImage_ = ResizableImage::named("status_success_");
    errorImage_ = ResizableImage::named("status_error_");
    alertImage_ = ResizableImage::named("status_alert_");
    notallowedImage_ = ResizableImage::named("status_notallowed_");
}

void JobHistoryViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    initCellBackgroundImages();
    printJobsHistory_->setText(localizedString("Print jobs history"));
    yourPrintJobs_->setText(localizedString("hint59"));
    kvacCellLabel_->setText(localizedString("KV Access Control"));

    navigationItem().hidesBackButton = true;
    auto goBack = [this](platform::BarButtonItem&) { back(); };
    navigationItem().leftBarButtonItem =
        AppAdditions::isTablet()
            ? InterfaceHelper::barButtonBlueWithTextAndActionForTarget(localizedString("Close"), goBack)
            : InterfaceHelper::barButtonWithImageAndActionForTarget("btn_top_back_", goBack);
    setTitle(localizedString("Printouts"));

    // The controller and the timer are made once. If the view loads again, the fetched jobs stay
    // and no second timer starts, while the outlets and the table are set up anew on each load.
    if (!controller_) {
        loadStatusImages();
        mutableDictCache_.clear();
        platform::FetchRequest request("JobHistory");
        request.sortDescriptors = {{"Timestamp", false}};
        controller_ = std::make_shared<platform::FetchedResultsController>(std::move(request), dataContext(),
                                                                           kCacheName);
        controller_->setDelegate(weakSelf<platform::FetchedResultsControllerDelegate>());
        // A failed fetch leaves the list empty; the list shows what the
        // main data context holds.
        (void)controller_->performFetch();
        takeOverTimer();
    }

    kvacCellView_->setHidden(!KeychainAppService::isKVACEnabled());
    // Connected after the controller exists, so that the reload below already finds the fetched
    // jobs; without a controller the table is told of no rows.
    historyTableView_->setDataSource(weakSelf<platform::TableViewDataSource>());
    historyTableView_->setDelegate(weakSelf<platform::TableViewDelegate>());
    historyTableView_->setRowHeight(kRowHeight);
    historyTableView_->reloadData();
}

// The one timer of the application: an earlier list's timer is ended here,
// so that no timer is left firing for a list nobody shows, and the new one
// holds this list only weakly.
void JobHistoryViewController::takeOverTimer() {
    stopTimer();
    auto weak = weakSelf<JobHistoryViewController>();
    auto timer = platform::Timer::scheduledTimer(platform::seconds(kRefreshSeconds), true, [weak] {
        if (auto self = weak.lock()) self->timerRun();
    });
    timer_ = timer;
    holdJobRefreshTimer(std::move(timer));
}

void JobHistoryViewController::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    // The list starts under the navigation bar, below the access-control
    // row when it shows; it takes the screen's width (a tablet's sheet is
    // wider than a phone).
    const auto bounds = view()->bounds();
    double top = topLayoutGuideLength();
    if (!kvacCellView_->isHidden()) {
        const double rowHeight = kvacCellView_->frame().height();
        kvacCellView_->setFrame(platform::Rect::make(0, top, bounds.width(), rowHeight));
        top += rowHeight;
    }
    // With a top guide of 64, an access-control row of 44 and bounds 568 high, the list starts at
    // 108 and is 460 high. The lower limit of zero keeps the height from turning negative in very
    // small bounds.
    const auto rest = platform::Rect::make(0, top, bounds.width(), std::max(0.0, bounds.height() - top));
    historyTableView_->setFrame(rest);
    // The empty panel covers exactly the list's area, so showing or hiding it is all that switches
    // between the two.
    emptyView_->setFrame(rest);
}

void JobHistoryViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Job events are followed only while the list is shown. The reload after this catches up on
    // what changed while another screen covered it.
    listening_.start(selfAs<ScreenListener>());
    reloadDataMT();
    // Decided here only: a job that arrives while the list shows does not
    // take the panel away until the list is shown again.
    const auto sections =
        controller_ ? controller_->sections() : std::vector<platform::FetchedResultsSectionInfo>{};
    // A missing controller, no sections and an empty first section all count as an empty list.
    emptyView_->setHidden(!(sections.empty() || sections.front().numberOfObjects() == 0));
}

void JobHistoryViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    platform::Application::sharedApplication().setApplicationIconBadgeNumber(0);
    // Lifts the guard that choosing a row sets, so that a row can be opened again after coming
    // back from its detail screen.
    didSelectRow_ = false;
}

void JobHistoryViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    listening_.stop();
}

void JobHistoryViewController::back() {
    listening_.stop();
    // Ends the refresh at once instead of leaving it to the destructor, which runs only when the
    // last owner lets go of the list.
    stopTimer();
    AppAdditions::backDismiss(*this);
}

// Without a navigation controller the answer is false, and then neither row progress nor the merge
// in reloadDataMT takes place.
bool JobHistoryViewController::isTopScreen() const {
    auto nav = navigationController();
    return nav && nav->topViewController().get() == this;
}

// Null without a controller, for a row past the end and for an object that is not a job. Callers
// have to test the result, because a button's tag can be older than the fetched objects.
std::shared_ptr<JobInfo> JobHistoryViewController::jobAtRow(std::size_t row) const {
    if (!controller_) return nullptr;
    const auto& objects = controller_->fetchedObjects();
    if (row >= objects.size()) return nullptr;
    return std::dynamic_pointer_cast<JobInfo>(objects[row]);
}

void JobHistoryViewController::showBanner(const std::string& key, int type) {
    NotificationView::showNotificationTypeWithTimerDelegateShowView(
        localizedString(key), static_cast<NotificationViewType>(type), true, {}, view());
}

void JobHistoryViewController::kvacCellButtonClicked() {
    // The held-files screen signs in with the stored credentials itself.
    auto next = ScreenCatalogue::shared().make("KVACFileTableViewController");
    if (auto nav = navigationController()) nav->pushViewController(std::move(next), true);
}

void JobHistoryViewController::reloadButtonDown(platform::Button& button) {
    button.setBackgroundImageForState(platform::ResizableImage::named("btn_details_RELOAD_P_"),
                                      platform::ControlStateHighlighted);
}

void JobHistoryViewController::reloadButtonUpOutside(platform::Button& button) {
    button.setBackgroundImageForState(platform::ResizableImage::named("btn_details_RELOAD_N_"),
                                      platform::ControlStateHighlighted);
}

void JobHistoryViewController::reloadButtonUpInside(platform::Button& button) {
    auto& facade = appService();
    auto reach = facade.internetReach();
    // Tested before anything is recorded, so that without a network the button stays enabled for
    // another tap. A missing reachability object counts as no network.
    if (!reach || reach->currentReachabilityStatus() == platform::Reachability::NetworkStatus::NotReachable) {
        showBanner("notification9", static_cast<int>(NotificationViewType::Error));
        return;
    }
    auto job = jobAtRow(static_cast<std::size_t>(button.tag()));
    if (!job) return;
    // Until the job's next status, a second tap must neither retry twice
    // nor turn the retry just asked for into a cancel.
    awaitingStatus_.insert(jobIdText(*job));
    // Takes effect at once, as the row itself is rebuilt only later; from then on the entry in
    // awaitingStatus_ keeps the button disabled.
    button.setEnabled(false);
    // One button has two meanings: it cancels an upload that is running and retries one that is
    // not.
    if (facade.isUploadingJob(job)) {
        facade.cancelJob(job);
        return;
    }
    showBanner("notification28", static_cast<int>(NotificationViewType::Information));
    facade.retryPrintJob(job);
}

void JobHistoryViewController::finalizeJob(platform::Button& button) {
    auto job = jobAtRow(static_cast<std::size_t>(button.tag()));
    if (!job) return;
    std::optional<std::string> url;
    std::optional<std::string> label;
    std::optional<std::string> cookies;
    // Looked up again because the row's state lasted only while the row was built, and because the
    // cookies, which the row does not use, are needed here as well.
    if (const auto entry = checkoutTransaction(*job)) {
        url = entry->url();
        label = entry->label();
        cookies = entry->cookies();
    }
    auto step =
        ScreenCatalogue::shared().makeAs<JobFinalizeWebViewController>("JobFinalizeWebViewController");
    if (!step) return;
    step->setLoadURL(url.value_or(""));
    step->setTitleFromServer(label.value_or(""));
    step->setJob(job);
    step->setCookies(cookies);
    // The checkout screen reports its outcome through this delegate, which leads to
    // didFinalizeJobWithSuccess.
    step->setDelegate(weakSelf<JobFinalizeWebViewDelegate>());
    if (auto nav = navigationController()) nav->pushViewController(std::move(step), true);
}

void JobHistoryViewController::didFinalizeJobWithSuccess(std::shared_ptr<JobInfo> job, bool success) {
    if (!success || !job) return;
    auto context = dataContext();
    if (!context) return;
    // The job is fetched again by its object id, so that the change is made in the same context
    // that is saved below.
    auto again = context->objectWithId<JobInfo>(job->objectId());
    if (!again) return;
    again->setExternalReleaseDone(true);
    context->saveOrLog("the finished checkout of a job");
    reloadDataMT();
}

void JobHistoryViewController::tableViewDidSelectRowAtIndexPath(platform::TableView& table,
                                                                const platform::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, false);
    // A second tap before the detail screen has appeared would push another one on top.
    if (didSelectRow_) return;
    auto job = jobAtRow(ip.row);
    auto context = dataContext();
    auto again = job && context ? context->objectWithId<JobInfo>(job->objectId()) : nullptr;
    if (!again) return;
    // Set only once the job has been found, so that a failed lookup does not block later taps.
    didSelectRow_ = true;
    ScreenRequest request;
    request.job = again;
    // Kept after the push for two uses: timerRun goes on refreshing while this screen is on top,
    // and changes of its job are passed on to it.
    jobDetailViewControl_ = ScreenCatalogue::shared().make("JobHistoryDetailViewController", request);
    if (auto nav = navigationController()) nav->pushViewController(jobDetailViewControl_, true);
}

std::size_t JobHistoryViewController::tableViewNumberOfRowsInSection(platform::TableView&,
                                                                     std::size_t section) {
    if (!controller_) return 0;
    const auto sections = controller_->sections();
    return section < sections.size() ? sections[section].numberOfObjects() : 0;
}

void JobHistoryViewController::insertRows(const platform::IndexPath& indexPath) {
    historyTableView_->insertRowsAtIndexPaths({indexPath}, platform::TableViewRowAnimation::Fade);
}

// Opens a batch that controllerDidChangeContent closes. The inserts and deletes reported in
// between reach the table as one update, so the two calls must stay paired.
void JobHistoryViewController::controllerWillChangeContent(platform::FetchedResultsController&) {
    historyTableView_->beginUpdates();
}

void JobHistoryViewController::controllerDidChangeObjectAtIndexPathForChangeTypeNewIndexPath(
    platform::FetchedResultsController&, const std::shared_ptr<platform::ManagedObject>& object,
    const std::optional<platform::IndexPath>& indexPath, platform::FetchedResultsChangeType type,
    const std::optional<platform::IndexPath>& newIndexPath) {
    using platform::FetchedResultsChangeType;
    switch (type) {
        case FetchedResultsChangeType::Insert:
            if (newIndexPath) insertRows(*newIndexPath);
            break;
        case FetchedResultsChangeType::Delete:
            if (indexPath)
                historyTableView_->deleteRowsAtIndexPaths({*indexPath},
                                                          platform::TableViewRowAnimation::Fade);
            break;
        case FetchedResultsChangeType::Update: {
            // The detail screen this list opened rebuilds its page for a
            // change of its job (matched by JobId text); once another screen
            // is on top, the list forgets it.
            auto nav = navigationController();
            auto top = nav ? nav->topViewController() : nullptr;
            if (!jobDetailViewControl_ || top != jobDetailViewControl_) {
                jobDetailViewControl_.reset();
                break;
            }
            auto* detail = dynamic_cast<JobDetailScreen*>(jobDetailViewControl_.get());
            auto changed = std::dynamic_pointer_cast<JobInfo>(object);
            auto shown = detail ? detail->shownJob() : nullptr;
            if (!changed || !shown || jobIdText(*shown) != jobIdText(*changed)) break;
            auto payload = std::make_shared<PrintJobDelegateArguments>();
            payload->setJob(changed);
            detail->update(payload);
            break;
        }
        // A move does not touch the table here, and neither does an update; the reload posted by
        // controllerDidChangeContent brings those rows up to date.
        case FetchedResultsChangeType::Move:
            break;
    }
}

void JobHistoryViewController::controllerDidChangeContent(platform::FetchedResultsController&) {
    historyTableView_->endUpdates();
    // Posted rather than called, so that the reload does not run inside the controller's own
    // callback.
    deferred_.post([this] { reloadDataMT(); });
}

void JobHistoryViewController::reloadDataMT() {
    // Pending saves are merged only while the list is on top; under another screen the table is
    // reloaded with what the context already holds.
    if (isTopScreen()) mergePendingSaves();
    historyTableView_->reloadData();
}

// The timer keeps firing under other screens, but statuses are asked for only while the list or
// the detail screen it opened is on top.
void JobHistoryViewController::timerRun() {
    auto nav = navigationController();
    auto top = nav ? nav->topViewController() : nullptr;
    const bool listOnTop = top.get() == this;
    // The null tests matter: without them a missing navigation controller and a forgotten detail
    // screen would compare as equal.
    const bool detailOnTop = top && jobDetailViewControl_ && top == jobDetailViewControl_;
    if (!listOnTop && !detailOnTop) return;
    appService().updateActiveJobs();
}

void JobHistoryViewController::printJobChanged(const PrintJobEvent& event) {
    using Status = PrintJobNotificationStatus;
    // Progress is handled first and returns: it changes one row in place, reloads nothing and
    // leaves a tapped button waiting.
    if (event.status == Status::UploadProgress) {
        updateFastRefresh(event);
        return;
    }
    // Any other status of the job ends the wait its row's button was under.
    const bool wasAwaiting = awaitingStatus_.erase(event.jobId) > 0;
    const int status = static_cast<int>(event.status);
    // Statuses 1 to 7 and 9 reload the list. Any other, such as 8, reloads it only if the row's
    // button was waiting, because that button has to be built again to become usable.
    const bool reloads = (status >= 1 && status <= 7) || status == 9;
    if (!reloads) {
        if (wasAwaiting) reloadDataMT();
        return;
    }
    deferred_.post([this] { reloadDataMT(); });
    // A job ready to collect counts towards the rating prompt, which may
    // show at once.
    if (event.status == Status::JobReady) platform::RatingPrompt::shared().userDidSignificantEvent(true);
}

}  // namespace lumora
