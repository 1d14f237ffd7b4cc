#include "App/Shell/KV_LumoraAppDelegate.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include "App/Dashboard/DashBoardViewController.h"
#include "App/Kit/AppAdditions.h"
#include "App/Kit/Cloud/BoxManager.h"
#include "App/Kit/Cloud/CloudStorageHolders.h"
#include "App/Kit/Cloud/DropboxManager.h"
#include "App/Kit/Helpers/AppDimensions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Screens/UserDefaultKeys.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "App/Kit/Widgets/LMNavigationBar.h"
#include "App/SecureStore/KeychainAppService.h"
#include "App/Shell/SavedDataMerge.h"
#include "App/Shell/ScreenRegistration.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Runtime/BackgroundTasks.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/Appearance.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/RatingPrompt.h"
#include "Platform/UI/Window.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/Facade/KVLumoraService.h"

namespace lumora {

namespace {

constexpr const char* kFirstRunKey = "FirstRun";
constexpr const char* kFirstRunValue = "1strun";
constexpr double kLocationAccuracyMetres = 10;
const platform::Duration kSyncWaitStep = platform::milliseconds(200);
const platform::Duration kPrintWaitStep = platform::milliseconds(200);

}  // namespace

KV_LumoraAppDelegate::KV_LumoraAppDelegate() = default;

KV_LumoraAppDelegate::~KV_LumoraAppDelegate() {
    stopping_->store(true);
    syncWaitQueues_.clear();  // each wait sees the stop at its next step and ends
}

std::shared_ptr<KV_LumoraAppDelegate> KV_LumoraAppDelegate::instance() {
    return std::dynamic_pointer_cast<KV_LumoraAppDelegate>(
        platform::Application::sharedApplication().delegate());
}

KVLumoraService& KV_LumoraAppDelegate::service() const {
    return service_ ? *service_ : KVLumoraService::sharedKVLumoraService();
}

bool KV_LumoraAppDelegate::applicationDidFinishLaunchingWithOptions(platform::Application&,
                                                                    const platform::LaunchOptions& options) {
    appDidFinishLaunching(options);
    return true;
}

bool KV_LumoraAppDelegate::applicationOpenUrl(platform::Application&, const std::string& url,
                                              const std::string& source) {
    return handleApplicationOpenURLSourceApplication(url, source);
}

void KV_LumoraAppDelegate::customizeAppearance() {
    auto& bar = platform::Appearance::navigationBar();
    platform::TextAttributes title;
    title.textColor = InterfaceHelper::mediumGrayColor();
    title.textShadowColor = platform::Color{0, 0, 0, 0};
    title.textShadowOffset = platform::Size{0, 0};
    bar.titleTextAttributes = title;
    const auto white = platform::Color::fromRgb(255, 255, 255);
    if (platform::Appearance::navigationBarOffersBarTintColor()) bar.barTintColor = white;
    bar.tintColor = white;
    // The device's system version, as the appearance proxies read it.
    if (platform::compareVersions(platform::DeviceState::current().profile.systemVersion, "7.0") >= 0) {
        bar.tintColor = InterfaceHelper::kvBlueColor();
    }
    auto& tab = platform::Appearance::tabBarItem();
    platform::TextAttributes normal;
    normal.textColor = InterfaceHelper::mediumGrayColor();
    platform::TextAttributes selected;
    selected.textColor = InterfaceHelper::kvBlueColor();
    tab.titleTextAttributes[platform::ControlStateNormal] = normal;
    tab.titleTextAttributes[platform::ControlStateSelected] = selected;
}

void KV_LumoraAppDelegate::appDidFinishLaunching(const platform::LaunchOptions& options) {
    auto& app = platform::Application::sharedApplication();
    registerApplicationScreens();
    // The orientations the application declares: a phone stays upright
    // whatever a screen of its own answers (a sheet that answers the
    // platform's default among them), a tablet turns every way.
    app.setSupportedInterfaceOrientations(AppAdditions::supportedInterfaceOrientations());
    // 1-3: appearance, window, dashboard inside the main navigation.
    customizeAppearance();
    window_ = std::make_shared<platform::Window>(app.screenBounds());
    window_->setBackgroundPatternImage("bkg_full_");
    dashViewController_ =
        ScreenCatalogue::shared().makeAs<DashBoardViewController>("DashBoardViewController");
    navControl_ = AppNavigationController::withRoot(dashViewController_);
    navControl_->setNavigationBarTranslucent(false);
    window_->setRootViewController(navControl_);

    // 4: the splash fades out over the first screen.
    const bool tall = std::fabs(app.screenBounds().height() - 568) < 2.220446049250313e-16;
    splashView_ = std::make_shared<platform::ImageView>(window_->bounds());
    splashView_->setImageNamed(tall ? "Default-568h" : "Default");
    splashView_->setUserInteractionEnabled(false);
    window_->addSubview(splashView_);
    window_->makeKeyAndVisible();
    auto splash = splashView_;
    // Faded out, it leaves the window: a view of no screen left there would
    // stand in front of every screen as if laid over them.
    platform::View::animateWithDuration(
        0.5, [splash] { splash->setAlpha(0); }, [splash](bool) { splash->removeFromSuperview(); });

    // 5-8: merge lock, wait box, authentication navigation, hook.
    mergeLock_ = std::make_shared<std::recursive_mutex>();
    savedDataMerge_ = std::make_shared<SavedDataMerge>(mergeLock_);
    activityIndicator_ = std::make_shared<CustomActivityView>(platform::localizedString("Please wait"),
                                                              platform::localizedString("Loading..."));
    auto loaded = platform::Storyboard::loadNamed(kStoryboardName);
    if (loaded.ok()) {
        authStoryboard_ = loaded.storyboard;
        authNavControl_ = std::dynamic_pointer_cast<platform::NavigationController>(
            authStoryboard_->instantiateInitialViewController());
        if (authNavControl_) {
            authNavControl_->setNavigationBarTranslucent(false);
            LMNavigationBar::adopt(*authNavControl_);
        }
    }
    didInitAppRootController();

    // 9-10: badge, and the job of a tapped notification.
    app.setApplicationIconBadgeNumber(0);
    if (options.localNotification) {
        const auto& info = options.localNotification->userInfo;
        if (const auto job = info.find(kJobKey); job != info.end()) showJobDetailsWithJobId(job->second);
    }

    // 11: the job folders' parent.
    std::error_code ignored;
    std::filesystem::create_directory(platform::FileManagerPaths::libraryDirectory() / "Print", ignored);

    // 12-14: first start, cloud-storage sign-in holders.
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    firstStart_ = !defaults.hasKey(kFirstRunKey);
    if (firstStart_) {
        KeychainAppService::resetKeychain();
        defaults.setString(kFirstRunKey, kFirstRunValue);
    }
    dropboxManager_ = std::make_unique<DropboxManager>();
    if (firstStart_) dropboxManager_->unlinkAll();
    // The one shared holder, started when first made; a later launch of the
    // same process reads the settings again.
    boxManager_ = &BoxManager::sharedManager();
    boxManager_->reloadSettings();
    if (firstStart_) boxManager_->logoutFromBox();

    // 15-16: saved-data observation, then the framework after this launch.
    registerCoreDataSaveNotification();
    reports_.post([this, first = firstStart_] { initializeFrameworkService(first); });

    // 17: the rating prompt asks after one finished job, never by uses.
    platform::RatingPromptSettings rating;
    rating.usesUntilPrompt = std::numeric_limits<std::uint64_t>::max();
    rating.significantEventsUntilPrompt = 1;
    rating.promptAtLaunch = false;
    rating.daysUntilPrompt = -1.0;
    rating.daysBeforeReminding = 0.0416;
    rating.applicationName = kAppName;
    rating.promptAgainForEachNewVersion = true;
    platform::RatingPrompt::shared().setSettings(rating);
}

std::string KV_LumoraAppDelegate::getPPLAppId() {
    return platform::UserDefaults::standardUserDefaults()
        .stringForKey(kPPLAppIdKey)
        .value_or(kBuiltInPPLAppId);
}

void KV_LumoraAppDelegate::initializeFrameworkService(bool) {
    if (DataModelService::willMigrateCoreData()) {
        activityIndicator_->show();
        platform::RunLoop::main().runFor(platform::seconds(1.0));
    }
    auto& facade = service();
    facade.setAppVersion(InterfaceHelper::getAppVersion());
    facade.setPplAppId(getPPLAppId());
    currentAuthentication_.reset();

    locationManager_ = std::make_shared<platform::LocationManager>();
    locationManager_->setDelegate(
        std::static_pointer_cast<platform::LocationManagerDelegate>(shared_from_this()));
    locationManager_->setDesiredAccuracy(kLocationAccuracyMetres);
    locationManager_->startUpdatingLocation();
    if (platform::LocationManager::offersWhenInUseRequest())
        locationManager_->requestWhenInUseAuthorization();
    facade.setCurrentLocation(locationManager_->location());

    facade.addDelegate(std::static_pointer_cast<KVLumoraServiceProtocol>(shared_from_this()));
    listening_ = true;
    frameworkInitialized_->store(true);
    didInitFrameworkService();
    startDefaultActivationFlow();
    reports_.post([box = activityIndicator_] { box->close(); });
}

void KV_LumoraAppDelegate::applicationDidBecomeActive(platform::Application& app) {
    if (navControl_ && navControl_->topViewController() &&
        navControl_->topViewController()->className() == "JobHistoryViewController") {
        app.setApplicationIconBadgeNumber(0);
    }
    if (locationManager_) locationManager_->startUpdatingLocation();

    // A wait of its own at every becoming-active: the directories are
    // synchronised once the framework has its identity. The synchronisation
    // itself starts on the main thread, since it reads the directories from
    // the main data context, which the screens write there.
    auto queue = std::make_unique<platform::OperationQueue>("lumora.shell.syncWait", 1);
    auto initialized = frameworkInitialized_;
    auto stopping = stopping_;
    KVLumoraService* facade = &service();
    queue->addOperation([initialized, stopping, facade, token = reports_.token()] {
        while (!stopping->load()) {
            if (initialized->load() && !facade->pplAppId().empty()) {
                // The shell ends on the main thread too, so a stop seen
                // there holds until the synchronisation has started.
                token.post([stopping, facade] {
                    if (!stopping->load()) facade->syncDirectories();
                });
                return;
            }
            platform::Runtime::sleepFor(kSyncWaitStep);
        }
    });
    syncWaitQueues_.push_back(std::move(queue));
}

std::size_t KV_LumoraAppDelegate::pendingSyncWaits() const {
    std::size_t waiting = 0;
    for (const auto& q : syncWaitQueues_) waiting += q->operationCount();
    return waiting;
}

std::int64_t KV_LumoraAppDelegate::queuedPrintJobs() {
    return service().printJobsCount();
}

void KV_LumoraAppDelegate::applicationDidEnterBackground(platform::Application&) {
    auto& facade = service();
    // A background task already held for the queued prints stays the one the
    // last print ends; a second trip to the background begins no other.
    if (queuedPrintJobs() > 0 && !platform::BackgroundTasks::isRunning(facade.bkPrintTaskIdentifier())) {
        auto own = std::make_shared<std::atomic<platform::BackgroundTaskIdentifier>>(
            platform::kInvalidBackgroundTask);
        KVLumoraService* held = &facade;
        const auto identifier = platform::BackgroundTasks::begin("lumora.print", [own, held] {
            // Ends its own task, and clears the facade's only when it still
            // names this one.
            const auto mine = own->load();
            platform::BackgroundTasks::end(mine);
            held->compareAndClearBkPrintTaskIdentifier(mine);
        });
        own->store(identifier);
        facade.setBkPrintTaskIdentifier(identifier);
        endBackgroundTaskOncePrintsLeft(identifier);
    }
    if (locationManager_) locationManager_->stopUpdatingLocation();
}

// The last print may end while the task is being begun: it then finds no
// task to end, yet the queue still counts it until its operation leaves. So
// the shell ends its own task itself once the queue is really empty, on the
// main thread, and clears the facade's identifier only while it still names
// this task.
void KV_LumoraAppDelegate::endBackgroundTaskOncePrintsLeft(platform::BackgroundTaskIdentifier identifier) {
    if (endBackgroundTaskIfPrintsLeft(identifier)) return;
    std::weak_ptr<KV_LumoraAppDelegate> weak = weak_from_this();
    printWaits_[identifier] = platform::Timer::scheduledTimer(kPrintWaitStep, true, [weak, identifier] {
        auto self = weak.lock();
        if (self && self->endBackgroundTaskIfPrintsLeft(identifier)) self->printWaits_.erase(identifier);
    });
}

bool KV_LumoraAppDelegate::endBackgroundTaskIfPrintsLeft(platform::BackgroundTaskIdentifier identifier) {
    // Ended already, by the last print or by the platform's expiry.
    if (!platform::BackgroundTasks::isRunning(identifier)) return true;
    if (queuedPrintJobs() > 0) return false;
    service().compareAndClearBkPrintTaskIdentifier(identifier);
    platform::BackgroundTasks::end(identifier);
    return true;
}

std::size_t KV_LumoraAppDelegate::pendingPrintWaits() const {
    return printWaits_.size();
}

void KV_LumoraAppDelegate::applicationWillTerminate(platform::Application&) {
    if (listening_) service().deleteDelegate(this);
    listening_ = false;
}

void KV_LumoraAppDelegate::locationManagerDidUpdateToLocation(platform::LocationManager&,
                                                              const platform::Location& newLocation,
                                                              const std::optional<platform::Location>&) {
    service().setCurrentLocation(newLocation);
}

void KV_LumoraAppDelegate::locationManagerDidChangeAuthorizationStatus(
    platform::LocationManager& manager, platform::LocationAuthorizationStatus) {
    manager.startUpdatingLocation();
}

}  // namespace lumora
