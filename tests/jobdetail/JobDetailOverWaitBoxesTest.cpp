// A job notification comes while a screen waits for work of its own behind
// its modal wait box: the sign-up (its request for an account, failing or
// not, and its mail), the enterprise sign-up, the activation code (a right
// and a wrong code), the enterprise server's form, the access-control
// sign-in (its probe and its request) and its held files, the settings'
// sign-out, the service details (their security probe and a job's
// creation), and the web and clipboard pages' rendering. The work is held,
// the notification opens the job's details on a tablet, upright and turned
// (home takes the screen away), and on a phone (the details are pushed, the
// sign-in flow's sheet stays in front), then the work is let go. Every wait
// box ends with its work or with the screen that owns it, whichever comes
// first; on a tablet the details take a point on their drawn Close while
// the work is still held; a screen taken away goes no further: no alert,
// wait box, banner or next screen of its work, while what the work did to
// the account is kept and the log says what was dropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Screens/ServerTrustPrompt.h"
#include "App/Settings/MoreViewController.h"
#include "Destinations/Details/ServiceDetailsViewController.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/UserAccount.h"
#include "tests/jobdetail/WaitBoxesFixture.h"
#include "tests/support/StoreFaults.h"

namespace lumora::test {
namespace {

using platform::InputResult;
using platform::localizedString;
using platform::ScreenInput;

class WaitBoxRowsTest : public WaitBoxesUnderJobDetailsTest {
public:
    // The rows: each shows its screen on `profile_`, starts the work held
    // behind the wait box, and says how the work is let go.
    void signUpsAccountRequest();
    void signUpsAccountRequestFailing();
    void signUp();
    void enterpriseSignUp();
    void activationCode();
    void activationCodeFailing();
    void enterpriseForm();
    void accessControlProbe();
    void accessControlSignIn();
    void heldFiles();
    void settingsSignOut();
    void settingsSignOutFailing();
    void serviceDetailsProbe();
    void serviceDetailsJob();
    void webRendering();
    void clipboardRendering();

protected:
    void fillAccessControlForm() {
        typeInto(localizedString("Server"), accessServer().baseUrl());
        typeInto(localizedString("User"), "kvac-user");
        typeInto(localizedString("Password"), "kvac-password");
    }
    // The sign-up the public printing switch opens, asking the service for
    // an account with the request held.
    void accountRequestHeld();
    // The activation code screen, the code typed sent with the request held.
    void codeSent(const std::string& typed);
    // The work of an activation screen that went no further: no question,
    // banner or next screen of it, and the log says what was dropped; what
    // `kept` checks of the account holds.
    void activationWentNoFurther(const std::function<void()>& kept) {
        held.endsWithScreen = true;
        held.wentNoFurther = [this, kept] {
            ASSERT_TRUE(settleQueues());
            step(1);
            EXPECT_FALSE(authFlowShown()) << "no next screen of a screen that went";
            const auto code = shell->activateAppViewController();
            EXPECT_TRUE(!code || code == held.screen.lock()) << "no activation code screen made";
            EXPECT_EQ(bannersUp(), "") << "no banner of a screen that went";
            EXPECT_FALSE(logged_->with("which has gone").empty()) << "the log says what was dropped";
            shell->mergePendingSaveNotifications();
            kept();
        };
    }
    // The case: the row's screen and work, the notification, the release,
    // and what the person meets.
    void run(void (WaitBoxRowsTest::*row)());

    std::optional<LoggedLines> logged_;
};

// The switch opens the sign-up and asks for a new account at once: the
// first step of the sign-up, behind "Requesting your account...".
void WaitBoxRowsTest::accountRequestHeld() {
    activatePublic(false);
    launchOnProfile();
    ASSERT_EQ(ScreenInput::tap("Settings"), InputResult::Done);
    step(0.5);
    holdInformationQueue();
    ASSERT_EQ(ScreenInput::tap("Public printing switch"), InputResult::Done);
    step(0.5);
    ASSERT_EQ(topClass(), "RequestActivationViewController");
    ASSERT_NE(app().topAlert(), nullptr);
    ASSERT_EQ(app().topAlert()->message(), localizedString("notification8"));
    held = {top(), releaseInformationQueue()};
}

void WaitBoxRowsTest::signUpsAccountRequest() {
    accountRequestHeld();
    activationWentNoFurther([this] {
        // The account the service made is the directory's.
        const auto account = mainAccount("PPL");
        ASSERT_TRUE(account);
        EXPECT_NE(account->UserTag().value_or(kUserTag), kUserTag) << "the new account is kept";
    });
}

void WaitBoxRowsTest::signUpsAccountRequestFailing() {
    accountRequestHeld();
    held.release = [this] {
        sim.scriptFault("/ppl/auth/", SimFault::status(500));
        releaseInformationQueue()();
    };
    // Still shown (a phone's sheet stands in front of the details), the
    // sign-up tells its failure.
    held.ownQuestion = localizedString("Activation Error");
    held.answer = localizedString("Dismiss");
    activationWentNoFurther([this] {
        EXPECT_EQ(mainAccount("PPL")->UserTag(), std::optional<std::string>(kUserTag)) << "no new account";
    });
}

// The second step: the address sent, behind "Sending the activation
// mail...".
void WaitBoxRowsTest::signUp() {
    activatePublic(false);
    submitHeld(
        "Public printing switch", "RequestActivationViewController",
        [] { typeInto(localizedString("hint51"), "pat@example.org"); }, "Go");
    activationWentNoFurther([this] {
        EXPECT_TRUE(mainAccount("PPL")->SentEmail().value_or(false)) << "the mail the service sent is kept";
        EXPECT_EQ(mails().size(), 1u);
    });
}

// The enterprise directory holds an account that still needs its mail: the
// switch opens the server's form and the enterprise sign-up over it.
void WaitBoxRowsTest::enterpriseSignUp() {
    activatePublic(true);
    ASSERT_TRUE(KVLumoraService::sharedKVLumoraService().createEnterpriseDirectory(sim.baseUrl()));
    {
        auto main = mainContext();
        auto enterprise = DataAccessHelper::getDirectoryOfTypeOnContext("ENTERPRISE", main);
        ASSERT_TRUE(enterprise);
        auto account = main->insertNew<UserAccount>();
        account->setUserTag(std::string("tag-enterprise"));
        account->setIsActivated(false);
        enterprise->setUserAccount(account);
        ASSERT_TRUE(main->save());
        std::lock_guard lock(sim.state().mutex);
        sim.state().accountsByTag["tag-enterprise"].userTag = "tag-enterprise";
    }
    submitHeld(
        "Enterprise printing switch", "RequestActivationViewController",
        [] { typeInto(localizedString("hint52"), "pat@work.example.org"); }, "Go");
    activationWentNoFurther([this] {
        EXPECT_TRUE(mainAccount("ENTERPRISE")->SentEmail().value_or(false))
            << "the mail the service sent is kept";
        EXPECT_EQ(mails().size(), 1u);
    });
}

// The activation mail went out; the service waits for its code, "123456":
// the code typed is sent with the service's queue held.
void WaitBoxRowsTest::codeSent(const std::string& typed) {
    activatePublic(false);
    {
        auto main = mainContext();
        DataAccessHelper::getDirectoryOfTypeOnContext("PPL", main)->UserAccount()->setSentEmail(true);
        ASSERT_TRUE(main->save());
        std::lock_guard lock(sim.state().mutex);
        sim.state().accountsByTag[kUserTag].activated = false;
        sim.state().accountsByTag[kUserTag].activationCode = "123456";
    }
    submitHeld(
        "Public printing switch", "ActivateAppViewController",
        [&typed] { typeInto(localizedString("hint49"), typed); }, "Activate");
}

void WaitBoxRowsTest::activationCode() {
    codeSent("123456");
    activationWentNoFurther([this] {
        EXPECT_TRUE(mainAccount("PPL")->IsActivated().value_or(false)) << "the activation is recorded";
    });
}

// A wrong code: the service refuses the activation.
void WaitBoxRowsTest::activationCodeFailing() {
    codeSent("999999");
    held.ownQuestion = localizedString("Activation Error");
    held.answer = localizedString("Dismiss");
    activationWentNoFurther([this] { EXPECT_FALSE(mainAccount("PPL")->IsActivated().value_or(false)); });
}

void WaitBoxRowsTest::enterpriseForm() {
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

void WaitBoxRowsTest::accessControlProbe() {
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

void WaitBoxRowsTest::accessControlSignIn() {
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

void WaitBoxRowsTest::heldFiles() {
    auto files = heldFilesFetching(SimFault::stalling());
    ASSERT_TRUE(files);
    held = {files, [this] { accessServer().releaseStalls(); }, true};
    held.endsWithScreen = true;
}

// The sign-out leaves no service: the settings, still there, would open
// the service selection.
void WaitBoxRowsTest::settingsSignOut() {
    settingsSigningOut(false);
    held.endsWithScreen = true;
    held.wentNoFurther = [this] {
        EXPECT_FALSE(mainAccount("PPL")) << "the directory's removal is kept";
        EXPECT_FALSE(authFlowShown()) << "no service selection of a screen that went";
        EXPECT_FALSE(logged_->with("the settings were taken away").empty())
            << "the log says what was dropped";
    };
}

// The store refuses the removal: the settings, still there, would tell it.
void WaitBoxRowsTest::settingsSignOutFailing() {
    settingsSigningOut(true);
    held.endsWithScreen = true;
    held.wentNoFurther = [this] {
        EXPECT_TRUE(mainAccount("PPL")) << "nothing removed";
        EXPECT_FALSE(logged_->with("its failure is dropped").empty()) << "the log says what was dropped";
    };
}

void WaitBoxRowsTest::serviceDetailsProbe() {
    activatePublic(true);
    launchOnProfile();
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

void WaitBoxRowsTest::serviceDetailsJob() {
    jobBeingCreated();
    if (HasFatalFailure()) return;
    // A created job opens the job list on the stack of the screen that
    // printed it, over the details a phone pushed there.
    held.phoneFront = "JobHistoryViewController";
    held.endsWithScreen = true;
}

// The rendering runs in the browser, on a thread of the renderer: the
// notification comes before the main loop turns again, so before the
// rendering can have ended. Where its end leads is the print entry's rule
// for a source's hand-off, tested with the sources.
void WaitBoxRowsTest::webRendering() {
    auto web = webPageShown();
    ASSERT_TRUE(web);
    web->edit();
    held = {web, [] {}};
    held.phoneFront.clear();
    held.endsWithScreen = true;
}

void WaitBoxRowsTest::clipboardRendering() {
    auto clipboard = copiedPageShown();
    ASSERT_TRUE(clipboard);
    clipboard->selectPrinter();
    held = {clipboard, [] {}};
    held.phoneFront.clear();
    held.endsWithScreen = true;
}

void WaitBoxRowsTest::run(void (WaitBoxRowsTest::*row)()) {
    storeJobAs({.jobId = "N-1", .status = 4});
    (this->*row)();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitBoxUp()) << "the work runs behind its wait box\n" << alertsUp();

    // The notification.
    logged_.emplace();
    ASSERT_TRUE(shell->showJobDetailsWithJobId("N-1"));
    screensMoved();
    auto screen = held.screen.lock();
    const bool stays = screen && screen->isShown();
    bool closed = false;
    if (tablet()) {
        EXPECT_EQ(topClass(), "JobHistoryDetailViewController");
        EXPECT_FALSE(stays) << "home takes every screen away";
        if (held.endsWithScreen) {
            EXPECT_FALSE(waitBoxUp()) << "its wait box went with it\n" << alertsUp();
            EXPECT_FALSE(waitBoxOpen()) << "closed as its screen went";
        }
        if (held.endsWithScreen && !held.inFlight) {
            // The details take the tap at once, while the work is held.
            tapDrawnClose();
            step(1);
            EXPECT_EQ(topClass(), "DashBoardViewController") << "the details took the tap";
            closed = true;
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
    EXPECT_FALSE(waitBoxOpen()) << "none is left open behind a screen";

    if (stays && !held.ownQuestion.empty()) {
        // Still shown, the screen goes on as without the notification.
        ASSERT_TRUE(app().topAlert()) << "its question";
        EXPECT_EQ(app().topAlert()->title(), held.ownQuestion);
        ASSERT_EQ(ScreenInput::chooseAlertButton(held.answer), InputResult::Done);
        step(0.5);
    }
    EXPECT_EQ(alertsUp(), "") << "no alert of a screen that went";
    if (tablet()) held.wentNoFurther();
    if (closed) {
        EXPECT_EQ(topClass(), "DashBoardViewController") << "nothing of the work came after the details";
        return;
    }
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
    void (WaitBoxRowsTest::*start)();
};

// The settings' sign-out, its box in a tablet's popover.
const WaitBoxRow kSettingsRows[] = {
    {"TheSettingsSignOut", &WaitBoxRowsTest::settingsSignOut},
    {"TheSettingsSignOutFailing", &WaitBoxRowsTest::settingsSignOutFailing},
};

// The activation's screens, whose answers the shell hears.
const WaitBoxRow kActivationRows[] = {
    {"TheSignUpsAccountRequest", &WaitBoxRowsTest::signUpsAccountRequest},
    {"TheSignUpsAccountRequestFailing", &WaitBoxRowsTest::signUpsAccountRequestFailing},
    {"TheSignUp", &WaitBoxRowsTest::signUp},
    {"TheEnterpriseSignUp", &WaitBoxRowsTest::enterpriseSignUp},
    {"TheActivationCode", &WaitBoxRowsTest::activationCode},
    {"TheActivationCodeFailing", &WaitBoxRowsTest::activationCodeFailing},
};

const WaitBoxRow kWaitBoxRows[] = {
    {"TheEnterpriseForm", &WaitBoxRowsTest::enterpriseForm},
    {"TheAccessControlSignInsProbe", &WaitBoxRowsTest::accessControlProbe},
    {"TheAccessControlSignInsRequest", &WaitBoxRowsTest::accessControlSignIn},
    {"TheAccessControlHeldFiles", &WaitBoxRowsTest::heldFiles},
    {"TheServiceDetailsProbe", &WaitBoxRowsTest::serviceDetailsProbe},
    {"TheServiceDetailsJob", &WaitBoxRowsTest::serviceDetailsJob},
    {"TheWebPagesRendering", &WaitBoxRowsTest::webRendering},
    {"TheClipboardPagesRendering", &WaitBoxRowsTest::clipboardRendering},
};

class WaitBoxesUnderJobDetailsTable
    : public WaitBoxRowsTest,
      public ::testing::WithParamInterface<std::tuple<WaitBoxRow, const char*>> {};

TEST_P(WaitBoxesUnderJobDetailsTable, EveryWaitBoxEndsWithItsWorkOrItsScreenAndTheDetailsTakeTheTap) {
    profile_ = std::get<1>(GetParam());
    run(std::get<0>(GetParam()).start);
}

std::string waitBoxRowName(const ::testing::TestParamInfo<std::tuple<WaitBoxRow, const char*>>& row) {
    std::string profile = std::get<1>(row.param);
    std::replace(profile.begin(), profile.end(), '-', '_');
    return std::string(std::get<0>(row.param).name) + "_" + profile;
}

INSTANTIATE_TEST_SUITE_P(Screens, WaitBoxesUnderJobDetailsTable,
                         ::testing::Combine(::testing::ValuesIn(kWaitBoxRows),
                                            ::testing::Values("tablet", "phone480")),
                         waitBoxRowName);
// The tablet both ways: a turned tablet's sheet and popover are laid out
// anew.
INSTANTIATE_TEST_SUITE_P(Activation, WaitBoxesUnderJobDetailsTable,
                         ::testing::Combine(::testing::ValuesIn(kActivationRows),
                                            ::testing::Values("tablet", "tablet-landscape", "phone480")),
                         waitBoxRowName);
INSTANTIATE_TEST_SUITE_P(Settings, WaitBoxesUnderJobDetailsTable,
                         ::testing::Combine(::testing::ValuesIn(kSettingsRows),
                                            ::testing::Values("tablet", "tablet-landscape", "phone480")),
                         waitBoxRowName);

// On a tablet, the certificate question of a sign-in form is up when the
// notification comes: it goes with the form, and its Trust is never there
// to be tapped. Nothing of the form's goes on: no user tag, no sign-in.
TEST_F(WaitBoxRowsTest, OnATabletACertificateQuestionGoesWithItsForm) {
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
        launchOnProfile();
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

// On a tablet the sign-up's request for an account is held when a job
// notification takes the person home; they start the sign-up again, which
// asks anew. The requests are let go one after the other: the first one's
// failure answers a sign-up that went, and shows nothing (no alert, and the
// second sign-up's box stays up while its own request runs); the second
// ends its own sign-up, whose box then goes.
TEST_F(WaitBoxRowsTest, OnATabletTheFirstSignUpsLateAnswerLeavesTheSecondToItsOwn) {
    profile_ = "tablet";
    storeJobAs({.jobId = "N-1", .status = 4});
    accountRequestHeld();
    if (HasFatalFailure()) return;
    auto& queue = KVLumoraService::sharedKVLumoraService().informationSyncQueue();
    ASSERT_EQ(queue.operationCount(), 1u);
    const int workers = queue.maxConcurrentOperationCount();
    const auto restore =
        std::shared_ptr<void>(nullptr, [&](void*) { queue.setMaxConcurrentOperationCount(workers); });

    ASSERT_TRUE(shell->showJobDetailsWithJobId("N-1"));
    step(0.5);
    EXPECT_FALSE(waitBoxOpen()) << "the first sign-up's box went with it";
    tapDrawnClose();
    step(1);
    ASSERT_EQ(topClass(), "DashBoardViewController");

    // The sign-up again, its request held behind the first.
    ASSERT_EQ(ScreenInput::tap("Settings"), InputResult::Done);
    step(0.5);
    ASSERT_EQ(ScreenInput::tap("Public printing switch"), InputResult::Done);
    step(0.5);
    ASSERT_EQ(topClass(), "RequestActivationViewController");
    ASSERT_TRUE(waitBoxUp()) << alertsUp();
    ASSERT_EQ(app().topAlert()->message(), localizedString("notification8"));
    ASSERT_EQ(queue.operationCount(), 2u);

    // One after the other: the first fails at the server, the second waits
    // there until it is let go.
    queue.setMaxConcurrentOperationCount(1);
    sim.scriptFault("/ppl/auth/", SimFault::status(500));
    sim.scriptFault("/ppl/auth/", SimFault::stalling());
    logged_.emplace();
    queue.setSuspended(false);
    heldAtServer(sim);
    // The first one's answer was posted before the second left; the main
    // loop takes it.
    turnsWithClockStill();
    EXPECT_EQ(alertsUp().find("Activation Error"), std::string::npos) << "no alert of the first\n"
                                                                      << alertsUp();
    EXPECT_TRUE(waitBoxUp()) << "the second sign-up still waits behind its box";
    EXPECT_EQ(topClass(), "RequestActivationViewController");
    EXPECT_EQ(logged_->with("answered request").size() + logged_->with("which has gone").size(), 1u)
        << "the log says what was dropped";

    sim.releaseStalls();
    ASSERT_TRUE(settleQueues());
    step(1);
    EXPECT_FALSE(waitBoxOpen()) << "the second request ended its sign-up's wait\n" << alertsUp();
    EXPECT_EQ(alertsUp(), "");
    EXPECT_EQ(topClass(), "RequestActivationViewController") << "the sign-up goes on with its address";
    const auto account = mainAccount("PPL");
    ASSERT_TRUE(account);
    EXPECT_NE(account->UserTag().value_or(kUserTag), kUserTag) << "the second request's account";
}

}  // namespace
}  // namespace lumora::test
