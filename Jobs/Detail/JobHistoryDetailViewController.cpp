/*
 * Runs the job detail screen: it keeps the shown job, follows the facade's reports about it and
 * answers the page's buttons by opening other screens or by asking the facade to cancel or retry.
 * Reports arrive through a listener that is registered while the screen is in use. Changes of
 * state lead to buildPage(), which lays the whole page out again, while upload progress only
 * updates the bar and its text. A new job goes through setShownJob(), so that the id the listener
 * compares with stays in step. Cancel and retry each raise a flag that stops a second request
 * until a later report lowers it.
 */
#include "Jobs/Detail/JobHistoryDetailViewController.h"

#include <cmath>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/DateHelper.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Helpers/NumberHelper.h"
#include "App/Kit/Nearby/MoreAboutThis.h"
#include "App/Kit/Nearby/TelephoneCall.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Screens/ServiceAccess.h"
#include "App/Kit/Screens/ShellServices.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "Jobs/Checkout/JobFinalizeWebViewController.h"
#include "Platform/Foundation/FormatString.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Runtime/Timer.h"
#include "Platform/UI/InterfaceBindings.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/RatingPrompt.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Link.h"
#include "Services/DataModel/Section.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/ServiceInfo.h"
#include "Services/DataModel/TransactionEntry.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Helpers/TextCompare.h"
#include "Services/Listener/PrintJobDelegateArguments.h"
#include "Sources/Model/PrintableContent.h"

namespace lumora {

namespace {

// The context in which the screen reads, changes and saves its job. It can be missing, so each
// caller checks it for null.
std::shared_ptr<LMManagedObjectContext> jobDetailContext() {
    return DataModelService::sharedDataModelService().managedObjectContext();
}

// Statuses after which the page is built again.
bool rebuildsPage(PrintJobNotificationStatus status) {
    switch (status) {
        case PrintJobNotificationStatus::ReadyWaitEnded:
        case PrintJobNotificationStatus::JobCreated:
        case PrintJobNotificationStatus::JobClosed:
        case PrintJobNotificationStatus::JobReady:
        case PrintJobNotificationStatus::CreateFailed:
        case PrintJobNotificationStatus::UploadFailed:
        case PrintJobNotificationStatus::CloseFailed:
        case PrintJobNotificationStatus::JobCancelled:
            return true;
        // Such a status still lowers the cancel and retry flags in printJobChanged(); only the
        // page stays as it is.
        default:
            return false;
    }
}

}  // namespace

// The links are read here already, so they are there before the view loads; each page build reads
// them again.
JobHistoryDetailViewController::JobHistoryDetailViewController(std::shared_ptr<JobInfo> job,
                                                               std::string interfaceName)
    : ViewController(std::move(interfaceName)) {
    setShownJob(std::move(job));
    populateSectionArray();
}

// Covers a screen that goes away without disappearing first, for example one that began to listen
// in viewDidLoad() and was never shown.
JobHistoryDetailViewController::~JobHistoryDetailViewController() {
    stopListening();
}

// Sets the job and the copy of its id together. The listener shares that copy and compares with it
// on the posting thread, where the job object itself must not be read. No job, or a job without an
// id, is held as an empty string.
void JobHistoryDetailViewController::setShownJob(std::shared_ptr<JobInfo> job) {
    jobInfo_ = std::move(job);
    shownJobId_->set(jobInfo_ ? jobInfo_->JobId().value_or("") : "");
}

// Turns an id that came from another thread into this context's own object. An empty id, a missing
// context and a deleted job all answer null, so callers have one case to handle.
std::shared_ptr<JobInfo> JobHistoryDetailViewController::storedJob(const platform::ObjectId& id) {
    if (!id) return nullptr;
    auto context = jobDetailContext();
    auto job = context ? context->objectWithId<JobInfo>(id) : nullptr;
    if (!job || job->isDeleted()) return nullptr;
    return job;
}

void JobHistoryDetailViewController::bindInterface(platform::InterfaceBindings& bindings) {
    page_.bindInterface(bindings);
}

void JobHistoryDetailViewController::buildPage() {
    if (!isViewLoaded() || !page_.jobDetailsScrollView()) return;
    // page_.build() takes this lock again on the same thread, so appMergeLock() has to be a lock
    // that its holder may take twice. Taking it here already keeps a merge from coming between the
    // id copy and the build.
    std::lock_guard lock(appMergeLock());
    // The guarded JobId copy follows the job as the page reads it.
    if (jobInfo_) setShownJob(jobInfo_);
    page_.build();
}

// Sets up the navigation bar and starts the search for a missing service. The page itself is not
// built here but in viewWillAppear(), which runs on every return to the screen as well.
void JobHistoryDetailViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    navigationItem().hidesBackButton = true;
    // The system's back button is hidden in either case; this flag decides only whether the
    // screen's own button takes its place.
    if (!hideBackButton_) {
        navigationItem().leftBarButtonItem = InterfaceHelper::barButtonWithImageAndActionForTarget(
            "btn_top_back_", [this](platform::BarButtonItem&) { back(); });
    }
    setTitle(platform::localizedString("Job details"));
    navigationItem().rightBarButtonItem = InterfaceHelper::barButtonWithImageAndActionForTarget(
        "btn_top_home_", [this](platform::BarButtonItem&) { home(); });
    if (jobInfo_) {
        // Done before completeService(), which goes by whether the job has a service.
        if (auto context = jobDetailContext()) context->refreshObjectMergeChanges(jobInfo_, true);
    }
    completeService();
}

// Listening starts before the build, so a change reported while the page is being built is not
// lost. Building at every appearance also catches up with what happened while the screen was
// covered and not listening.
void JobHistoryDetailViewController::viewWillAppear(bool animated) {
    startListening();
    if (auto table = page_.historyTableView()) table->setContentOffset({0, 0}, false);
    buildPage();
    ViewController::viewWillAppear(animated);
}

void JobHistoryDetailViewController::viewWillDisappear(bool animated) {
    stopListening();
    ViewController::viewWillDisappear(animated);
}

void JobHistoryDetailViewController::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    // The page starts under the navigation bar.
    auto page = page_.jobDetailsScrollView();
    if (!page) return;
    const auto bounds = view()->bounds();
    const double top = topLayoutGuideLength();
    // The height is cut by what the bar covers: with bounds 480 high and a top of 64, the page
    // starts at 64 and is 416 high.
    page->setFrame(platform::Rect::make(0, top, bounds.width(), bounds.height() - top));
}

// May be called again while listening: completeService() and viewWillAppear() both call it, and
// the second call must not register a second listener.
void JobHistoryDetailViewController::startListening() {
    if (listener_) return;
    // The listener shares the id copy, so it follows later changes of job without being replaced.
    // It holds the screen weakly and so does not keep it alive.
    listener_ = std::make_shared<JobDetailListener>(shownJobId_, weakSelf<ScreenListener>());
    appService().addDelegate(listener_);
}

// Safe to repeat: back(), home(), the disappearing view and the destructor may follow one another,
// and all but the first find no listener.
void JobHistoryDetailViewController::stopListening() {
    if (!listener_) return;
    // Silenced before it is deregistered, so it passes nothing on to the screen even while the
    // facade still knows it. A later startListening() makes a new one.
    listener_->stopDelivering();
    appService().deleteDelegate(listener_.get());
    listener_.reset();
}

// A job stored without its service (its print task had not fetched it yet)
// asks the facade for it once, behind a working banner. The screen listens
// before it asks: the answer may come before the screen appears, and the
// facade tells only the listeners it has when the answer comes.
void JobHistoryDetailViewController::completeService() {
    // With the service already there, or no id to ask by, neither the banner nor the request is
    // made.
    if (!jobInfo_ || jobInfo_->Service()) return;
    const auto serviceId = jobInfo_->ServiceId();
    if (!serviceId) return;
    // Kept so that serviceFetched() can close it, whatever the outcome.
    loadingMoreNotification_ = NotificationView::showNotificationTypeWithTimerDelegateShowView(
        platform::localizedString("notification0"), NotificationViewType::Working, false, {}, view());
    startListening();
    appService().fetchServiceDataDirectory(*serviceId, jobInfo_->Directory());
}

// Closes the banner first, for a failed fetch too, so it cannot stay up after the answer. Only a
// found service goes on to the job and the page.
void JobHistoryDetailViewController::serviceFetched(const ServiceFetchEvent& event) {
    if (loadingMoreNotification_) {
        loadingMoreNotification_->close();
        loadingMoreNotification_.reset();
    }
    if (event.status != ServiceFetchStatus::Found) return;
    // The service was saved in another context; merging first lets this one see it when it is
    // looked up by id.
    mergePendingSaves();
    // Only the job's own service is attached: another screen's fetch may
    // report meanwhile.
    if (event.service && jobInfo_ && event.serviceId == jobInfo_->ServiceId().value_or("")) {
        auto context = jobDetailContext();
        // The event carries only an id. The object is fetched from the job's own context, because
        // a relation can join only objects of one context.
        if (auto service = context ? context->objectWithId<Service>(event.service) : nullptr)
            jobInfo_->setService(service);
    }
    buildPage();
}

// New images matter only if they belong to the directory whose icon the page may show: the
// service's directory, or the job's own when it has no service. A job without a directory, or with
// another one, skips the rebuild.
void JobHistoryDetailViewController::imagesLoaded(const ImagesLoadedEvent& event) {
    if (!jobInfo_) return;
    auto service = jobInfo_->Service();
    auto directory = service ? service->Directory() : jobInfo_->Directory();
    if (!directory || directory->DirectoryId().value_or("") != event.directoryId) return;
    buildPage();
}

// Handles a report in a fixed order: drop those about another job, send progress down the short
// path, lower the flags, then merge, look the job up again and rebuild. A report without a job
// passes the first check and is taken to concern the shown one.
void JobHistoryDetailViewController::printJobChanged(const PrintJobEvent& event) {
    // The listener matched the JobId on the posting thread; the shown job
    // may have changed since.
    if (event.job && event.jobId != shownJobId_->get()) return;
    // Leaves before the flags are lowered: progress still arriving after a press on cancel is no
    // answer to it and must not allow a second request.
    if (event.status == PrintJobNotificationStatus::UploadProgress) {
        updateFastRefresh(event);
        return;
    }
    retryAwaitingStatus_ = false;
    cancelAwaitingStatus_ = false;
    if (!rebuildsPage(event.status)) return;
    // The status follows a save on another thread (the cancel's reply among
    // them): the page reads the job as saved.
    mergePendingSaves();
    // The merge above has to come first, or the page would be built from values older than the
    // report.
    updateWithJob(event.job);
    if (event.status == PrintJobNotificationStatus::JobReady)
        platform::RatingPrompt::shared().userDidSignificantEvent(true);
}

// A missing payload or job becomes an empty id, which updateWithJob() takes as a wish to rebuild
// with the job already shown.
void JobHistoryDetailViewController::update(const std::shared_ptr<PrintJobDelegateArguments>& payload) {
    const auto& job = payload ? payload->job() : nullptr;
    updateWithJob(job ? job->objectId() : platform::ObjectId{});
}

void JobHistoryDetailViewController::updateWithJob(const platform::ObjectId& job) {
    if (job) {
        auto again = storedJob(job);
        // A job that is no longer stored leaves the page as it was rather than building it from
        // nothing.
        if (!again) return;
        setShownJob(std::move(again));
    }
    buildPage();
}

// The short path for frequent upload reports: it changes the bar and its text without a rebuild.
// The progress label serves as the sign that the upload section is on the page; without it there
// is nothing to update.
void JobHistoryDetailViewController::updateFastRefresh(const PrintJobEvent& event) {
    if (!page_.progressLabel()) return;
    mergePendingSaves();
    // Held to the end of the method, so no merge changes the job between the reads below.
    std::lock_guard lock(appMergeLock());
    if (event.job) {
        // Most reports name the shown job: its guarded JobId copy stays.
        if (auto again = storedJob(event.job); again && again != jobInfo_) setShownJob(std::move(again));
    }
    populateSectionArray();
    if (!jobInfo_) return;
    const auto status = jobInfo_->StatusCode().value_or(0);
    if (page_.isNearbyPanelOnPage()) page_.giveSuggestionsToNearbyPanel();
    // The job may have moved on since the report was sent; its numbers then no longer belong on
    // the page.
    if (status != 1 && status != 2) return;
    const double uploaded = event.uploadedBytes;
    const double total = event.totalBytes;
    const double share = uploaded / total;
    // Rejects figures that cannot be drawn. 512 of 2048 gives 0.25 and passes; 5 of 4 gives 1.25
    // and fails. With a total of 0, the division in doubles gives infinity or not-a-number, and
    // the comparisons turn both away.
    const bool valid = share >= 0 && share <= 1 && uploaded <= total && total > 0 && uploaded >= 0;
    if (!valid) return;
    // An estimate under 1, negative ones included, is shown as 0.
    const long long remaining = event.estimatedTimeRemaining < 1 ? 0 : event.estimatedTimeRemaining;
    page_.showUploadProgress(
        share, platform::formatString(platform::localizedString("notification54"),
                                      NumberHelper::stringFromFileSize(static_cast<float>(uploaded)),
                                      NumberHelper::stringFromFileSize(static_cast<float>(total)),
                                      DateHelper::durationFormatted(remaining)));
}

// Listening ends before the pop, so no report rebuilds the page while it slides away.
void JobHistoryDetailViewController::back() {
    stopListening();
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// Stops the timer and also clears the shell's pointer to it, so the shell does not keep a timer
// that will not fire again.
void JobHistoryDetailViewController::home() {
    // The job list's refresh stops when the user leaves the job screens.
    if (auto shell = shellServices()) {
        if (auto timer = shell->jobHistoryUpdateTimer()) {
            timer->invalidate();
            shell->setJobHistoryUpdateTimer(nullptr);
        }
    }
    stopListening();
    AppAdditions::forceHome(*this);
}

void JobHistoryDetailViewController::pushScreen(std::shared_ptr<platform::ViewController> screen) {
    if (auto nav = navigationController()) nav->pushViewController(std::move(screen), true);
}

// The alert appears only when dial() reports that no call could be started.
void JobHistoryDetailViewController::call() {
    if (TelephoneCall::dial(callNumber_)) return;
    NotificationView::showNotificationTypeWithTimerDelegateShowView(
        platform::localizedString("notification29"), NotificationViewType::Alert, true, {}, view());
}

void JobHistoryDetailViewController::map() {
    // The map shows the job's location (its service summary); it asks no
    // confirmation on its home button.
    ScreenRequest request;
    request.job = jobInfo_;
    pushScreen(ScreenCatalogue::shared().make("MapSearchResultViewController", request));
}

void JobHistoryDetailViewController::serviceInformation() {
    ScreenRequest request;
    request.job = jobInfo_;
    // The whole information page.
    request.option = 99;
    pushScreen(ScreenCatalogue::shared().make("ServiceDetailsEvenMoreViewController", request));
}

// The normal look is put back before the next screen covers this one; otherwise the row could
// still look pressed when the user returns.
void JobHistoryDetailViewController::whatYouWillPrint() {
    whatYouWillPrintNormal();
    ScreenRequest request;
    request.job = jobInfo_;
    pushScreen(ScreenCatalogue::shared().make("ViewFilesListViewController", request));
}

void JobHistoryDetailViewController::moreAboutThis() {
    moreAboutThisNormal();
    ScreenRequest request;
    request.job = jobInfo_;
    pushScreen(ScreenCatalogue::shared().make("ServiceDetailsMoreViewController", request));
}

void JobHistoryDetailViewController::whatYouWillPrintHighlight() {
    page_.whatYouWillPrintHighlight();
}

void JobHistoryDetailViewController::whatYouWillPrintNormal() {
    page_.whatYouWillPrintNormal();
}

void JobHistoryDetailViewController::moreAboutThisHighlight() {
    page_.moreAboutThisHighlight();
}

void JobHistoryDetailViewController::moreAboutThisNormal() {
    page_.moreAboutThisNormal();
}

void JobHistoryDetailViewController::notifyInformationOnMainThread(const std::string& text) {
    NotificationView::showNotificationTypeWithTimerDelegateShowView(text, NotificationViewType::Information,
                                                                    true, {}, view());
}

// Asks for one cancellation and returns without waiting. The button is disabled at once, but a
// rebuild can bring a fresh one, so the flag is what holds back a second request.
// printJobChanged() lowers it at the next report that is not progress, and the page shows the
// result from there.
void JobHistoryDetailViewController::cancel(platform::Control* pressed) {
    if (pressed) pressed->setEnabled(false);
    if (cancelAwaitingStatus_ || !jobInfo_) return;
    cancelAwaitingStatus_ = true;
    notifyInformationOnMainThread(platform::localizedString("notification27"));
    // The print task's cancellation may wait on its exchange: it runs off
    // the main thread and reads the job in a data context of its own. Only
    // the job's id crosses; the facade is the process's or the shell's,
    // both of which outlive the screens and their work.
    cancels_.run("lumora.job-cancel", [&service = appService(), job = jobInfo_->objectId()](const auto&) {
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        auto own = context ? context->objectWithId<JobInfo>(job) : nullptr;
        // A job deleted before this work runs is not found; the facade is then not called and the
        // result is false.
        if (own) service.cancelJob(own);
        return static_cast<bool>(own);
    });
}

// The checks come before the button is disabled, so a press without a network leaves it ready for
// another try. The flag stays up until printJobChanged() receives a report other than progress.
void JobHistoryDetailViewController::retry(platform::Control* pressed) {
    if (retryAwaitingStatus_ || !jobInfo_) return;
    auto reach = appService().internetReach();
    // Without a reachability object the retry goes ahead; only a definite answer of no network
    // stops it.
    if (reach && reach->currentReachabilityStatus() == platform::Reachability::NetworkStatus::NotReachable) {
        NotificationView::showNotificationTypeWithTimerDelegateShowView(
            platform::localizedString("notification9"), NotificationViewType::Error, true, {}, view());
        return;
    }
    if (pressed) pressed->setEnabled(false);
    // Raised before the facade is called, so a report that arrives during the call can lower it.
    // Raised afterwards, it would undo that and block the next retry.
    retryAwaitingStatus_ = true;
    notifyInformationOnMainThread(platform::localizedString("notification28"));
    appService().retryPrintJob(jobInfo_);
}

// Opens the web step that finishes the checkout. The address and title default to empty strings
// and the cookies to none, so the step is set up the same way with or without an entry.
void JobHistoryDetailViewController::finalizeJob(platform::Control*) {
    std::string url;
    std::string label;
    std::optional<std::string> cookies;
    if (jobInfo_) {
        // The entry the checkout card offers; without one the step opens
        // without an address and only offers the way back.
        if (const auto entry = checkoutTransaction(*jobInfo_)) {
            url = entry->url().value_or("");
            label = entry->label().value_or("");
            cookies = entry->cookies();
        }
    }
    auto step = ScreenCatalogue::shared().makeAs<JobFinalizeWebViewController>(
        JobFinalizeWebViewController::kInterfaceName);
    if (!step) return;
    step->setLoadURL(std::move(url));
    step->setTitleFromServer(std::move(label));
    step->setCookies(std::move(cookies));
    // Passed weakly, so the step does not keep this screen alive; the result comes back through
    // didFinalizeJobWithSuccess().
    step->setDelegate(weakSelf<JobFinalizeWebViewDelegate>());
    pushScreen(std::move(step));
}

// Works on the screen's own job and ignores the one passed in. An unsuccessful step changes
// nothing, so the checkout can be opened again.
void JobHistoryDetailViewController::didFinalizeJobWithSuccess(std::shared_ptr<JobInfo>, bool success) {
    if (!success || !jobInfo_) return;
    // The mark is set before the save and the rebuild, so the page built below already reads it.
    jobInfo_->setExternalReleaseDone(true);
    // A failed save is logged: the page shows the job as it is in memory.
    if (auto context = jobDetailContext()) context->saveOrLog("the finished checkout of a job");
    buildPage();
}

// Copies the links into plain values that can be used without touching the stored objects again.
// The list is emptied first, so a job without a service summary ends with no links rather than
// those of an earlier job.
void JobHistoryDetailViewController::populateSectionArray() {
    linksArray_.clear();
    if (!jobInfo_) return;
    auto summary = jobInfo_->ServiceInfo();
    if (!summary) return;
    for (const auto& link : summary->Links()) {
        if (!link) continue;
        linksArray_.push_back(LinkLocal{link->Type(), link->Data(), link->Text()});
    }
}

std::shared_ptr<Section> JobHistoryDetailViewController::getSectionSections(
    const std::string& type, const std::vector<std::shared_ptr<Section>>& sections) {
    return MoreAboutThis::sectionOfKind(type, sections);
}

namespace {

// Counts by kind beside the total. A file of another kind raises only the total, so the kinds may
// add up to less than files.
struct FileMix {
    int files = 0;
    int documents = 0;
    int images = 0;
    int spreadsheets = 0;
    int presentations = 0;
    int pdfs = 0;
};

// A null entry counts as a file too, and its kind is looked up with no name. No job gives all
// zeros.
FileMix fileMixOf(const std::shared_ptr<JobInfo>& job) {
    FileMix mix;
    if (!job) return mix;
    for (const auto& file : job->Files()) {
        ++mix.files;
        switch (PrintableContent::typeForFilename(file ? file->Name() : std::nullopt)) {
            case PrintableContentType::Image:
                ++mix.images;
                break;
            case PrintableContentType::PDF:
                ++mix.pdfs;
                break;
            // Word and rich text count as one kind, so a job that mixes the two still reads as
            // documents.
            case PrintableContentType::MicrosoftWord:
            case PrintableContentType::RichText:
                ++mix.documents;
                break;
            case PrintableContentType::MicrosoftExcel:
                ++mix.spreadsheets;
                break;
            case PrintableContentType::MicrosoftPowerpoint:
                ++mix.presentations;
                break;
            default:
                break;
        }
    }
    return mix;
}

// The icon and text key of the first kind all files are of.
std::pair<const char*, const char*> fileMixRow(const FileMix& mix) {
    // A kind is chosen only when it accounts for the whole total: 3 images of 3 files give the
    // image row, while 2 images and a PDF fall through to the general one. With no files the first
    // test compares 0 with 0, so an empty job gets the documents row.
    if (mix.documents == mix.files) return {"files_ico_doc_64_", "Submitted documents"};
    if (mix.images == mix.files) return {"files_ico_image_64_", "Submitted images"};
    if (mix.spreadsheets == mix.files) return {"files_ico_xls_64_", "Submitted spreadsheets"};
    if (mix.presentations == mix.files) return {"files_ico_ppt_64_", "Submitted presentations"};
    // PDFs have an icon of their own but share the text for documents.
    if (mix.pdfs == mix.files) return {"files_ico_pdf_64_", "Submitted documents"};
    return {"files_ico_all_", "Submitted files"};
}

}  // namespace

std::string JobHistoryDetailViewController::getWhatYouWillPrintIcon() const {
    return fileMixRow(fileMixOf(jobInfo_)).first;
}

// A single file is shown by its own name, and by an empty text if it has none. Several files, or
// no job, get the localized text that fileMixRow() picks, which matches the icon.
std::string JobHistoryDetailViewController::getWhatYouWillPrintText() const {
    if (jobInfo_) {
        const auto files = jobInfo_->Files();
        if (files.size() == 1 && files.front()) return files.front()->Name().value_or("");
    }
    return platform::localizedString(fileMixRow(fileMixOf(jobInfo_)).second);
}

// Shifts the blocks below the nearby panel by its growth and answers the page's new height. Null
// entries stand for blocks that are not on the page and are skipped.
double JobHistoryDetailViewController::moveViewsBelowPanel(
    const std::vector<std::shared_ptr<platform::View>>& views, const std::shared_ptr<platform::View>& partner,
    double change) {
    for (const auto& view : views) {
        if (!view) continue;
        auto frame = view->frame();
        frame.origin.y += change;
        view->setFrame(frame);
    }
    // Read after the loop, so a partner image that is among the views counts at its new place: a
    // bottom at 600 moved by 80 gives 680 plus the foot room. Without a partner image the answer
    // is the foot room alone.
    const double bottom = partner ? partner->frame().maxY() : 0;
    return bottom + kPageFootRoom;
}

// Remembers the growth as well as applying it: a rebuild starts with a closed panel, and build()
// reads this flag to open it again.
void JobHistoryDetailViewController::changedLocationsHeightTo(double change) {
    page_.moveBlocksBelowNearbyPanel(change);
    isNearbyExpanded_ = true;
}

}  // namespace lumora
