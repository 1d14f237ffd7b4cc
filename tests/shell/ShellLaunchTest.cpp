// The start-up and the life-cycle reactions of the shell, on the headless
// screen layer with the manual clock.
#include <gtest/gtest.h>

#include <filesystem>

#include "App/Kit/Cloud/BoxManager.h"
#include "App/Kit/Cloud/CloudStorageHolders.h"
#include "App/Kit/Cloud/DropboxManager.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Screens/ShellServices.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Runtime/Timer.h"
#include "Platform/UI/Appearance.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/RatingPrompt.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/ScreenOrder.h"
#include "Platform/UI/Window.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Tasks/Directories/PPLDirectoryFullSyncTask.h"
#include "Services/Tasks/Executor/TaskExecutor.h"
#include "tests/shell/ShellFixture.h"

namespace {

using namespace platform;
using lumora::test::ShellTest;

// Passing false for `settle` keeps the main loop from turning, so the first group of checks sees
// only what the launch call itself did. The later steps add 0.1 s for the queued initialisation
// and 0.6 s for the rest of the splash's fade.
TEST_F(ShellTest, LaunchBuildsTheWindowAndQueuesTheFrameworkBehindIt) {
    // Starts above zero, so that the 0 expected further down can only come from the launch.
    app().setApplicationIconBadgeNumber(4);
    launch({}, false);

    // The launch itself: window, dashboard in an opaque main navigation,
    // splash on top fading, lock, wait box, authentication navigation.
    ASSERT_TRUE(shell->window());
    EXPECT_EQ(app().keyWindow(), shell->window());
    EXPECT_EQ(shell->window()->rootViewController(), shell->navControl());
    EXPECT_EQ(shell->navControl()->viewControllers().front(), shell->dashViewController());
    EXPECT_FALSE(shell->navControl()->isNavigationBarTranslucent());
    ASSERT_TRUE(shell->splashView());
    EXPECT_EQ(shell->splashView()->superview(), shell->window().get());
    // The splash lies over the whole window while it fades, so it must let touches through to the
    // screens below.
    EXPECT_FALSE(shell->splashView()->isUserInteractionEnabled());
    ASSERT_TRUE(shell->activityIndicator());
    ASSERT_TRUE(shell->authNavControl());
    EXPECT_FALSE(shell->authNavControl()->isNavigationBarTranslucent());
    EXPECT_EQ(shell->authNavControl()->topViewController()->className(), "KVTermsOfUseViewController");
    EXPECT_EQ(app().applicationIconBadgeNumber(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(FileManagerPaths::libraryDirectory() / "Print"));
    EXPECT_EQ(Appearance::navigationBar().tintColor, lumora::InterfaceHelper::kvBlueColor());
    EXPECT_EQ(Appearance::navigationBar().titleTextAttributes->textColor,
              lumora::InterfaceHelper::mediumGrayColor());
    const auto& rating = RatingPrompt::shared().settings();
    EXPECT_EQ(rating.significantEventsUntilPrompt, 1u);
    EXPECT_FALSE(rating.promptAtLaunch);
    EXPECT_EQ(rating.applicationName, "KV Lumora Enterprise");

    // The framework waits for the main loop's next turn.
    EXPECT_FALSE(shell->frameworkInitialized());
    // SetUp emptied the identity of this long-lived facade, so an empty value here means that the
    // launch has not configured it yet.
    EXPECT_EQ(facade().pplAppId(), "");
    step(0.1);
    EXPECT_TRUE(shell->frameworkInitialized());
    // SetUp also removed LumoraPPLAppId from the settings, which leaves the built-in identity as
    // the one to use.
    EXPECT_EQ(facade().pplAppId(), lumora::KV_LumoraAppDelegate::kBuiltInPPLAppId);
    EXPECT_FALSE(facade().appVersion().empty());
    ASSERT_TRUE(shell->locationManager());
    EXPECT_EQ(shell->locationManager()->desiredAccuracy(), 10);
    EXPECT_TRUE(shell->locationManager()->isUpdatingLocation());
    // The terms come first.
    EXPECT_EQ(topClass(), "KVTermsOfUseViewController");
    EXPECT_FALSE(UserDefaults::standardUserDefaults().boolForKey("privacyTermsAccept"));
    step(0.6);
    EXPECT_EQ(shell->splashView()->alpha(), 0);
    // Faded out, it leaves the window: nothing is laid over the screens.
    EXPECT_EQ(shell->splashView()->superview(), nullptr);
    EXPECT_FALSE(app().frontOverlay());
    EXPECT_TRUE(platform::ScreenOrder::overlays(platform::ScreenOrder::layers()).empty());
}

TEST_F(ShellTest, AppearanceFollowsTheSystemVersion) {
    const struct {
        const char* version;
        bool barTint;
        Color itemTint;
    } cases[] = {{"6.1", false, Color::fromRgb(255, 255, 255)},
                 {"7.0", true, lumora::InterfaceHelper::kvBlueColor()},
                 {"8.4", true, lumora::InterfaceHelper::kvBlueColor()}};
    // Appearance is shared by the whole process and outlives a launch. It is reset before each
    // row, because a bar tint left by an earlier launch would fail the 6.1 row, which expects
    // none. The version has to be set before the launch that reads it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        Appearance::reset();
        DeviceState::setSystemVersion(c.version);
        launch({}, false);
        EXPECT_EQ(Appearance::navigationBar().barTintColor.has_value(), c.barTint);
        EXPECT_EQ(Appearance::navigationBar().tintColor, c.itemTint);
        EXPECT_EQ(Appearance::tabBarItem().titleTextAttributes[ControlStateSelected].textColor,
                  lumora::InterfaceHelper::kvBlueColor());
        // The facade outlives the shell and keeps it as a listener until termination. Each row
        // therefore takes its shell out before the next launch() replaces it.
        shell->applicationWillTerminate(app());
        app().reset();
    }
}

TEST_F(ShellTest, SplashFollowsTheScreenHeight) {
    const struct {
        const char* profile;
        const char* image;
    } cases[] = {{"phone480", "Default"}, {"phone568", "Default-568h"}, {"tablet", "Default"}};
    // The splash is built during the launch, so the profile has to be in place first. Of the three
    // profiles only phone568 gets the tall image; the tablet shares the plain one with the short
    // phone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        useProfile(c.profile);
        launch();
        EXPECT_EQ(shell->splashView()->image().name(), c.image);
        shell->applicationWillTerminate(app());
        app().reset();
    }
}

// Two launches over the same settings: the first finds no FirstRun entry and writes "1strun", the
// second finds it and must not sign the cloud storages out again. Only SetUp clears that entry, so
// it survives the reset between the two.
TEST_F(ShellTest, FirstStartRunsOnceAndIdentityComesFromSettings) {
    // The Box holder is the run's one: its sign-outs are counted from here.
    const int boxLogouts = lumora::BoxManager::sharedManager().logoutCount();
    launch();
    EXPECT_TRUE(shell->isFirstStart());
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("FirstRun"), "1strun");
    EXPECT_EQ(shell->dropboxManager()->unlinkCount(), 1);
    EXPECT_EQ(shell->boxManager()->logoutCount(), boxLogouts + 1);
    // No keys stored: the cloud-storage sign-ins stay unavailable.
    EXPECT_FALSE(shell->dropboxManager()->isConfigured());
    EXPECT_FALSE(shell->boxManager()->isStarted());
    shell->applicationWillTerminate(app());
    app().reset();

    auto& defaults = UserDefaults::standardUserDefaults();
    // These are written between the launches, so that only the second one sees a stored identity
    // and Box keys.
    defaults.setString("LumoraPPLAppId", "0badc0de");
    defaults.setString(lumora::CloudStorageSettings::kBoxClientId, "id");
    defaults.setString(lumora::CloudStorageSettings::kBoxClientSecret, "secret");
    launch();
    EXPECT_FALSE(shell->isFirstStart());
    // The Dropbox count belongs to the shell's own manager and starts at 0 with the new shell. The
    // Box count runs on through the process, so there "no further sign-out" reads as the same
    // boxLogouts + 1 as before.
    EXPECT_EQ(shell->dropboxManager()->unlinkCount(), 0);
    EXPECT_EQ(shell->boxManager()->logoutCount(), boxLogouts + 1);
    EXPECT_TRUE(shell->boxManager()->isStarted());
    EXPECT_EQ(facade().pplAppId(), "0badc0de");
    // SetUp does not clear the two Box keys. Left in place, they would reach the launches of later
    // tests, where Box is expected not to be started.
    defaults.removeObjectForKey(lumora::CloudStorageSettings::kBoxClientId);
    defaults.removeObjectForKey(lumora::CloudStorageSettings::kBoxClientSecret);
}

TEST_F(ShellTest, ScreensShareTheAccessControlChoiceAndTheJobRefreshTimerThroughTheShell) {
    launch();
    auto services = lumora::shellServices();
    ASSERT_TRUE(services);
    EXPECT_TRUE(services->kvacSelectedFiles().empty());
    EXPECT_FALSE(services->jobHistoryUpdateTimer());

    // The file list picks, the print screen reads and empties.
    lumora::KVACFile report;
    report.setGuid("g-1");
    report.setJobName("Report.pdf");
    lumora::KVACFile slides;
    slides.setGuid("g-2");
    slides.setJobName("Slides.pdf");
    services->setKvacSelectedFiles({report, slides});
    // Read back through a second shellServices() call, and after emptying through the shell
    // itself, to show that all of them reach the same list rather than copies of it.
    EXPECT_EQ(lumora::shellServices()->kvacSelectedFiles(), (std::vector<lumora::KVACFile>{report, slides}));
    services->setKvacSelectedFiles({});
    EXPECT_TRUE(shell->kvacSelectedFiles().empty());

    // The timer outlives the screen that made it and keeps it alive.
    auto screen = std::make_shared<ViewController>();
    std::weak_ptr<ViewController> watch = screen;
    int refreshes = 0;
    // The closure owns the screen through its captured shared_ptr, so the chain is shell, timer,
    // closure, screen. The counter is captured by reference, which means the timer must be stopped
    // before this test body returns.
    services->setJobHistoryUpdateTimer(Timer::scheduledTimer(seconds(30.0), true, [screen, &refreshes] {
        (void)screen;
        ++refreshes;
    }));
    screen.reset();
    // With a period of 30 s the timer fires at 30 and 60, so 61 s gives two refreshes; the next
    // would be due at 90.
    step(61);
    EXPECT_EQ(refreshes, 2);
    EXPECT_FALSE(watch.expired());
    // A job screen's stop: invalidated and cleared, the screen goes.
    services->jobHistoryUpdateTimer()->invalidate();
    services->setJobHistoryUpdateTimer(nullptr);
    // The local pointer was reset earlier, so the closure held the last reference. The screen can
    // only be gone if the timer and its closure were released too.
    EXPECT_TRUE(watch.expired());
    // Runs from 61 s to 121 s. A timer still alive would fire at 90 and 120 and bring the count to
    // 4.
    step(60);
    EXPECT_EQ(refreshes, 2);
}

TEST_F(ShellTest, TermsAcceptedLeaveTheDashboardOnTop) {
    // Has to come before the launch, which decides whether the terms are shown; SetUp removed the
    // entry.
    UserDefaults::standardUserDefaults().setBool("privacyTermsAccept", true);
    launch();
    EXPECT_EQ(topClass(), "DashBoardViewController");
}

TEST_F(ShellTest, LaunchFromAJobNotificationOpensThatJobOnly) {
    storeJob("42");
    LaunchOptions withJob;
    withJob.localNotification = LocalNotification{};
    withJob.localNotification->userInfo["job"] = "42";
    // The check looks at the main navigation's own stack rather than topClass(), because the terms
    // are not accepted here and their flow would cover whatever the launch opened.
    launch(withJob, false);
    EXPECT_EQ(shell->navControl()->topViewController()->className(), "JobHistoryDetailViewController");
    shell->applicationWillTerminate(app());
    app().reset();

    LaunchOptions withoutJob;
    withoutJob.localNotification = LocalNotification{};
    // The same value under another key: the "job" key decides, not the fact that a notification
    // started the application.
    withoutJob.localNotification->userInfo["other"] = "42";
    launch(withoutJob, false);
    EXPECT_EQ(shell->navControl()->topViewController()->className(), "DashBoardViewController");
}

// The directory synchronisations queued at the test's facade.
std::size_t queuedFullSyncs(OperationQueue& queue) {
    // taskOf yields something only for an operation that carries a full synchronisation, so other
    // work in the queue is not counted. The number is steady only while the queue is suspended;
    // otherwise operations could finish during the walk.
    std::size_t count = 0;
    for (const auto& operation : queue.operations()) {
        if (lumora::TaskExecutor::taskOf<lumora::PPLDirectoryFullSyncTask>(operation)) ++count;
    }
    return count;
}

TEST_F(ShellTest, BecomingActiveWaitsForTheIdentityBeforeSynchronising) {
    // A public account to synchronise; the synchronisations stay queued,
    // where the test counts them, until it lets them go.
    auto main = lumora::DataModelService::sharedDataModelService().managedObjectContext();
    auto publicDirectory = lumora::DataAccessHelper::getDirectoryOfTypeOnContext("PPL", main);
    ASSERT_TRUE(publicDirectory);
    auto account = main->insertNew<lumora::UserAccount>();
    account->setUserTag("tag");
    account->setIsActivated(true);
    publicDirectory->setUserAccount(account);
    ASSERT_TRUE(main->save());
    auto& syncs = facade().informationSyncQueue();
    // Suspended before the launch, so that a synchronisation stays in the queue to be counted
    // instead of running.
    syncs.setSuspended(true);
    // A guard object, so that the clean-up also happens when an ASSERT leaves the test early. It
    // is destroyed at the end of the test body, before TearDown lets go of the shell that hears
    // the cancelled tasks.
    struct Restore {
        OperationQueue& queue;
        std::shared_ptr<lumora::LMManagedObjectContext> main;
        std::shared_ptr<lumora::LMDirectory> directory;
        ~Restore() {
            // Cancelled before the queue is resumed; the other way round, a held synchronisation
            // could start for real.
            queue.cancelAllOperations();
            queue.setSuspended(false);
            // The cancelled synchronisations tell the shell on the main thread.
            RunLoop::main().runUntil([&] { return queue.operationCount() == 0; }, seconds(30.0));
            // The account is fetched while the directory still points to it, then deleted and
            // unlinked. Store and directory are shared with later tests, which must not find an
            // activated public account.
            if (auto gone = directory->UserAccount()) main->deleteObject(gone);
            directory->setUserAccount(nullptr);
            EXPECT_TRUE(main->save());
        }
    } restore{syncs, main, publicDirectory};

    facade().setPplAppId("");  // as a new process has it
    launch({}, false);
    // The launch became active before the framework ran: its wait is
    // pending, and nothing is synchronised without the identity.
    EXPECT_EQ(shell->pendingSyncWaits(), 1u);
    EXPECT_TRUE(facade().pplAppId().empty());
    EXPECT_EQ(queuedFullSyncs(syncs), 0u);
    step(1.0);
    EXPECT_TRUE(shell->frameworkInitialized());
    EXPECT_EQ(shell->pendingSyncWaits(), 0u);
    EXPECT_EQ(queuedFullSyncs(syncs), 1u);

    // Becoming active again while the identity is missing: the wait holds
    // the synchronisation back until the identity is there.
    syncs.cancelAllOperations();
    syncs.setSuspended(false);
    RunLoop::main().runUntil([&] { return syncs.operationCount() == 0; }, seconds(30.0));
    syncs.setSuspended(true);
    const std::string identity = facade().pplAppId();
    facade().setPplAppId("");
    // Going through Background makes the following Active a real change of state, which is what
    // the shell reacts to.
    app().setApplicationState(ApplicationState::Background);
    app().setApplicationState(ApplicationState::Active);
    // Two seconds without an identity must leave the wait pending and the queue empty. Once the
    // identity is back, half a second is enough for the wait to notice and queue exactly one
    // synchronisation.
    step(2.0);
    EXPECT_EQ(shell->pendingSyncWaits(), 1u);
    EXPECT_EQ(queuedFullSyncs(syncs), 0u);
    facade().setPplAppId(identity);
    step(0.5);
    EXPECT_EQ(shell->pendingSyncWaits(), 0u);
    EXPECT_EQ(queuedFullSyncs(syncs), 1u);
}

TEST_F(ShellTest, BadgeClearsOnBecomingActiveOnlyOverTheJobList) {
    // With the terms accepted the dashboard is on top, so the later tap on "Your printouts"
    // reaches it.
    UserDefaults::standardUserDefaults().setBool("privacyTermsAccept", true);
    launch();
    app().setApplicationState(ApplicationState::Background);
    // Set after the launch, which clears the badge itself, so the value left after activation
    // shows the reaction to becoming active alone.
    app().setApplicationIconBadgeNumber(3);
    app().setApplicationState(ApplicationState::Active);
    EXPECT_EQ(app().applicationIconBadgeNumber(), 3);

    EXPECT_EQ(ScreenInput::tap("Your printouts"), InputResult::Done);
    EXPECT_EQ(shell->navControl()->topViewController()->className(), "JobHistoryViewController");
    app().setApplicationState(ApplicationState::Background);
    EXPECT_FALSE(shell->locationManager()->isUpdatingLocation());
    app().setApplicationIconBadgeNumber(3);
    app().setApplicationState(ApplicationState::Active);
    EXPECT_EQ(app().applicationIconBadgeNumber(), 0);
    EXPECT_TRUE(shell->locationManager()->isUpdatingLocation());
}

TEST_F(ShellTest, BackgroundTaskIsBegunOnlyForQueuedPrintsAndNeverReplaced) {
    launch();
    // Nothing queued: no task.
    app().setApplicationState(ApplicationState::Background);
    EXPECT_EQ(BackgroundTasks::runningCount(), 0u);
    EXPECT_EQ(facade().bkPrintTaskIdentifier(), kInvalidBackgroundTask);
    app().setApplicationState(ApplicationState::Active);

    // Queued: one task, kept through a second trip to the background.
    shell->queued = 2;
    app().setApplicationState(ApplicationState::Background);
    // Two queued prints still share one task. Its identifier is kept at the facade, and as long as
    // one is held there, another trip to the background begins no second task.
    const auto first = facade().bkPrintTaskIdentifier();
    EXPECT_NE(first, kInvalidBackgroundTask);
    EXPECT_TRUE(BackgroundTasks::isRunning(first));
    app().setApplicationState(ApplicationState::Active);
    app().setApplicationState(ApplicationState::Background);
    EXPECT_EQ(facade().bkPrintTaskIdentifier(), first);
    EXPECT_EQ(BackgroundTasks::runningCount(), 1u);

    // The time runs out: the task ends and the facade holds none.
    BackgroundTasks::expireAll();
    EXPECT_EQ(BackgroundTasks::runningCount(), 0u);
    EXPECT_EQ(facade().bkPrintTaskIdentifier(), kInvalidBackgroundTask);
}

TEST_F(ShellTest, BackgroundTaskOfAPrintThatEndedMeanwhileIsEndedAtOnce) {
    launch();
    shell->queued = 1;
    // The first count answers 1 and drops the number to 0, so the next answers 0. The shell begins
    // the task on the first answer, counts again and ends the task, all within the state change:
    // no turn of the main loop is needed before the checks.
    shell->dropAfterFirstCount = true;
    app().setApplicationState(ApplicationState::Background);
    EXPECT_EQ(BackgroundTasks::runningCount(), 0u);
    EXPECT_EQ(facade().bkPrintTaskIdentifier(), kInvalidBackgroundTask);
}

TEST_F(ShellTest, BackgroundTaskEndsOnceTheLastPrintHasLeftTheQueue) {
    launch();
    // The last print ends as the application goes: it found no task to end,
    // and its operation is still counted while it leaves the queue.
    shell->queued = 1;
    app().setApplicationState(ApplicationState::Background);
    const auto task = facade().bkPrintTaskIdentifier();
    ASSERT_TRUE(BackgroundTasks::isRunning(task));
    // The wait looks again as the clock moves. Two seconds with the count still at 1 must leave
    // the task running; after the count drops to 0, half a second suffices to end it.
    step(2.0);
    EXPECT_TRUE(BackgroundTasks::isRunning(task));  // still counted: kept
    EXPECT_EQ(shell->pendingPrintWaits(), 1u);

    shell->queued = 0;
    step(0.5);
    EXPECT_FALSE(BackgroundTasks::isRunning(task));
    EXPECT_EQ(facade().bkPrintTaskIdentifier(), kInvalidBackgroundTask);
    EXPECT_EQ(shell->pendingPrintWaits(), 0u);
}

TEST_F(ShellTest, BackgroundTaskEndedLateLeavesANewerIdentifierAlone) {
    launch();
    shell->queued = 1;
    app().setApplicationState(ApplicationState::Background);
    const auto task = facade().bkPrintTaskIdentifier();
    // Meanwhile the facade names another task (begun for later prints).
    const auto newer = BackgroundTasks::begin("newer");
    // Overwrites the identifier behind the shell's back. The shell's wait must still end its own
    // task, but may clear the facade's identifier only if that still names this task.
    facade().setBkPrintTaskIdentifier(newer);
    shell->queued = 0;
    step(0.5);
    EXPECT_FALSE(BackgroundTasks::isRunning(task));
    EXPECT_EQ(facade().bkPrintTaskIdentifier(), newer);
    EXPECT_TRUE(BackgroundTasks::isRunning(newer));

    // A wait whose task the last print ended stops without touching anything.
    app().setApplicationState(ApplicationState::Active);
    // The shell begins a task only while the facade holds none, so the identifier is cleared for
    // the next trip to begin a third.
    facade().setBkPrintTaskIdentifier(kInvalidBackgroundTask);
    shell->queued = 1;
    app().setApplicationState(ApplicationState::Background);
    const auto third = facade().bkPrintTaskIdentifier();
    // Plays the part of the last print: it ends the task and clears the identifier only if it
    // still matches. The count stays at 1, so the wait can stop only because its task is gone, not
    // because the queue ran empty.
    BackgroundTasks::end(third);
    facade().compareAndClearBkPrintTaskIdentifier(third);
    facade().setBkPrintTaskIdentifier(newer);
    step(0.5);
    EXPECT_EQ(shell->pendingPrintWaits(), 0u);
    EXPECT_EQ(facade().bkPrintTaskIdentifier(), newer);
    // The test began this task itself, so no wait of the shell will end it.
    BackgroundTasks::end(newer);
}

TEST_F(ShellTest, ExpiryOfAnOlderTaskLeavesTheHeldOneAlone) {
    launch();
    shell->queued = 1;
    app().setApplicationState(ApplicationState::Background);
    const auto held = facade().bkPrintTaskIdentifier();
    // The last print ended the held task; a later trip begins a new one.
    BackgroundTasks::end(held);
    // Ending the task does not touch the facade, so the identifier is cleared by hand; otherwise
    // the next trip would take the ended task for a held one and begin nothing.
    facade().setBkPrintTaskIdentifier(kInvalidBackgroundTask);
    app().setApplicationState(ApplicationState::Active);
    app().setApplicationState(ApplicationState::Background);
    const auto second = facade().bkPrintTaskIdentifier();
    EXPECT_NE(second, held);
    EXPECT_TRUE(BackgroundTasks::isRunning(second));
    BackgroundTasks::expireAll();
    EXPECT_EQ(facade().bkPrintTaskIdentifier(), kInvalidBackgroundTask);
}

TEST_F(ShellTest, TerminationOnlyLeavesTheListeners) {
    launch();
    auto other = std::make_shared<lumora::KVLumoraServiceProtocol>();
    // A second listener shows that termination removes the shell alone and does not empty the
    // list.
    facade().addDelegate(other);
    const auto listens = [](const lumora::KVLumoraServiceProtocol* listener) {
        for (const auto& registered : facade().delegateList()) {
            if (registered.get() == listener) return true;
        }
        return false;
    };
    const lumora::KVLumoraServiceProtocol* own = shell.get();
    // Confirms that the launch registered the shell; without this, its absence after termination
    // would prove nothing.
    ASSERT_TRUE(listens(own));

    shell->applicationWillTerminate(app());
    EXPECT_FALSE(listens(own));
    EXPECT_TRUE(listens(other.get()));
    // Nothing else is closed or saved: the framework stays, the location
    // keeps updating, the screens stay.
    EXPECT_TRUE(shell->frameworkInitialized());
    EXPECT_TRUE(shell->locationManager()->isUpdatingLocation());
    EXPECT_EQ(app().keyWindow()->rootViewController(), shell->navControl());
    // A second termination finds nothing to remove, and removes no other.
    shell->applicationWillTerminate(app());
    EXPECT_TRUE(listens(other.get()));
    // The facade lives on after this test, so the extra listener is taken out here and not carried
    // into the next one.
    facade().deleteDelegate(other);
}

}  // namespace
