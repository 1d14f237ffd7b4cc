// The shell's saved-data merge, its reactions to the facade's notifications
// and the local notifications of print jobs.
#include <algorithm>

#include "App/Dashboard/DashBoardViewController.h"
#include "App/Kit/AppAdditions.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Screens/UserDefaultKeys.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "App/Settings/MoreViewController.h"
#include "App/Shell/KV_LumoraAppDelegate.h"
#include "App/Shell/SavedDataMerge.h"
#include "Jobs/Detail/JobHistoryDetailViewController.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Store/FetchRequest.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/LocalNotification.h"
#include "Platform/UI/SplitViewController.h"
#include "Platform/UI/Window.h"
#include "Services/Connectivity/HttpConnection.h"
#include "Services/DataModel/Capability.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Helpers/LumoraTypes.h"
#include "Services/Helpers/PPLConfigurationConstants.h"
#include "Services/Helpers/TextCompare.h"
#include "Services/Listener/AuthorizationDelegateArguments.h"
#include "Services/Listener/DirectorySyncDelegateArguments.h"
#include "Services/Listener/PrintJobDelegateArguments.h"
#include "Services/Parsers/PPLResponseHeader.h"

namespace lumora {

namespace {

constexpr const char* kJobListClass = "JobHistoryViewController";
constexpr const char* kJobDetailClass = "JobHistoryDetailViewController";

std::shared_ptr<platform::ViewController> mainTop(
    const std::shared_ptr<platform::NavigationController>& nav) {
    return nav ? nav->topViewController() : nullptr;
}

bool isJobListOnTop(const std::shared_ptr<platform::NavigationController>& nav) {
    auto top = mainTop(nav);
    return top && top->className() == kJobListClass;
}

void showPlainAlert(const std::string& title, const std::string& message) {
    auto alert = std::make_shared<platform::AlertView>(
        title, message, std::weak_ptr<platform::AlertViewDelegate>{}, platform::localizedString("Dismiss"),
        std::vector<std::string>{});
    alert->show();
}

}  // namespace

// ---- Saved data ----

void KV_LumoraAppDelegate::registerCoreDataSaveNotification() {
    if (!savedDataMerge_) savedDataMerge_ = std::make_shared<SavedDataMerge>(mergeLock_);
    savedDataMerge_->startObserving();
}

void KV_LumoraAppDelegate::unregisterCoreDataSaveNotification() {
    if (savedDataMerge_) savedDataMerge_->stopObserving();
}

void KV_LumoraAppDelegate::contextDidSave(const platform::SaveNotification& notification) {
    reports_.send([this, &notification] { reloadRowsWithSave(notification); });
}

void KV_LumoraAppDelegate::reloadRowsWithSave(const platform::SaveNotification& notification) {
    if (!savedDataMerge_) savedDataMerge_ = std::make_shared<SavedDataMerge>(mergeLock_);
    savedDataMerge_->queue(notification);
}

void KV_LumoraAppDelegate::mergePendingSaveNotifications() {
    reports_.send([this] { mergePendingSaveNotificationsMT(); });
}

void KV_LumoraAppDelegate::mergePendingSaveNotificationsMT() {
    if (!savedDataMerge_) return;
    auto main = DataModelService::sharedDataModelService().managedObjectContext();
    if (main) savedDataMerge_->mergeInto(*main);
}

std::vector<platform::SaveNotification> KV_LumoraAppDelegate::pendingContextSaveNotifications() const {
    return savedDataMerge_ ? savedDataMerge_->pending() : std::vector<platform::SaveNotification>{};
}

// ---- Notices ----

void KV_LumoraAppDelegate::showSuccessNotificationMainThread(const std::string& message) {
    // The work that succeeded closed its own box; a screen's work that is
    // still out keeps its own.
    if (activityIndicator_) activityIndicator_->closeIfOfNoScreen();
    // The banner goes on once the sheet has left, so that the screen the
    // sheet uncovers does not lie over it.
    std::weak_ptr<platform::NavigationController> nav = navControl_;
    hideAuthenticationFlowThen([nav, message] {
        auto main = nav.lock();
        if (!main) return;
        // Each activation is told by a banner of its own: an earlier one's,
        // still up, goes rather than being kept on for this one (a second
        // account activated within its time).
        NotificationView::showNewNotificationTypeWithTimerShowView(message, NotificationViewType::Success,
                                                                   true, main->view());
    });
    if (auto more = std::dynamic_pointer_cast<MoreViewController>(moreViewController_)) {
        // The settings screen shows the accounts; it reads them again.
        more->reloadTableLater();
    }
}

void KV_LumoraAppDelegate::showErrorNotificationMainThread(const std::string& message) {
    if (!authNavControl_) return;
    NotificationView::showNotificationTypeWithTimerDelegateShowView(message, NotificationViewType::Error,
                                                                    true, {}, authNavControl_->view());
}

bool KV_LumoraAppDelegate::authenticationFlowShown() const {
    return authNavControl_ && authNavControl_->presentingViewController() != nullptr;
}

void KV_LumoraAppDelegate::connectionErrorMainThread() {
    showConnectionBanner("notification13");
}

void KV_LumoraAppDelegate::connectionTimeoutMainThread() {
    showConnectionBanner("notification14");
}

void KV_LumoraAppDelegate::showConnectionBanner(const char* key) {
    // Any task's connection (a background upload's too) ends here: a
    // screen's account work that failed so is told by its own failure
    // status, which closes that screen's box; this closes only the shell's.
    if (activityIndicator_) activityIndicator_->closeIfOfNoScreen();
    if (!dashViewController_) return;
    // Over the main navigation while no sign-up sheet is up.
    auto host = !authenticationFlowShown() && dashViewController_->navigationController()
                    ? dashViewController_->navigationController()->view()
                    : dashViewController_->view();
    // The screen whose exchange failed may say so itself: this notice then
    // gives way to its banner.
    NotificationView::showGeneralNotificationTypeWithTimerShowView(platform::localizedString(key),
                                                                   NotificationViewType::Error, true, host);
}

// ---- Facade notifications ----

void KV_LumoraAppDelegate::connectionError(const platform::Error& error) {
    // A server the user trusted that now shows another certificate is
    // refused on purpose: the user is told so, not of a failed connection.
    const bool certificateChanged = error.domain == HttpConnection::kCertificateDomain &&
                                    error.code == HttpConnection::kCertificateCode &&
                                    error.description == HttpConnection::kCertificateChangedDescription;
    reports_.send([this, certificateChanged] {
        if (certificateChanged) {
            showConnectionBanner("notification90");
        } else {
            connectionErrorMainThread();
        }
    });
}

void KV_LumoraAppDelegate::connectionTimeout(const platform::Error&) {
    reports_.send([this] { connectionTimeoutMainThread(); });
}

void KV_LumoraAppDelegate::connectionStatusChange(
    const std::shared_ptr<platform::Reachability>& reachability) {
    using Status = platform::Reachability::NetworkStatus;
    const auto status = reachability ? reachability->currentReachabilityStatus() : Status::NotReachable;
    if (status == Status::ReachableViaWiFi || status == Status::ReachableViaWWAN) return;
    // An earlier network alert goes before the new one.
    for (const auto& window : platform::Application::sharedApplication().windows()) {
        if (!window || window->subviews().empty()) continue;
        if (auto alert = std::dynamic_pointer_cast<platform::AlertView>(window->subviews().front())) {
            alert->dismissWithClickedButtonIndex(0, true);
        }
    }
    showPlainAlert(platform::localizedString("Warning"), platform::localizedString("notification9"));
}

void KV_LumoraAppDelegate::directoryAuthenticationStatusChange(
    const std::shared_ptr<AuthorizationDelegateArguments>& arguments) {
    if (!arguments) return;
    // The directory belongs to the posting task: only its row crosses.
    const auto status = arguments->status();
    std::optional<platform::ObjectId> directory;
    if (arguments->directory()) directory = arguments->directory()->objectId();
    reports_.post([this, status, directory, request = arguments->request()] {
        authArgsParse(status, directory, request);
    });
}

void KV_LumoraAppDelegate::directorySyncStatusChange(
    const std::shared_ptr<DirectorySyncDelegateArguments>& arguments) {
    if (!arguments) return;
    const auto status = arguments->status();
    // What the payload's directory says is read here, on its own thread.
    std::optional<std::string> type;
    bool wantsJobSettings = false;
    if (const auto& directory = arguments->directory()) {
        type = directory->Type();
        if (auto capabilities = directory->Capabilities())
            wantsJobSettings = capabilities->JobSettings().value_or(0) > 0;
    }
    // The synchronisation after an activation answers the screen that
    // activated (nothing: the shell's own activation): one that has gone
    // hears nothing of it. Any other synchronisation is the shell's own.
    // Main thread.
    struct SyncAnswer {
        bool afterActivation = false;
        bool actOn = true;
        std::shared_ptr<platform::ViewController> asker;
    };
    auto answerOfSync = [this, &type] {
        SyncAnswer answer;
        answer.afterActivation = isCurrentAuthenticationOfType(type);
        if (!answer.afterActivation) return answer;
        auto taken = accountAnswer_.take(kSyncAfterActivation, activityIndicator_,
                                         "the synchronisation after an activation");
        answer.actOn = taken.actOn;
        answer.asker = std::move(taken.screen);
        if (!answer.actOn) currentAuthentication_.reset();
        return answer;
    };
    if (status == DirectorySyncStatus::Failed) {
        // currentAuthentication is the main thread's: compared and cleared there.
        reports_.send([this, &answerOfSync] {
            const auto answer = answerOfSync();
            if (!answer.actOn) return;
            closeAnsweredBoxLater(answer.asker);
            if (!authenticationFlowShown()) return;
            showErrorNotificationMainThread(platform::localizedString("notification16"));
            if (answer.afterActivation) currentAuthentication_.reset();
        });
    } else if (status == DirectorySyncStatus::Done) {
        reports_.send([this, &answerOfSync] {
            const auto answer = answerOfSync();
            if (!answer.afterActivation || !answer.actOn) return;
            closeAnsweredBox(answer.asker);
            showSuccessNotificationMainThread(platform::localizedString("notification15"));
            currentAuthentication_.reset();
        });
        if (wantsJobSettings) service().getJobSettings();
    }
}

bool KV_LumoraAppDelegate::isCurrentAuthenticationOfType(const std::optional<std::string>& type) const {
    if (!currentAuthentication_ || !type) return false;
    const auto own = currentAuthentication_->Type();
    return own && equalsIgnoringCase(*own, *type);
}

void KV_LumoraAppDelegate::jobSettingsRequestStatusChange(
    const std::shared_ptr<JobSettingsDelegateArguments>&) {}

void KV_LumoraAppDelegate::showNotificationMessage(const std::shared_ptr<PPLResponseHeader>& header) {
    if (!header) return;
    const auto message = header->statusOptionalMessage();
    if (!message || message->empty()) return;
    const auto title = PPLConfigurationConstants::PPLResponseStatusSeverityString(header->statusSeverity());
    reports_.post([title, text = *message] { showPlainAlert(title, text); });
}

void KV_LumoraAppDelegate::printJobStatusChange(const std::shared_ptr<PrintJobDelegateArguments>& arguments) {
    if (!arguments) return;
    const auto status = arguments->status();
    std::optional<platform::ObjectId> job;
    if (arguments->job()) job = arguments->job()->objectId();
    reports_.post([this, status, job] { printJobStatusChangeMT(status, job); });
}

// ---- Job notifications ----

void KV_LumoraAppDelegate::printJobStatusChangeMT(PrintJobNotificationStatus status,
                                                  std::optional<platform::ObjectId> jobRow) {
    using S = PrintJobNotificationStatus;
    const bool ready = status == S::JobReady;
    const bool failed = status == S::ReadyWaitEnded || status == S::CloseFailed ||
                        status == S::CreateFailed || status == S::UploadFailed;
    if (!ready && !failed) return;
    mergePendingSaveNotifications();

    // A job deleted since the notification was posted counts as no job.
    std::shared_ptr<JobInfo> job;
    if (jobRow) {
        auto main = DataModelService::sharedDataModelService().managedObjectContext();
        if (main) job = main->objectWithId<JobInfo>(*jobRow);
    }
    platform::LocalNotification notification;
    if (ready) {
        const auto code = job ? job->ReleaseCode() : std::nullopt;
        notification.alertBody = code && !code->empty() ? platform::localizedFormat("hint72", *code)
                                                        : platform::localizedString("hint73");
    } else {
        notification.alertBody = platform::localizedString("hint74");
    }
    notification.alertAction = platform::localizedString("Show me");
    notification.soundName = platform::LocalNotification::defaultSoundName;
    auto& app = platform::Application::sharedApplication();
    if (!isJobListOnTop(navControl_)) app.setApplicationIconBadgeNumber(app.applicationIconBadgeNumber() + 1);
    if (job) {
        if (const auto id = job->JobId()) notification.userInfo[kJobKey] = *id;
    }
    app.presentLocalNotificationNow(notification);
}

void KV_LumoraAppDelegate::applicationDidReceiveLocalNotification(platform::Application& app,
                                                                  const platform::LocalNotification& n) {
    // Only a notification the user tapped to come back opens the job.
    if (app.applicationState() != platform::ApplicationState::Inactive) return;
    if (const auto job = n.userInfo.find(kJobKey); job != n.userInfo.end())
        showJobDetailsWithJobId(job->second);
}

bool KV_LumoraAppDelegate::showJobDetailsWithJobId(const std::string& jobId) {
    if (!navControl_) return false;
    auto main = DataModelService::sharedDataModelService().managedObjectContext();
    if (!main) return false;
    const auto jobs = main->fetch<JobInfo>(
        platform::FetchRequest("JobHistory", platform::Predicate::parse("JobId == %@", {jobId})));
    if (jobs.empty()) return false;
    ScreenRequest request;
    request.job = jobs.front();
    auto details = ScreenCatalogue::shared().make(kJobDetailClass, request);
    if (AppAdditions::isTablet()) {
        // In a sheet of its own: its way back is the home button.
        if (auto screen = std::dynamic_pointer_cast<JobHistoryDetailViewController>(details))
            screen->setHideBackButton(true);
        // The settings' popover goes too, with the sheets its screens
        // present (a Box sign-in, cancelled): the details are then the one
        // sheet in front, as the activation switches leave it.
        dismissSettingsPopover();
        if (dashViewController_) AppAdditions::forceHome(*dashViewController_, false);
        navControl_->popToRootViewControllerAnimated(false);
        if (!std::dynamic_pointer_cast<platform::SplitViewController>(navControl_->topViewController())) {
            navControl_->setNavigationBarHidden(false, true);
        }
        return dashViewController_ &&
               AppAdditions::presentModalNavigationController(*dashViewController_, details);
    } else {
        auto top = mainTop(navControl_);
        if (top && top->className() == kJobDetailClass) navControl_->popViewControllerAnimated(false);
        navControl_->pushViewController(details, true);
    }
    return true;
}

}  // namespace lumora
