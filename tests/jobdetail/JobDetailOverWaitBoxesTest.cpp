// A job notification comes while a screen waits for work of its own behind
// its modal wait box: the sign-up, the activation code, the enterprise
// server's form, the access-control sign-in (its probe and its request) and
// its held files, the settings' sign-out, the service details (their
// security probe and a job's creation), and the web and clipboard pages'
// rendering. The work is held, the notification opens the job's details on
// a tablet (home takes the screen away) and on a phone (the details are
// pushed, the sign-in flow's sheet stays in front), then the work is let
// go. Every wait box ends with its work or with the screen that owns it,
// whichever comes first; a screen taken away goes no further and leaves no
// alert of its own; what is in front takes the tap.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/Kit/Screens/ServerTrustPrompt.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "App/SecureStore/KeychainAppService.h"
#include "App/Settings/MoreViewController.h"
#include "Destinations/AccessControl/AccessControlWorker.h"
#include "Destinations/Details/ServiceDetailsViewController.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Net/TlsTrustHook.h"
#include "Platform/UI/Pasteboard.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/UserAccount.h"
#include "Simulator/WebTestSite.h"
#include "Sources/Clipboard/ClipboardPluginViewController.h"
#include "Sources/Web/WebPluginViewController.h"
#include "tests/jobdetail/JobDetailFixture.h"
#include "tests/runner/ScreenOrderChecks.h"
#include "tests/runner/TargetFrames.h"
#include "tests/support/StoreFaults.h"
#include "tests/support/WebLimits.h"
#include "tools/lumora-app/AppSession.h"

namespace lumora::test {
namespace {

using platform::InputResult;
using platform::localizedString;
using platform::ScreenInput;

class WaitBoxesUnderJobDetailsTest : public JobDetailTest {
public:
    // The rows: each shows its screen on `profile_`, starts the work held
    // behind the wait box, and says how the work is let go.
    void signUp();
    void activationCode();
    void enterpriseForm();
    void accessControlProbe();
    void accessControlSignIn();
    void heldFiles();
    void settingsSignOut();
    void serviceDetailsProbe();
    void serviceDetailsJob();
    void webRendering();
    void clipboardRendering();

    // What the row left for the common part of the case.
    struct Held {
        // The screen whose work it is.
        std::weak_ptr<platform::ViewController> screen;
        // Lets the work go.
        std::function<void()> release;
        // The work runs on a thread of its own already (a request the
        // server holds), which keeps the test clock still meanwhile.
        bool inFlight = false;
        // What the screen asks when its work ends while it is still shown,
        // and the button that answers it.
        std::string ownQuestion{};
        std::string answer{};
        // What is in front on a phone once the work ended: the details,
        // unless the work's own end leads on over them.
        std::string phoneFront = "JobHistoryDetailViewController";
        // The screen owns the work's answer: taken away, its wait box goes
        // at once, and the answer does nothing when it comes.
        bool endsWithScreen = false;
        // What holds once the work of a screen taken away answered.
        std::function<void()> wentNoFurther = [] {};
    };
    Held held;
    std::string profile_;

protected:
    void TearDown() override {
        if (access_) access_->releaseStalls();
        platform::RunLoop::main().runUntil([] { return accesscontrol::isIdle(); }, platform::seconds(60));
        auto& facade = KVLumoraService::sharedKVLumoraService();
        facade.informationSyncQueue().setSuspended(false);
        JobDetailTest::TearDown();
        if (access_) access_->stop();
        platform::Pasteboard::generalPasteboard().clear();
        KeychainAppService::clearKVACCredentials();
        platform::TlsTrustHook::removeAllTrustedCertificates();
    }

    bool tablet() const { return profile_ == "tablet"; }
    // The wait box (any kind) is up.
    static bool waitBoxUp() {
        for (const auto& alert : platform::Application::sharedApplication().visibleAlerts()) {
            if (alert->className() == CustomActivityView::kClassName) return true;
        }
        return false;
    }
    static std::string alertsUp() {
        std::string out;
        for (const auto& alert : platform::Application::sharedApplication().visibleAlerts())
            out += alert->className() + " \"" + alert->title() + "\" \"" + alert->message() + "\"\n";
        return out;
    }
    // The facade's queue of account and probe work holds what is added to it.
    static void holdInformationQueue() {
        KVLumoraService::sharedKVLumoraService().informationSyncQueue().setSuspended(true);
    }
    static std::function<void()> releaseInformationQueue() {
        return [] { KVLumoraService::sharedKVLumoraService().informationSyncQueue().setSuspended(false); };
    }
    void openSettingsSwitch(const char* label) {
        ASSERT_EQ(ScreenInput::tap("Settings"), InputResult::Done);
        step(0.5);
        ASSERT_EQ(ScreenInput::tap(label), InputResult::Done);
        step(0.5);
        ASSERT_TRUE(settleQueues());
        step(0.5);
    }
    static void typeInto(const std::string& label, const std::string& text) {
        ASSERT_EQ(ScreenInput::tap(label), InputResult::Done)
            << platform::Application::sharedApplication().describeScreen();
        ASSERT_EQ(ScreenInput::typeText(text), InputResult::Done);
    }
    std::shared_ptr<platform::ViewController> top() const {
        return platform::Application::sharedApplication().topViewController();
    }
    // The access-control server of the simulator, behind HTTPS with a
    // certificate the system does not know.
    CloudSimulator& accessServer() {
        if (!access_) {
            CloudSimulator::Options options;
            options.https = true;
            access_ = std::make_unique<CloudSimulator>(options);
            EXPECT_TRUE(access_->start()) << access_->startError();
            std::lock_guard lock(access_->state().mutex);
            access_->state().accessControl.username = "kvac-user";
            access_->state().accessControl.password = "kvac-password";
        }
        return *access_;
    }
    // The request waits at the server. Its thread keeps the clock still, so
    // the main loop turns without waiting for time to pass.
    static void heldAtServer(CloudSimulator& server) {
        turnWithoutMovingClockUntil([&] { return server.stalledCount() == 1; });
    }
    // Close, where the runner's page shows it, is drawn there by the front
    // sheet, and a click there takes it.
    void tapDrawnClose() {
        app::AppSession session{[](const std::string&) {}};
        session.describe();
        const auto close = middleOfTarget(session.targetFrames(), "Close");
        ASSERT_TRUE(close) << session.targetFrames();
        EXPECT_TRUE(drawnThereBy(*top()->navigationController()->view(), *close));
        EXPECT_TRUE(session.tapAt(*close));
    }
    // The settings' switch opens the form, `fill` types into it, and its
    // button goes with the facade's queue of account and probe work held.
    void submitHeld(const char* settingsSwitch, const char* form, const std::function<void()>& fill,
                    const std::string& button) {
        launchOn(profile_);
        openSettingsSwitch(settingsSwitch);
        ASSERT_EQ(topClass(), form);
        fill();
        holdInformationQueue();
        ASSERT_EQ(ScreenInput::tap(button), InputResult::Done);
        held = {top(), releaseInformationQueue()};
    }
    void fillAccessControlForm() {
        typeInto(localizedString("Server"), accessServer().baseUrl());
        typeInto(localizedString("User"), "kvac-user");
        typeInto(localizedString("Password"), "kvac-password");
    }
    // The case: the row's screen and work, the notification, the release,
    // and what the person meets.
    void run(void (WaitBoxesUnderJobDetailsTest::*row)());

    std::unique_ptr<CloudSimulator> access_;
    std::unique_ptr<WebTestSite> site_;
    // Each look at a page is a single check: a busy browser is waited for.
    ScopedAnswerLimit patient_;
};

void WaitBoxesUnderJobDetailsTest::signUp() {
    activatePublic(false);
    submitHeld(
        "Public printing switch", "RequestActivationViewController",
        [] { typeInto(localizedString("hint51"), "pat@example.org"); }, "Go");
}

void WaitBoxesUnderJobDetailsTest::activationCode() {
    activatePublic(false);
    {
        auto main = mainContext();
        auto account = DataAccessHelper::getDirectoryOfTypeOnContext("PPL", main)->UserAccount();
        account->setSentEmail(true);
        ASSERT_TRUE(main->save());
        std::lock_guard lock(sim.state().mutex);
        sim.state().accountsByTag[kUserTag].activated = false;
        sim.state().accountsByTag[kUserTag].activationCode = "123456";
    }
    submitHeld(
        "Public printing switch", "ActivateAppViewController",
        [] { typeInto(localizedString("hint49"), "123456"); }, "Activate");
}

void WaitBoxesUnderJobDetailsTest::enterpriseForm() {
    activatePublic(true);
    submitHeld(
        "Enterprise printing switch", "VerifyHostnameEnterpriseViewController",
        [this] { typeInto(localizedString("hint54"), sim.baseUrl()); }, "Verify enterprise server");
    // The simulator speaks plain http: the form asks before it goes on.
    held.ownQuestion = ServerTrustPrompt::unencryptedTitle();
    held.answer = ServerTrustPrompt::cancelButton();
    held.endsWithScreen = true;
    held.wentNoFurther = [this] { EXPECT_EQ(sim.requestsTo("/gd/auth/").size(), 0u) << "no user tag asked"; };
}

void WaitBoxesUnderJobDetailsTest::accessControlProbe() {
    activatePublic(true);
    accessServer();
    submitHeld(
        "Access control switch", "KVACAuthorizationViewController", [this] { fillAccessControlForm(); },
        localizedString("Done"));
    // The server's certificate is not one the system knows.
    held.ownQuestion = ServerTrustPrompt::certificateTitle();
    held.answer = ServerTrustPrompt::cancelButton();
    held.endsWithScreen = true;
    held.wentNoFurther = [this] {
        EXPECT_EQ(accessServer().requestsTo("/dpr/dpr.asmx/GetFiles").size(), 0u) << "no sign-in sent";
    };
}

void WaitBoxesUnderJobDetailsTest::accessControlSignIn() {
    activatePublic(true);
    auto& server = accessServer();
    ASSERT_TRUE(platform::TlsTrustHook::addTrustedCertificatesPem(server.certificatePem()));
    server.scriptFault("/dpr/dpr.asmx/GetFiles", SimFault::stalling());
    submitHeld(
        "Access control switch", "KVACAuthorizationViewController", [this] { fillAccessControlForm(); },
        localizedString("Done"));
    // The trusted certificate signs in at once: the request waits at the
    // server.
    releaseInformationQueue()();
    heldAtServer(server);
    held = {top(), [&server] { server.releaseStalls(); }, true};
    held.endsWithScreen = true;
    held.wentNoFurther = [] { EXPECT_FALSE(KeychainAppService::isKVACEnabled()) << "nothing stored"; };
}

void WaitBoxesUnderJobDetailsTest::heldFiles() {
    activatePublic(true);
    auto& server = accessServer();
    ASSERT_TRUE(platform::TlsTrustHook::addTrustedCertificatesPem(server.certificatePem()));
    ASSERT_TRUE(KeychainAppService::saveKVACserverWithUsernameAndPassword(server.baseUrl(), "kvac-user",
                                                                          "kvac-password"));
    launchOn(profile_);
    ASSERT_EQ(ScreenInput::tap("Your printouts"), InputResult::Done);
    step(0.5);
    server.scriptFault("/dpr/dpr.asmx/GetFiles", SimFault::stalling());
    ASSERT_EQ(ScreenInput::tap(localizedString("KV Access Control")), InputResult::Done);
    heldAtServer(server);
    ASSERT_EQ(topClass(), "KVACFileTableViewController");
    held = {top(), [&server] { server.releaseStalls(); }, true};
    held.endsWithScreen = true;
}

void WaitBoxesUnderJobDetailsTest::settingsSignOut() {
    activatePublic(true);
    launchOn(profile_);
    // Printing on Wi-Fi printers stays on, so the sign-out asks for no
    // other service.
    setLocalPrintersActive(true);
    ASSERT_EQ(ScreenInput::tap("Settings"), InputResult::Done);
    step(0.5);
    auto settings = std::dynamic_pointer_cast<MoreViewController>(shell->moreViewController());
    ASSERT_TRUE(settings);
    holdInformationQueue();
    ASSERT_EQ(ScreenInput::tap("Public printing switch"), InputResult::Done);
    held = {settings, releaseInformationQueue()};
}

void WaitBoxesUnderJobDetailsTest::serviceDetailsProbe() {
    activatePublic(true);
    launchOn(profile_);
    auto& facade = KVLumoraService::sharedKVLumoraService();
    ASSERT_TRUE(facade.createEnterpriseDirectory(sim.baseUrl()));
    auto main = mainContext();
    auto enterprise = DataAccessHelper::getDirectoryOfTypeOnContext("ENTERPRISE", main);
    ASSERT_TRUE(enterprise);
    auto service = main->insertNew<Service>();
    service->setServiceId(std::string("ent-1"));
    service->setName(std::string("Floor printer"));
    service->setDirectory(enterprise);
    ASSERT_TRUE(main->save());
    auto details =
        ScreenCatalogue::shared().makeAs<ServiceDetailsViewController>("ServiceDetailsViewController");
    ASSERT_TRUE(details);
    details->setPendingPrint({item("photo.jpg")}, service, false);
    holdInformationQueue();
    shell->navControl()->pushViewController(details, false);
    step(0.5);
    ASSERT_TRUE(details->isProbing());
    held = {details, releaseInformationQueue()};
    held.endsWithScreen = true;
}

void WaitBoxesUnderJobDetailsTest::serviceDetailsJob() {
    activateAndSync();
    launchOn(profile_);
    AppAdditions::printMultipleContentSource(*dashboard(), {item("photo.jpg")}, "PICTURESAPP");
    step(0.5);
    screen_ = findScreen();
    ASSERT_TRUE(screen_) << topClass();
    ASSERT_TRUE(searchesSettled());
    screen_->directoryGridDidSelectDirectoryOfType(kSamplePartnerId, "PARTNER");
    step(1);
    auto details = std::dynamic_pointer_cast<ServiceDetailsViewController>(top());
    ASSERT_TRUE(details) << topClass();
    directory_ = details->screenDirectory();
    ASSERT_EQ(ScreenInput::tap(localizedString("Print")), InputResult::Done);
    step(1);
    auto& jobs = KVLumoraService::sharedKVLumoraService().jobPrintQueue();
    jobs.setSuspended(true);
    for (int page = 0; page < 2; ++page) {
        ASSERT_EQ(ScreenInput::tap(localizedString("Accept")), InputResult::Done) << page;
        step(1);
    }
    // A created job opens the job list on the stack of the screen that
    // printed it, over the details a phone pushed there.
    held = {details, [&jobs] { jobs.setSuspended(false); }};
    held.phoneFront = "JobHistoryViewController";
    held.endsWithScreen = true;
}

// The rendering runs in the browser, on a thread of the renderer: the
// notification comes before the main loop turns again, so before the
// rendering can have ended. Where its end leads is the print entry's rule
// for a source's hand-off, tested with the sources.
void WaitBoxesUnderJobDetailsTest::webRendering() {
    activatePublic(true);
    site_ = std::make_unique<WebTestSite>();
    ASSERT_TRUE(site_->start());
    launchOn(profile_);
    ASSERT_EQ(ScreenInput::tap("Web"), InputResult::Done);
    step(0.5);
    auto web = std::dynamic_pointer_cast<WebPluginViewController>(top());
    ASSERT_TRUE(web) << topClass();
    typeInto(localizedString("URL Address"), site_->url("/rows?n=5&h=100"));
    ASSERT_EQ(ScreenInput::pressReturn(), InputResult::Done);
    ASSERT_TRUE(until([&] { return web->printButton()->isEnabled(); }));
    web->edit();
    held = {web, [] {}};
    held.phoneFront.clear();
    held.endsWithScreen = true;
}

void WaitBoxesUnderJobDetailsTest::clipboardRendering() {
    const std::string html = "<html><body><h1>Copied page</h1></body></html>";
    // A copied web page as another application puts it on the pasteboard.
    const std::string archive =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>WebMainResource</key><dict><key>WebResourceData</key><data>" +
        platform::Base64::encode(html) +
        "</data><key>WebResourceMIMEType</key><string>text/html</string>"
        "<key>WebResourceURL</key><string>http://example.invalid/</string></dict></dict></plist>";
    platform::Pasteboard::generalPasteboard().clear();
    platform::Pasteboard::generalPasteboard().addItem(platform::kPasteboardTypeWebArchive,
                                                      platform::Data(archive.begin(), archive.end()));
    activatePublic(true);
    launchOn(profile_);
    ASSERT_EQ(ScreenInput::tap("Clipboard"), InputResult::Done);
    step(0.5);
    auto clipboard = std::dynamic_pointer_cast<ClipboardPluginViewController>(top());
    ASSERT_TRUE(clipboard) << topClass();
    ASSERT_TRUE(clipboard->needsRendering());
    ASSERT_TRUE(until([&] { return clipboard->webView()->scrollView()->contentSize().height > 0; }));
    clipboard->selectPrinter();
    held = {clipboard, [] {}};
    held.phoneFront.clear();
    held.endsWithScreen = true;
}

void WaitBoxesUnderJobDetailsTest::run(void (WaitBoxesUnderJobDetailsTest::*row)()) {
    storeJobAs({.jobId = "N-1", .status = 4});
    (this->*row)();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitBoxUp()) << "the work runs behind its wait box\n" << alertsUp();

    // The notification.
    lumora::test::LoggedLines logged;
    ASSERT_TRUE(shell->showJobDetailsWithJobId("N-1"));
    if (held.inFlight) {
        // The request's thread keeps the clock still: the details come
        // without the push's slide.
        for (int turn = 0; turn < 10; ++turn) platform::RunLoop::main().runFor(std::chrono::milliseconds(0));
    } else {
        step(0.5);
    }
    auto screen = held.screen.lock();
    const bool stays = screen && screen->isShown();
    if (tablet()) {
        EXPECT_EQ(topClass(), "JobHistoryDetailViewController");
        EXPECT_FALSE(stays) << "home takes every screen away";
        if (held.endsWithScreen) {
            EXPECT_FALSE(waitBoxUp()) << "its wait box went with it\n" << alertsUp();
        }
    }
    screen.reset();

    // The work let go, heard to its end.
    held.release();

    ASSERT_TRUE(BackgroundAction::waitForWorkInFlight(platform::seconds(120))) << [] {
        std::string out;
        for (const auto& name : BackgroundAction::workInFlight()) out += name + "\n";
        return out;
    }();
    ASSERT_TRUE(settleQueues());
    ASSERT_TRUE(
        platform::RunLoop::main().runUntil([] { return accesscontrol::isIdle(); }, platform::seconds(60)));
    step(1);
    EXPECT_FALSE(waitBoxUp()) << "no wait box outlives its work and its screen\n" << alertsUp();

    if (stays && !held.ownQuestion.empty()) {
        // Still shown, the screen goes on as without the notification.
        ASSERT_TRUE(app().topAlert()) << "its question";
        EXPECT_EQ(app().topAlert()->title(), held.ownQuestion);
        ASSERT_EQ(ScreenInput::chooseAlertButton(held.answer), InputResult::Done);
        step(0.5);
    }
    EXPECT_EQ(alertsUp(), "") << "no alert of a screen that went";
    if (tablet()) held.wentNoFurther();
    if (authFlowShown()) {
        // The person leaves the sign-in flow, as its Cancel does.
        shell->hideAuthenticationFlow();
        step(1);
    }
    const std::string front = tablet() ? "JobHistoryDetailViewController" : held.phoneFront;
    if (front.empty()) return;
    EXPECT_EQ(topClass(), front);
    EXPECT_EQ(windowViewsOutsideTheOrder(), "");
    EXPECT_FALSE(popupWithoutTargets());
    // The details take a tap on their way out: a tablet's drawn Close, a
    // phone's back button.
    if (tablet()) {
        tapDrawnClose();
    } else {
        ASSERT_EQ(ScreenInput::tapBarButton(shell->navControl()->leftBarItem()), InputResult::Done);
    }
    step(1);
    EXPECT_NE(topClass(), front) << "the tap was taken";
}

struct WaitBoxRow {
    const char* name;
    void (WaitBoxesUnderJobDetailsTest::*start)();
};

const WaitBoxRow kWaitBoxRows[] = {
    {"TheSignUp", &WaitBoxesUnderJobDetailsTest::signUp},
    {"TheActivationCode", &WaitBoxesUnderJobDetailsTest::activationCode},
    {"TheEnterpriseForm", &WaitBoxesUnderJobDetailsTest::enterpriseForm},
    {"TheAccessControlSignInsProbe", &WaitBoxesUnderJobDetailsTest::accessControlProbe},
    {"TheAccessControlSignInsRequest", &WaitBoxesUnderJobDetailsTest::accessControlSignIn},
    {"TheAccessControlHeldFiles", &WaitBoxesUnderJobDetailsTest::heldFiles},
    {"TheSettingsSignOut", &WaitBoxesUnderJobDetailsTest::settingsSignOut},
    {"TheServiceDetailsProbe", &WaitBoxesUnderJobDetailsTest::serviceDetailsProbe},
    {"TheServiceDetailsJob", &WaitBoxesUnderJobDetailsTest::serviceDetailsJob},
    {"TheWebPagesRendering", &WaitBoxesUnderJobDetailsTest::webRendering},
    {"TheClipboardPagesRendering", &WaitBoxesUnderJobDetailsTest::clipboardRendering},
};

class WaitBoxesUnderJobDetailsTable
    : public WaitBoxesUnderJobDetailsTest,
      public ::testing::WithParamInterface<std::tuple<WaitBoxRow, const char*>> {};

TEST_P(WaitBoxesUnderJobDetailsTable, EveryWaitBoxEndsWithItsWorkOrItsScreenAndTheDetailsTakeTheTap) {
    profile_ = std::get<1>(GetParam());
    run(std::get<0>(GetParam()).start);
}

INSTANTIATE_TEST_SUITE_P(Screens, WaitBoxesUnderJobDetailsTable,
                         ::testing::Combine(::testing::ValuesIn(kWaitBoxRows),
                                            ::testing::Values("tablet", "phone480")),
                         [](const ::testing::TestParamInfo<std::tuple<WaitBoxRow, const char*>>& row) {
                             return std::string(std::get<0>(row.param).name) + "_" + std::get<1>(row.param);
                         });

// On a tablet, the certificate question of a sign-in form is up when the
// notification comes: it goes with the form, and its Trust is never there
// to be tapped. Nothing of the form's goes on: no user tag, no sign-in.
TEST_F(WaitBoxesUnderJobDetailsTest, OnATabletACertificateQuestionGoesWithItsForm) {
    struct Form {
        const char* name;
        const char* settingsSwitch;
        std::function<void()> fill;
        const char* submit;
        std::function<void()> wentNoFurther;
    };
    const std::vector<Form> forms = {
        {"the enterprise server's form", "Enterprise printing switch",
         [&] { typeInto(localizedString("hint54"), accessServer().baseUrl()); }, "Verify enterprise server",
         [&] {
             EXPECT_EQ(accessServer().requestsTo("/gd/auth/").size(), 0u) << "no user tag asked";
             const auto enterprise = DataAccessHelper::getDirectoryOfType("ENTERPRISE");
             EXPECT_FALSE(enterprise && enterprise->UserAccount()) << "no enterprise account";
         }},
        {"the access-control sign-in", "Access control switch", [&] { fillAccessControlForm(); }, "Done",
         [&] {
             EXPECT_EQ(accessServer().requestsTo("/dpr/dpr.asmx/GetFiles").size(), 0u) << "no sign-in sent";
             EXPECT_FALSE(KeychainAppService::isKVACEnabled());
         }},
    };
    activatePublic(true);
    storeJobAs({.jobId = "N-1", .status = 4});
    profile_ = "tablet";
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        launchOn(profile_);
        openSettingsSwitch(form.settingsSwitch);
        form.fill();
        ASSERT_EQ(ScreenInput::tap(localizedString(form.submit)), InputResult::Done);
        ASSERT_TRUE(until([this] { return app().topAlert() && !waitBoxUp(); })) << alertsUp();
        ASSERT_EQ(app().topAlert()->title(), ServerTrustPrompt::certificateTitle());

        ASSERT_TRUE(shell->showJobDetailsWithJobId("N-1"));
        step(0.5);
        EXPECT_EQ(alertsUp(), "") << "the question went with its form";
        EXPECT_EQ(ScreenInput::chooseAlertButton(ServerTrustPrompt::trustButton()), InputResult::NotFound);
        ASSERT_TRUE(settleQueues());
        step(1);
        EXPECT_EQ(alertsUp(), "");
        form.wentNoFurther();
        EXPECT_EQ(topClass(), "JobHistoryDetailViewController");
        tapDrawnClose();
        step(1);
        EXPECT_EQ(topClass(), "DashBoardViewController");

        shell->applicationWillTerminate(app());
        app().reset();
    }
}

}  // namespace
}  // namespace lumora::test
