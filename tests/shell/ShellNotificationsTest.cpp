// The shell's merge of saved data and its reactions to the facade's
// notifications: banners, alerts, the icon badge and the local
// notifications of print jobs.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>

#include "App/Activation/ActivateAppViewController.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Store/FetchRequest.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/LocalNotification.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/Window.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Listener/DirectorySyncDelegateArguments.h"
#include "Services/Listener/PrintJobDelegateArguments.h"
#include "Services/Parsers/PPLResponseHeader.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/StoreFaults.h"

namespace lumora::test {
namespace {

// Stands in for the job list: the shell only asks the top screen's name.
class JobListStandIn : public platform::ViewController {
public:
    std::string className() const override { return "JobHistoryViewController"; }
};

using platform::ApplicationState;

class ShellNotificationsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        platform::Reachability::resetSimulation();
        auto main = mainContext();
        for (const auto& row : main->executeFetchRequest(platform::FetchRequest("JobHistory")))
            main->deleteObject(row);
        ASSERT_TRUE(main->save());
        platform::UserDefaults::standardUserDefaults().setBool("privacyTermsAccept", true);
        launch();
        ASSERT_EQ(topClass(), "DashBoardViewController");
    }
    void TearDown() override {
        platform::Reachability::resetSimulation();
        ShellTest::TearDown();
    }
    static std::shared_ptr<LMManagedObjectContext> mainContext() {
        return DataModelService::sharedDataModelService().managedObjectContext();
    }
    // Runs `body` with a private context on a thread of its own; the main
    // loop turns meanwhile, since a save waits for the main thread.
    static void onWorker(const std::function<void(const std::shared_ptr<LMManagedObjectContext>&)>& body) {
        std::atomic<bool> done{false};
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        auto thread = platform::Runtime::startThread("test.saver", [&] {
            body(context);
            done = true;
        });
        ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return done.load(); }, platform::seconds(30)));
        thread.join();
    }
    void postPrintStatus(PrintJobNotificationStatus status, const std::shared_ptr<JobInfo>& job) {
        auto args = std::make_shared<PrintJobDelegateArguments>();
        args->setStatus(status);
        args->setJob(job);
        shell->printJobStatusChange(args);
        step(0.1);
    }
    // The facade's word that the directory's synchronisation ended well.
    void synchronised(const std::shared_ptr<LMDirectory>& directory) {
        auto done = std::make_shared<DirectorySyncDelegateArguments>();
        done->setStatus(DirectorySyncStatus::Done);
        done->setDirectory(directory);
        shell->directorySyncStatusChange(done);
    }
    // The texts of the banners shown on the view.
    static std::vector<std::string> bannerTexts(const std::shared_ptr<platform::View>& root) {
        std::vector<std::string> texts;
        for (const auto& strip : root->subviews()) {
            for (const auto& part : strip->subviews()) {
                if (auto label = std::dynamic_pointer_cast<platform::Label>(part))
                    texts.push_back(label->text());
            }
        }
        return texts;
    }
};

TEST_F(ShellNotificationsTest, SavesOnWorkersWaitForTheMergeAndArriveInTheirOrder) {
    auto job = storeJob("J1");
    job->setStatusCode(1);
    ASSERT_TRUE(mainContext()->save());
    shell->mergePendingSaveNotifications();
    ASSERT_TRUE(shell->pendingContextSaveNotifications().empty());

    onWorker([](const auto& context) {
        auto rows = context->template fetch<JobInfo>(platform::FetchRequest(
            "JobHistory", platform::Predicate::parse("JobId == %@", {std::string("J1")})));
        ASSERT_EQ(rows.size(), 1u);
        rows[0]->setStatusCode(3);
        ASSERT_TRUE(context->save());
        rows[0]->setStatusCode(4);
        auto other = context->template insertNew<JobInfo>();
        other->setJobId("J2");
        ASSERT_TRUE(context->save());
    });
    // Queued, not merged: the screens still read what they had.
    EXPECT_EQ(shell->pendingContextSaveNotifications().size(), 2u);
    EXPECT_EQ(job->StatusCode(), 1);
    shell->mergePendingSaveNotifications();
    EXPECT_TRUE(shell->pendingContextSaveNotifications().empty());
    EXPECT_EQ(job->StatusCode(), 4);  // the later save wins
    const auto j2 = mainContext()->fetch<JobInfo>(
        platform::FetchRequest("JobHistory", platform::Predicate::parse("JobId == %@", {std::string("J2")})));
    EXPECT_EQ(j2.size(), 1u);
}

TEST_F(ShellNotificationsTest, AnEmptyMergeTakesNoLock) {
    ASSERT_TRUE(shell->pendingContextSaveNotifications().empty());
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    auto holder = platform::Runtime::startThread("test.holder", [&] {
        std::lock_guard lock(shell->mergeLock());
        holding = true;
        while (!release.load()) platform::Runtime::sleepFor(platform::milliseconds(1));
    });
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return holding.load(); }, platform::seconds(5)));
    shell->mergePendingSaveNotifications();  // would wait for the holder if it locked
    release = true;
    holder.join();
}

TEST_F(ShellNotificationsTest, JobNotificationsByStatusWithTheBadgeAndTheJob) {
    auto job = storeJob("J7");
    app().setApplicationState(ApplicationState::Background);
    app().setApplicationIconBadgeNumber(0);
    using NS = PrintJobNotificationStatus;
    const struct {
        NS status;
        const char* releaseCode;
        std::string body;  // empty: no notification
    } cases[] = {
        {NS::JobReady, "R-77", platform::localizedFormat("hint72", std::string("R-77"))},
        {NS::JobReady, "", platform::localizedString("hint73")},
        {NS::UploadFailed, "", platform::localizedString("hint74")},
        {NS::ReadyWaitEnded, "", platform::localizedString("hint74")},
        {NS::UploadProgress, "", ""},
        {NS::JobCreated, "", ""},
        {NS::JobCancelled, "", ""},
    };
    int expectedBadge = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(statusName(c.status)));
        job->setReleaseCode(std::string(c.releaseCode));
        ASSERT_TRUE(mainContext()->save());
        const auto before = app().deliveredLocalNotifications().size();
        postPrintStatus(c.status, job);
        if (c.body.empty()) {
            EXPECT_EQ(app().deliveredLocalNotifications().size(), before);
            continue;
        }
        ASSERT_EQ(app().deliveredLocalNotifications().size(), before + 1);
        const auto& n = app().deliveredLocalNotifications().back();
        EXPECT_EQ(n.alertBody, c.body);
        EXPECT_EQ(n.alertAction, platform::localizedString("Show me"));
        EXPECT_EQ(n.soundName, platform::LocalNotification::defaultSoundName);
        EXPECT_EQ(n.userInfo.at("job"), "J7");
        EXPECT_EQ(app().applicationIconBadgeNumber(), ++expectedBadge);
    }
    // With the job list on top no badge is added.
    shell->navControl()->pushViewController(std::make_shared<JobListStandIn>(), false);
    postPrintStatus(PrintJobNotificationStatus::JobReady, job);
    EXPECT_EQ(app().applicationIconBadgeNumber(), expectedBadge);

    // Tapping the notification brings the application back on the job.
    shell->navControl()->popToRootViewControllerAnimated(false);
    const auto tapped = app().deliveredLocalNotifications().back();
    app().openDeliveredLocalNotification(tapped);
    EXPECT_EQ(shell->navControl()->topViewController()->className(), "JobHistoryDetailViewController");
    // Another one replaces the detail screen on a phone.
    const auto depth = shell->navControl()->viewControllers().size();
    EXPECT_TRUE(shell->showJobDetailsWithJobId("J7"));
    EXPECT_EQ(shell->navControl()->viewControllers().size(), depth);
    EXPECT_FALSE(shell->showJobDetailsWithJobId("no-such-job"));
}

TEST_F(ShellNotificationsTest, AJobDeletedBeforeItsNotificationCountsAsNoJob) {
    auto job = storeJob("J9");
    job->setReleaseCode(std::string("R-1"));
    ASSERT_TRUE(mainContext()->save());
    app().setApplicationState(ApplicationState::Background);
    auto args = std::make_shared<PrintJobDelegateArguments>();
    args->setStatus(PrintJobNotificationStatus::JobReady);
    args->setJob(job);
    shell->printJobStatusChange(args);  // queued for the main loop
    mainContext()->deleteObject(job);
    ASSERT_TRUE(mainContext()->save());
    step(0.1);
    ASSERT_FALSE(app().deliveredLocalNotifications().empty());
    const auto& n = app().deliveredLocalNotifications().back();
    EXPECT_EQ(n.alertBody, platform::localizedString("hint73"));
    EXPECT_TRUE(n.userInfo.empty());
}

TEST_F(ShellNotificationsTest, ConnectionNoticesAndNetworkLoss) {
    shell->connectionError(platform::Error{"Domain", -1, "x"});
    shell->connectionTimeout(platform::Error{"Domain", -1001, "Connection timeout."});
    const auto texts = bannerTexts(shell->navControl()->view());
    EXPECT_NE(std::find(texts.begin(), texts.end(), platform::localizedString("notification13")),
              texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), platform::localizedString("notification14")),
              texts.end());

    auto monitor = platform::Reachability::reachabilityForInternetConnection();
    platform::Reachability::setSimulatedStatus(platform::Reachability::NetworkStatus::ReachableViaWiFi);
    shell->connectionStatusChange(monitor);
    EXPECT_TRUE(app().visibleAlerts().empty());
    platform::Reachability::setSimulatedStatus(platform::Reachability::NetworkStatus::NotReachable);
    shell->connectionStatusChange(monitor);
    shell->connectionStatusChange(monitor);
    // The earlier network alert went before the new one.
    ASSERT_EQ(app().visibleAlerts().size(), 1u);
    EXPECT_EQ(app().topAlert()->title(), platform::localizedString("Warning"));
    EXPECT_EQ(app().topAlert()->message(), platform::localizedString("notification9"));
}

TEST_F(ShellNotificationsTest, TheSuccessBannerStaysAStripAtTheBottomOfTheMainNavigation) {
    shell->showSuccessNotificationMainThread("Ready");
    step(1.0);
    auto nav = shell->navControl()->view();
    nav->setNeedsLayout();
    shell->window()->layoutIfNeeded();  // the stack lays out its top screen only
    ASSERT_EQ(nav->subviews().size(), 2u);
    const auto strip = nav->subviews().back()->frame();
    EXPECT_EQ(strip.maxY(), nav->bounds().maxY());
    EXPECT_LT(strip.height(), nav->bounds().height() / 4);
    EXPECT_EQ(nav->subviews().front()->frame(), nav->bounds());
}

TEST_F(ShellNotificationsTest, CloudMessagesAreShownOnlyWithAText) {
    auto header = std::make_shared<PPLResponseHeader>();
    header->setStatusSeverity(PPLResponseSeverity::Warning);
    header->setStatusOptionalMessage(std::string(""));
    shell->showNotificationMessage(header);
    step(0.1);
    EXPECT_TRUE(app().visibleAlerts().empty());
    header->setStatusOptionalMessage(std::string("Service maintenance tonight"));
    shell->showNotificationMessage(header);
    step(0.1);
    ASSERT_TRUE(app().topAlert());
    EXPECT_EQ(app().topAlert()->title(), "Warning");
    EXPECT_EQ(app().topAlert()->message(), "Service maintenance tonight");
}

TEST_F(ShellNotificationsTest, TheSynchronisationOfTheActivatedTypeClosesTheFlow) {
    auto ppl = DataAccessHelper::getDirectoryOfType("PPL");
    ASSERT_TRUE(ppl);
    shell->showAuthenticationFlow(true);
    shell->setCurrentAuthentication(ppl);
    auto other = std::make_shared<DirectorySyncDelegateArguments>();
    other->setStatus(DirectorySyncStatus::Done);
    other->setDirectory(DataAccessHelper::getDirectoryOfType("WIFI"));
    shell->directorySyncStatusChange(other);
    EXPECT_EQ(shell->currentAuthentication(), ppl);
    EXPECT_TRUE(shell->authNavControl()->presentingViewController());

    // The type is compared without regard to case.
    auto fresh = DataModelService::sharedDataModelService().newPrivateContext();
    auto same = DataAccessHelper::getDirectoryOfTypeOnContext("PPL", fresh);
    same->setType(std::string("ppl"));
    auto done = std::make_shared<DirectorySyncDelegateArguments>();
    done->setStatus(DirectorySyncStatus::Done);
    done->setDirectory(same);
    shell->directorySyncStatusChange(done);
    step(0.1);
    EXPECT_FALSE(shell->currentAuthentication());
    EXPECT_FALSE(shell->authNavControl()->presentingViewController());
    const auto texts = bannerTexts(shell->navControl()->view());
    EXPECT_EQ(std::count(texts.begin(), texts.end(), platform::localizedString("notification15")), 1);
}

// With the public account active, the enterprise account's activation
// synchronises both directories: whichever ends first, and whether the
// public activation's banner still shows or has gone, this activation shows
// a success banner of its own, once.
TEST_F(ShellNotificationsTest, EachActivationShowsASuccessBannerOfItsOwnOnce) {
    auto main = mainContext();
    auto enterprise = main->insertNew<LMDirectory>();
    enterprise->setType(std::string("ENTERPRISE"));
    ASSERT_TRUE(main->save());
    auto ppl = DataAccessHelper::getDirectoryOfType("PPL");
    ASSERT_TRUE(ppl);
    const auto ready = platform::localizedString("notification15");
    std::vector<std::string> shown;
    const auto heard = platform::NotificationCenter::defaultCenter().addObserver(
        NotificationView::kShownNotification, [&](const platform::Notification& banner) {
            if (const auto* text = banner.payload<std::string>()) shown.push_back(*text);
        });
    const auto activated = [&](const std::shared_ptr<LMDirectory>& directory) {
        shell->showAuthenticationFlow(true);
        shell->setCurrentAuthentication(directory);
    };
    const struct {
        const char* name;
        bool enterpriseFirst;
        double sincePublic;  // seconds since the public account's activation
    } cases[] = {
        {"the public directory first, its banner still up", false, 1},
        {"the enterprise directory first, the public banner still up", true, 1},
        {"the public directory first, its banner gone", false, 8},
        {"the enterprise directory first, the public banner gone", true, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        activated(ppl);
        synchronised(ppl);
        step(c.sincePublic);
        shown.clear();

        activated(enterprise);
        synchronised(c.enterpriseFirst ? enterprise : ppl);
        synchronised(c.enterpriseFirst ? ppl : enterprise);
        step(1);
        EXPECT_EQ(std::count(shown.begin(), shown.end(), ready), 1);
        EXPECT_FALSE(shell->currentAuthentication());
        EXPECT_FALSE(shell->authNavControl()->presentingViewController());
        const auto texts = bannerTexts(shell->navControl()->view());
        EXPECT_EQ(std::count(texts.begin(), texts.end(), ready), 1);
        // Later synchronisations tell nothing.
        shown.clear();
        synchronised(enterprise);
        synchronised(ppl);
        step(8);
        EXPECT_TRUE(shown.empty());
    }
}

// A new activation's success banner takes the place of an earlier success
// with its words only: an error or information banner with the same words
// on the same view is another telling, and stays.
TEST_F(ShellNotificationsTest, ASuccessBannerTakesThePlaceOfAnEarlierSuccessOnly) {
    auto ppl = DataAccessHelper::getDirectoryOfType("PPL");
    ASSERT_TRUE(ppl);
    const auto ready = platform::localizedString("notification15");
    const struct {
        const char* name;
        NotificationViewType type;
        bool stays;
    } cases[] = {
        {"an error banner", NotificationViewType::Error, true},
        {"an information banner", NotificationViewType::Information, true},
        {"an earlier success banner", NotificationViewType::Success, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto earlier = NotificationView::showNotificationTypeWithTimerDelegateShowView(
            ready, c.type, false, {}, shell->navControl()->view());
        ASSERT_TRUE(earlier);
        shell->showAuthenticationFlow(true);
        shell->setCurrentAuthentication(ppl);
        synchronised(ppl);
        step(1);
        EXPECT_FALSE(shell->currentAuthentication());
        EXPECT_EQ(earlier->visible(), c.stays);
        const auto texts = bannerTexts(shell->navControl()->view());
        EXPECT_EQ(std::count(texts.begin(), texts.end(), ready), c.stays ? 2 : 1);
        // Every banner gone before the next case.
        earlier->close();
        step(8);
    }
}

TEST_F(ShellNotificationsTest, AResetAccountSendsTheUserBackToTheServiceSelection) {
    auto ppl = DataAccessHelper::getDirectoryOfType("PPL");
    shell->authArgsParse(PPLAuthorizationStatus::UserTagReset, ppl->objectId());
    ASSERT_TRUE(app().topAlert());
    EXPECT_EQ(app().topAlert()->tag(), 2222);
    EXPECT_EQ(app().topAlert()->message(), platform::localizedString("notification88"));
    // The local printers are still enabled: nothing to choose.
    ASSERT_EQ(platform::ScreenInput::chooseAlertButton(0), platform::InputResult::Done);
    EXPECT_EQ(topClass(), "DashBoardViewController");

    // Without any service the selection opens.
    auto wifi = DataAccessHelper::getDirectoryOfType("WIFI");
    mainContext()->deleteObject(wifi);
    ASSERT_TRUE(mainContext()->save());
    shell->authArgsParse(PPLAuthorizationStatus::UserTagReset, ppl->objectId());
    ASSERT_EQ(platform::ScreenInput::chooseAlertButton(0), platform::InputResult::Done);
    EXPECT_EQ(topClass(), "ServiceSelectionTableViewController");
    step(0.1);

    // An error while offline is a banner over the flow, not an alert.
    platform::Reachability::setSimulatedStatus(platform::Reachability::NetworkStatus::NotReachable);
    shell->authArgsParse(PPLAuthorizationStatus::ErrorActivating, ppl->objectId());
    EXPECT_TRUE(app().visibleAlerts().empty());
    const auto texts = bannerTexts(shell->authNavControl()->view());
    EXPECT_NE(std::find(texts.begin(), texts.end(), platform::localizedString("notification9")), texts.end());
}

// The answer to account work whose screen was let go, with no
// disappearance that told it it went, shows nothing of it and closes its
// wait box, which nobody else is left to close; the answer to a screen that
// still stands is told on it.
TEST_F(ShellNotificationsTest, TheAnswerToAScreenLetGoClosesItsBoxAndShowsNothing) {
    auto ppl = DataAccessHelper::getDirectoryOfType("PPL");
    const auto box = shell->activityIndicator();
    AccountRequest request = 100;
    for (const auto status : {PPLAuthorizationStatus::ErrorRequestingUserTag,
                              PPLAuthorizationStatus::UserTagActivationRequested}) {
        SCOPED_TRACE(static_cast<int>(status));
        auto screen = std::make_shared<JobListStandIn>();
        shell->awaitAccountAnswer(screen, ++request);
        ASSERT_TRUE(box->isShowing());
        screen.reset();
        LoggedLines logged;
        shell->authArgsParse(status, ppl->objectId(), request);
        step(0.1);
        EXPECT_FALSE(box->isShowing()) << "its box closed";
        EXPECT_TRUE(app().shownAlerts().empty()) << "no alert of it";
        EXPECT_FALSE(shell->activateAppViewController()) << "no next screen of it";
        EXPECT_EQ(logged.with("which has gone (its wait box closed)").size(), 1u);
    }
    // Standing on the main stack, the screen is told of its failure.
    auto screen = std::make_shared<JobListStandIn>();
    shell->navControl()->pushViewController(screen, false);
    shell->awaitAccountAnswer(screen, ++request);
    shell->authArgsParse(PPLAuthorizationStatus::ErrorRequestingUserTag, ppl->objectId(), request);
    EXPECT_FALSE(box->isShowing());
    ASSERT_TRUE(app().topAlert());
    EXPECT_EQ(app().topAlert()->title(), platform::localizedString("Activation Error"));
}

// The shell's notices of work that is no screen's (a background upload's
// failed connection, a background synchronisation's failure, a sign-in's
// success) close the shell's own wait box, and never the box of a screen's
// account work, which that work's own answer closes.
TEST_F(ShellNotificationsTest, TheShellsOwnNoticesLeaveAScreensWaitBoxToItsAnswer) {
    auto ppl = DataAccessHelper::getDirectoryOfType("PPL");
    const auto box = shell->activityIndicator();
    struct Notice {
        const char* name;
        std::function<void()> post;
    };
    const std::vector<Notice> notices = {
        {"a background upload's failed connection",
         [&] {
             shell->connectionError(platform::Error{"NSURLErrorDomain", -1004, "Could not connect."});
         }},
        {"a background upload's connection time-out",
         [&] {
             shell->connectionTimeout(platform::Error{"Domain", -1001, "Connection timeout."});
         }},
        {"a background synchronisation's failure",
         [&] {
             auto failed = std::make_shared<DirectorySyncDelegateArguments>();
             failed->setStatus(DirectorySyncStatus::Failed);
             failed->setDirectory(ppl);
             shell->directorySyncStatusChange(failed);
         }},
        {"another sign-in's success", [&] { shell->showSuccessNotification("Signed in"); }},
    };
    AccountRequest request = 200;
    for (const auto& notice : notices) {
        SCOPED_TRACE(notice.name);
        auto screen = std::make_shared<JobListStandIn>();
        shell->navControl()->pushViewController(screen, false);
        step(0.1);
        shell->awaitAccountAnswer(screen, ++request);
        ASSERT_TRUE(box->isShowing());
        notice.post();
        step(0.5);
        EXPECT_TRUE(box->isShowing()) << "the screen's box waits for its answer";
        EXPECT_TRUE(box->isOfScreen(*screen));
        shell->authArgsParse(PPLAuthorizationStatus::UserTagActivationUnauthorized, ppl->objectId(), request);
        step(0.1);
        EXPECT_FALSE(box->isShowing()) << "its answer closed it";
        shell->navControl()->popToRootViewControllerAnimated(false);
        step(0.1);

        // The shell's own box goes with the notice.
        shell->showActivityIndicator();
        ASSERT_TRUE(box->isShowing());
        notice.post();
        step(0.5);
        EXPECT_FALSE(box->isShowing()) << "the shell's own box closed";
        for (const auto& alert : app().shownAlerts()) alert->dismissWithClickedButtonIndex(0, false);
        step(8);
    }
}

}  // namespace
}  // namespace lumora::test

namespace lumora::test {
namespace {

class ActivationFlowStatesTest : public ShellNotificationsTest {
protected:
    void TearDown() override {
        // The synchronisations started here save on their workers, which
        // wait for the main loop: it turns until they are done.
        ASSERT_TRUE(platform::RunLoop::main().runUntil(
            [] { return facade().informationSyncQueue().operationCount() == 0; }, platform::seconds(120)));
        ShellNotificationsTest::TearDown();
    }
    // The directory of the type with an account in the given state; its
    // address is a closed local port, so a synchronisation ends at once.
    std::shared_ptr<LMDirectory> withAccount(const std::string& type, bool activated, bool sentEmail) {
        auto main = mainContext();
        auto directory = DataAccessHelper::getDirectoryOfType(type);
        if (!directory) {
            directory = main->insertNew<LMDirectory>();
            directory->setType(type);
            directory->setDirectoryId(std::string("lumora"));
        }
        directory->setDirectoryUrl(std::string("http://127.0.0.1:9/") + type);
        auto account = main->insertNew<UserAccount>();
        account->setUserTag(std::string("tag"));
        account->setIsActivated(activated);
        account->setSentEmail(sentEmail);
        directory->setUserAccount(account);
        EXPECT_TRUE(main->save());
        return directory;
    }
    std::vector<std::string> authStack() const {
        std::vector<std::string> names;
        for (const auto& vc : shell->authNavControl()->viewControllers())
            names.push_back(vc->interfaceName().empty() ? vc->className() : vc->interfaceName());
        return names;
    }
    bool flowShown() const { return shell->authNavControl()->presentingViewController() != nullptr; }
};

TEST_F(ActivationFlowStatesTest, ThePublicFlowByTheAccountsState) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // Declined: the flow closes, also for an activated account.
    withAccount("PPL", true, true);
    defaults.setBool("declinedPPL", true);
    EXPECT_FALSE(shell->activatePPL(true));
    EXPECT_FALSE(flowShown());
    defaults.setBool("declinedPPL", false);

    // Activated and no reset: synchronised, no screen.
    EXPECT_TRUE(shell->activatePPL(false));
    EXPECT_FALSE(flowShown());

    // The mail was sent: the sign-up with the code screen above it.
    withAccount("PPL", false, true);
    EXPECT_FALSE(shell->activatePPL(false));
    EXPECT_TRUE(flowShown());
    EXPECT_EQ(authStack(),
              (std::vector<std::string>{"KVTermsOfUseViewController", "RequestActivationViewController",
                                        "ActivateAppViewController"}));
    EXPECT_EQ(shell->activateAppViewController(), shell->authNavControl()->topViewController());
    defaults.removeObjectForKey("declinedPPL");
}

TEST_F(ActivationFlowStatesTest, TheEnterpriseFlowByTheServersState) {
    // No server yet: its screen alone.
    EXPECT_TRUE(shell->activateEnterprise(true));
    EXPECT_EQ(authStack().back(), "VerifyHostnameEnterpriseViewController");
    shell->hideAuthenticationFlow();

    withAccount("ENTERPRISE", false, false);
    EXPECT_TRUE(shell->activateEnterprise(false));
    EXPECT_EQ(authStack(), (std::vector<std::string>{"KVTermsOfUseViewController",
                                                     "VerifyHostnameEnterpriseViewController",
                                                     "RequestActivationEnterpriseViewController"}));
    shell->hideAuthenticationFlow();

    withAccount("ENTERPRISE", false, true);
    EXPECT_TRUE(shell->activateEnterprise(false));
    EXPECT_EQ(authStack().back(), "ActivateAppEnterpriseViewController");
    shell->hideAuthenticationFlow();

    withAccount("ENTERPRISE", true, true);
    EXPECT_TRUE(shell->activateEnterprise(false));
    EXPECT_FALSE(flowShown());
}

TEST_F(ActivationFlowStatesTest, MailSentAndEnterpriseResetStatuses) {
    // The activation mail was sent: the code screen, once.
    auto ppl = withAccount("PPL", false, true);
    shell->showAuthenticationFlow(true);
    shell->authArgsParse(PPLAuthorizationStatus::UserTagActivationRequested, ppl->objectId());
    ASSERT_EQ(authStack().back(), "ActivateAppViewController");
    const auto depth = authStack().size();
    shell->authArgsParse(PPLAuthorizationStatus::UserTagActivationRequested, ppl->objectId());
    EXPECT_EQ(authStack().size(), depth);

    // The enterprise directory's mail: its own code screen.
    auto enterprise = withAccount("ENTERPRISE", false, true);
    shell->authArgsParse(PPLAuthorizationStatus::UserTagActivationRequested, enterprise->objectId());
    EXPECT_EQ(authStack().back(), "ActivateAppEnterpriseViewController");

    // The enterprise account was reset: gone from the store, the code screen
    // and the sign-up below it leave, and "Ok" asks for the service selection.
    shell->authArgsParse(PPLAuthorizationStatus::EnterpriseUserTagReset, enterprise->objectId());
    EXPECT_FALSE(DataAccessHelper::getDirectoryOfType("ENTERPRISE")->UserAccount());
    EXPECT_EQ(authStack().size(), depth - 1);
    ASSERT_TRUE(app().topAlert());
    EXPECT_EQ(app().topAlert()->tag(), 2112);
    EXPECT_EQ(app().topAlert()->buttonTitleAtIndex(0), platform::localizedString("Ok"));
    ASSERT_EQ(platform::ScreenInput::chooseAlertButton(0), platform::InputResult::Done);

    // An enterprise status the flows do not know signs the server out.
    auto again = withAccount("ENTERPRISE", true, true);
    shell->authArgsParse(PPLAuthorizationStatus::UserTagNotValid, again->objectId());
    ASSERT_TRUE(app().topAlert());
    EXPECT_EQ(app().topAlert()->title(), platform::localizedString("Connection Error"));
    EXPECT_EQ(authStack().size(), 1u);
}

}  // namespace
}  // namespace lumora::test
