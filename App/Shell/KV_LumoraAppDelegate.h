#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Screens/ShellServices.h"
#include "App/Kit/Threads/BackgroundAction.h"
#include "App/Shell/AccountAnswer.h"
#include "Platform/Location/LocationManager.h"
#include "Platform/Runtime/BackgroundTasks.h"
#include "Platform/Runtime/OperationQueue.h"
#include "Platform/Runtime/Timer.h"
#include "Platform/Store/ObjectId.h"
#include "Platform/Store/SaveNotification.h"
#include "Platform/UI/AlertViewDelegate.h"
#include "Platform/UI/ApplicationDelegate.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Storyboard.h"
#include "Services/Helpers/LumoraTypes.h"
#include "Services/Listener/KVLumoraServiceProtocol.h"

namespace platform {
class ImageView;
class Window;
}  // namespace platform

namespace lumora {

class ActivateAppViewController;
class BoxManager;
class CustomActivityView;
class DashBoardViewController;
class DropboxManager;
class KVLumoraService;
class LMDirectory;
class SavedDataMerge;

// The hooks by which one product variant differs from another.
class KV_AppDelegate_customMethods {
public:
    virtual ~KV_AppDelegate_customMethods() = default;
    virtual void didInitAppRootController() = 0;
    virtual std::string appURLScheme() = 0;
    virtual bool handleCustomURL(const std::string& url) = 0;
    virtual std::string getPPLAppId() = 0;
    virtual void startDefaultActivationFlow() = 0;
    virtual void didInitFrameworkService() = 0;
};

// The application shell: builds the window and the two navigation stacks,
// holds the application-wide objects every screen reaches through
// instance(), configures the service facade once and answers the process's
// life-cycle events. One per run, made with std::make_shared and handed to
// the application object; main thread only, except where noted.
class KV_LumoraAppDelegate : public platform::ApplicationDelegate,
                             public KVLumoraServiceProtocol,
                             public platform::AlertViewDelegate,
                             public platform::LocationManagerDelegate,
                             public KV_AppDelegate_customMethods,
                             public ShellServices,
                             public std::enable_shared_from_this<KV_LumoraAppDelegate> {
public:
    // The user default holding the application's identifier at the cloud
    // print service; without a value it is kBuiltInPPLAppId.
    static constexpr const char* kPPLAppIdKey = "LumoraPPLAppId";
    static constexpr const char* kBuiltInPPLAppId = "4c7a91e2";
    static constexpr const char* kStoryboardName = "StoryboardKVAC";
    static constexpr const char* kAppName = "KV Lumora Enterprise";

    KV_LumoraAppDelegate();
    ~KV_LumoraAppDelegate() override;

    // The application object's delegate when it is a shell, else nothing.
    static std::shared_ptr<KV_LumoraAppDelegate> instance();

    // Application delegate.
    bool applicationDidFinishLaunchingWithOptions(platform::Application&,
                                                  const platform::LaunchOptions&) override;
    bool applicationOpenUrl(platform::Application&, const std::string& url,
                            const std::string& source) override;
    void applicationDidBecomeActive(platform::Application&) override;
    void applicationDidEnterBackground(platform::Application&) override;
    void applicationWillTerminate(platform::Application&) override;
    void applicationDidReceiveLocalNotification(platform::Application&,
                                                const platform::LocalNotification&) override;

    // The launch.
    void customizeAppearance();
    void appDidFinishLaunching(const platform::LaunchOptions& options);
    void initializeFrameworkService(bool firstStart);

    // Location.
    void locationManagerDidUpdateToLocation(platform::LocationManager&, const platform::Location& newLocation,
                                            const std::optional<platform::Location>& oldLocation) override;
    void locationManagerDidChangeAuthorizationStatus(platform::LocationManager&,
                                                     platform::LocationAuthorizationStatus) override;

    // Hooks.
    void didInitAppRootController() override {}
    std::string appURLScheme() override { return "lumora"; }
    bool handleCustomURL(const std::string&) override { return false; }
    std::string getPPLAppId() override;
    // The terms first, then the service selection while no service is on.
    void startDefaultActivationFlow() override;
    void didInitFrameworkService() override {}

    // Saved data: every save's report is queued on the main thread (the
    // saving thread waits) and merged into the main data context when a
    // screen or the shell asks, under mergeLock().
    virtual void registerCoreDataSaveNotification();
    void unregisterCoreDataSaveNotification();
    void contextDidSave(const platform::SaveNotification& notification);
    void reloadRowsWithSave(const platform::SaveNotification& notification);
    // On the main thread (waiting when called elsewhere).
    void mergePendingSaveNotifications() override;
    void mergePendingSaveNotificationsMT();
    std::vector<platform::SaveNotification> pendingContextSaveNotifications() const;

    // Facade notifications.
    void connectionError(const platform::Error& error) override;
    void connectionTimeout(const platform::Error& error) override;
    void connectionStatusChange(const std::shared_ptr<platform::Reachability>& reachability) override;
    void directoryAuthenticationStatusChange(
        const std::shared_ptr<AuthorizationDelegateArguments>& arguments) override;
    void directorySyncStatusChange(const std::shared_ptr<DirectorySyncDelegateArguments>& arguments) override;
    void jobSettingsRequestStatusChange(
        const std::shared_ptr<JobSettingsDelegateArguments>& arguments) override;
    void showNotificationMessage(const std::shared_ptr<PPLResponseHeader>& header) override;
    void printJobStatusChange(const std::shared_ptr<PrintJobDelegateArguments>& arguments) override;

    // Notices (main thread).
    void showSuccessNotificationMainThread(const std::string& message);
    void showSuccessNotification(const std::string& message) override {
        showSuccessNotificationMainThread(message);
    }
    void showErrorNotificationMainThread(const std::string& message);
    void connectionErrorMainThread();
    void connectionTimeoutMainThread();
    // A job's progress as a local notification: status, and the job's row
    // in the store when the payload carried one.
    void printJobStatusChangeMT(PrintJobNotificationStatus status, std::optional<platform::ObjectId> job);
    // Opens the details of the stored job; false when there is no such job
    // (or a tablet's sheet of them was refused, which the log tells).
    virtual bool showJobDetailsWithJobId(const std::string& jobId);

    // Incoming links and the activation flows.
    virtual bool handleApplicationOpenURLSourceApplication(const std::string& url, const std::string& source);
    bool checkForLicenseTerms();
    bool isAtLeastOneServiceEnabled() override;
    void openServiceSelection() override;
    void showAuthenticationFlow(bool toRoot) override;
    void hideAuthenticationFlow() override;
    // The same, running `then` once the flow has left the screen.
    void hideAuthenticationFlowThen(std::function<void()> then);
    void showActivityIndicator() override;
    void awaitAccountAnswer(const std::shared_ptr<platform::ViewController>& screen,
                            AccountRequest request) override;
    void getUserTag(const std::string& directoryType,
                    const std::shared_ptr<platform::ViewController>& screen) override;
    bool activatePPL(bool showBack = false);
    bool activateEnterprise(bool showBack = false);
    bool activateKVAC(bool showBack = false);
    bool activateDirectoryType(const std::string& type, bool showBack) override;
    // An authentication status of the directory, ending `request` (the
    // facade's number; kNoAccountRequest: a status that ends no request).
    void authArgsParse(PPLAuthorizationStatus status, std::optional<platform::ObjectId> directory,
                       AccountRequest request = kNoAccountRequest);
    std::string getAuthenticationErrorMessage(const std::shared_ptr<LMDirectory>& directory,
                                              PPLAuthorizationStatus status) const;
    // The wait box tells `message`, for `asker`'s work or as the shell's own.
    void notifyUserActivViewMT(const std::string& message,
                               const std::shared_ptr<platform::ViewController>& asker = nullptr);
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int index) override;
    // The enterprise server screen the enterprise flow starts with.
    virtual std::shared_ptr<platform::ViewController> makeEnterpriseServerScreen(bool showBack);
    std::shared_ptr<ActivateAppViewController> activateAppViewController() const {
        return activateAppViewController_;
    }
    void setActivateAppViewController(std::shared_ptr<ActivateAppViewController> vc) {
        activateAppViewController_ = std::move(vc);
    }

    // The shell's data.
    std::shared_ptr<platform::Window> window() const { return window_; }
    std::shared_ptr<platform::NavigationController> navControl() const override { return navControl_; }
    std::shared_ptr<platform::NavigationController> authNavControl() const { return authNavControl_; }
    std::shared_ptr<const platform::Storyboard> authenticationStoryboard() const { return authStoryboard_; }
    std::shared_ptr<DashBoardViewController> dashViewController() const { return dashViewController_; }
    std::shared_ptr<platform::ViewController> moreViewController() const { return moreViewController_; }
    void setMoreViewController(std::shared_ptr<platform::ViewController> vc) override {
        moreViewController_ = std::move(vc);
    }
    void dismissSettingsPopover() override;
    std::shared_ptr<CustomActivityView> activityIndicator() const override { return activityIndicator_; }
    // The directory whose activation awaits its synchronisation, as the
    // main data context holds it (main thread).
    std::shared_ptr<LMDirectory> currentAuthentication() const { return currentAuthentication_; }
    void setCurrentAuthentication(std::shared_ptr<LMDirectory> d) override {
        currentAuthentication_ = std::move(d);
    }
    std::shared_ptr<platform::LocationManager> locationManager() const { return locationManager_; }
    DropboxManager* dropboxManager() const override { return dropboxManager_.get(); }
    BoxManager* boxManager() const override { return boxManager_; }
    // Written once on the main thread, read by the becoming-active waits.
    bool frameworkInitialized() const { return frameworkInitialized_->load(); }
    std::recursive_mutex& mergeLock() const override { return *mergeLock_; }
    const std::shared_ptr<SavedDataMerge>& savedDataMerge() const { return savedDataMerge_; }
    std::string sourceToPrint() const override { return sourceToPrint_; }
    void setSourceToPrint(std::string source) override { sourceToPrint_ = std::move(source); }
    std::shared_ptr<platform::ImageView> splashView() const { return splashView_; }
    const std::vector<KVACFile>& kvacSelectedFiles() const override { return kvacSelectedFiles_; }
    void setKvacSelectedFiles(std::vector<KVACFile> files) override { kvacSelectedFiles_ = std::move(files); }
    std::shared_ptr<platform::Timer> jobHistoryUpdateTimer() const override { return jobHistoryUpdateTimer_; }
    void setJobHistoryUpdateTimer(std::shared_ptr<platform::Timer> timer) override {
        jobHistoryUpdateTimer_ = std::move(timer);
    }
    // Whether this launch was the installation's first.
    bool isFirstStart() const { return firstStart_; }

    // The facade the shell configures: the process's one unless a test gives
    // its own before the launch.
    void setService(KVLumoraService* service) { service_ = service; }
    KVLumoraService& service() const override;

    // The print tasks queued at the facade (a seam for tests).
    virtual std::int64_t queuedPrintJobs();

    // Waits for the directory synchronisations started on becoming active to
    // begin (tests); answers how many are still waiting.
    std::size_t pendingSyncWaits() const;
    // Background tasks waiting for the print queue to empty (tests).
    std::size_t pendingPrintWaits() const;

private:
    // Whether the authentication navigation is on screen.
    bool authenticationFlowShown() const;
    void showConnectionBanner(const char* key);
    bool isCurrentAuthenticationOfType(const std::optional<std::string>& type) const;
    // Pushes a screen on the authentication navigation.
    void pushAuthenticationScreen(std::shared_ptr<platform::ViewController> screen, bool animated);
    std::shared_ptr<platform::ViewController> authenticationTop() const;
    bool handleActivationLink(const std::string& query);
    // Closes whatever wait box is up once the main loop turns: the
    // account is reset, whoever's work was out.
    void closeActivityIndicatorLater();
    // The wait box of the account work that was answered: the box of the
    // screen whose work it was, or the shell's own; never a box that other
    // work holds. Now, or once the main loop turns.
    void closeAnsweredBox(const std::shared_ptr<platform::ViewController>& asker);
    void closeAnsweredBoxLater(const std::shared_ptr<platform::ViewController>& asker);
    // What an answer dropped for a screen that has gone still does to the
    // account: an activation is followed by the synchronisation, an
    // enterprise directory that is no longer valid is signed out.
    void keepAccountEffects(PPLAuthorizationStatus status, const std::shared_ptr<LMDirectory>& directory);
    void pushSignUpScreen(const char* interface, bool showBack, bool animated);
    void pushActivationCodeScreen(const char* interface, bool animated);
    void showShellAlert(const std::string& titleKey, const std::string& messageKey,
                        const std::string& buttonKey, int tag);
    void endBackgroundTaskOncePrintsLeft(platform::BackgroundTaskIdentifier identifier);
    // Ends the task when no print is queued; true when nothing is left to wait for.
    bool endBackgroundTaskIfPrintsLeft(platform::BackgroundTaskIdentifier identifier);

    KVLumoraService* service_ = nullptr;
    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<platform::NavigationController> navControl_;
    std::shared_ptr<platform::NavigationController> authNavControl_;
    std::shared_ptr<const platform::Storyboard> authStoryboard_;
    std::shared_ptr<DashBoardViewController> dashViewController_;
    std::shared_ptr<platform::ViewController> moreViewController_;
    std::shared_ptr<CustomActivityView> activityIndicator_;
    std::shared_ptr<LMDirectory> currentAuthentication_;
    AccountAnswer accountAnswer_;
    std::shared_ptr<platform::LocationManager> locationManager_;
    std::unique_ptr<DropboxManager> dropboxManager_;
    BoxManager* boxManager_ = nullptr;  // the one shared holder
    std::shared_ptr<std::atomic<bool>> frameworkInitialized_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> stopping_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::recursive_mutex> mergeLock_ = std::make_shared<std::recursive_mutex>();
    std::shared_ptr<SavedDataMerge> savedDataMerge_;
    std::shared_ptr<ActivateAppViewController> activateAppViewController_;
    std::string sourceToPrint_;
    std::shared_ptr<platform::ImageView> splashView_;
    std::vector<KVACFile> kvacSelectedFiles_;
    std::shared_ptr<platform::Timer> jobHistoryUpdateTimer_;
    bool firstStart_ = false;
    bool listening_ = false;
    // One serial queue per becoming-active, kept until the shell goes.
    std::vector<std::unique_ptr<platform::OperationQueue>> syncWaitQueues_;
    // The main-loop checks that end a background task once the prints left.
    std::map<platform::BackgroundTaskIdentifier, std::shared_ptr<platform::Timer>> printWaits_;
    // Brings the facade's reports and the shell's deferred steps to the
    // main thread, while the shell lives.
    BackgroundAction reports_;
};

}  // namespace lumora
