// A job notification, or a file opened from elsewhere, while a sheet is up
// that a screen asked for: the QR scanner of the access-control printer
// choice and the Box sign-in (from the settings, from the Box tile). On a
// phone the details are pushed behind the sheet, which stays in front with
// its Cancel; on a tablet home closes every sheet and the settings popover
// with its sheets (the scanner stops its camera, the sign-in tells its
// cancel once, also while a sheet it asked for covers it; its late answer
// closes nothing), and the details are the one
// sheet in front. In each case what is drawn where the front sheet's button
// is takes the click there, the text names that sheet first, the window
// holds nothing the order leaves out and no popup without targets is up.
// A screen that closes the sheet it stands in closes it whole, with what was
// presented from within it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/Kit/Cloud/BoxAuthorization.h"
#include "App/Kit/Cloud/BoxManager.h"
#include "App/Kit/Cloud/CloudStorageHolders.h"
#include "App/SecureStore/KeychainAppService.h"
#include "Destinations/AccessControl/KVACPrintViewController.h"
#include "Destinations/AccessControl/KVACPrinterSelectionTableViewController.h"
#include "Destinations/AccessControl/QRCodeViewController.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/CaptureSession.h"
#include "tests/box/BoxShellFixture.h"
#include "tests/jobdetail/JobDetailFixture.h"
#include "tests/runner/ScreenOrderChecks.h"
#include "tests/runner/TargetFrames.h"
#include "tools/lumora-app/AppSession.h"

namespace lumora::test {
namespace {

using platform::InputResult;
using platform::ScreenInput;

// The job details' fixture with the Box service on loopback, no Box token
// stored and no camera.
class AskedSheetsTest : public JobDetailTest {
protected:
    void SetUp() override {
        JobDetailTest::SetUp();
        startBoxForTheShell(box_);
        platform::DefaultCamera::setPicture(std::nullopt);
    }
    void TearDown() override {
        endBoxClients(box_);
        JobDetailTest::TearDown();
        stopBoxForTheShell(box_);
    }

    // The printer choice on `stack`, its scanner opened by its button.
    std::shared_ptr<QRCodeViewController> openScanner(platform::NavigationController& stack) {
        auto choice = ScreenCatalogue::shared().makeAs<KVACPrinterSelectionTableViewController>(
            "KVACPrinterSelectionTableViewController");
        EXPECT_TRUE(choice);
        if (!choice) return nullptr;
        stack.pushViewController(choice, false);
        step(0.3);
        EXPECT_EQ(ScreenInput::tap(platform::localizedString("QRCodeScanner")), InputResult::Done);
        step(0.5);
        return std::dynamic_pointer_cast<QRCodeViewController>(app().topViewController());
    }
    // The settings' Box switch turned on: the sign-in shows.
    void boxFromTheSettings() {
        ASSERT_EQ(ScreenInput::tap("Settings"), InputResult::Done);
        step(0.5);
        ASSERT_EQ(ScreenInput::scroll(7001, 0, 400), InputResult::Done);
        ASSERT_EQ(ScreenInput::tap("Box switch"), InputResult::Done);
        step(0.5);
        ASSERT_EQ(topClass(), "BoxSignInPage");
    }
    void boxFromItsTile() {
        ASSERT_EQ(ScreenInput::tap("Box"), InputResult::Done);
        step(1);
        ASSERT_EQ(ScreenInput::tap("Connect"), InputResult::Done);
        step(0.5);
        ASSERT_EQ(topClass(), "BoxSignInPage");
    }
    std::size_t cancelNotices() const {
        const auto names = notices_.names();
        return std::count(names.begin(), names.end(), platform::kBoxSessionDidReceiveAuthenticationError);
    }
    void openJob() {
        ASSERT_TRUE(shell->showJobDetailsWithJobId("N-1"));
        step(0.5);
    }

    BoxSimulator box_;
    BoxNoticeRecorder notices_;
};

TEST_F(AskedSheetsTest, ASheetAskedForStaysInFrontOrGoesWholeAndItsButtonTakesTheClick) {
    struct Row {
        const char* name;
        const char* profile;
        std::function<void()> up;
        std::function<void()> then;
        // The screen in front, the button drawn there a click takes, and
        // the screen on top after it.
        std::string front;
        std::string button;
        std::string after;
        // What else holds, once `then` came and once the click went.
        std::function<void()> before = [] {};
        std::function<void()> afterwards = [] {};
    };
    std::shared_ptr<QRCodeViewController> scanner;
    std::shared_ptr<BoxAuthorizationNavigationController> signIn;
    std::size_t noticesBefore = 0;
    const auto scanOnTheMainStack = [&] {
        scanner = openScanner(*shell->navControl());
        ASSERT_TRUE(scanner) << topClass();
    };
    const auto scanInThePrintouts = [&] {
        ASSERT_EQ(ScreenInput::tap("Your printouts"), InputResult::Done);
        step(0.5);
        auto printouts =
            std::dynamic_pointer_cast<platform::NavigationController>(dashboard()->presentedViewController());
        ASSERT_TRUE(printouts);
        scanner = openScanner(*printouts);
        ASSERT_TRUE(scanner) << topClass();
    };
    const auto keepSignIn = [&] {
        signIn = std::dynamic_pointer_cast<BoxAuthorizationNavigationController>(
            app().topViewController()->navigationController());
        ASSERT_TRUE(signIn);
        noticesBefore = cancelNotices();
    };
    const auto scannerRuns = [&] { EXPECT_TRUE(scanner->isCapturing()); };
    const auto scannerStopped = [&] {
        EXPECT_FALSE(scanner->isScanning());
        EXPECT_FALSE(scanner->presentingViewController());
    };
    const auto cancelledOnce = [&] {
        step(0.5);
        EXPECT_EQ(cancelNotices(), noticesBefore + 1);
    };
    const auto openFile = [&] {
        const auto file = platform::FileManagerPaths::temporaryDirectory() / "opened.pdf";
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "%PDF-1.4\n";
        dashboard()->loadHandleContent(file);
        step(0.5);
    };
    const std::vector<Row> rows = {
        {"the scanner, the details pushed behind it", "phone480", scanOnTheMainStack, [&] { openJob(); },
         "QRCodeViewController", "Cancel", "JobHistoryDetailViewController", scannerRuns, scannerStopped},
        {"the scanner, its screen popped by home for an opened file", "phone480", scanOnTheMainStack,
         openFile, "QRCodeViewController", "Cancel", "SelectPrinterViewController", scannerRuns,
         scannerStopped},
        {"the Box sign-in from the settings, the details pushed behind it", "phone480",
         [&] {
             boxFromTheSettings();
             keepSignIn();
         },
         [&] { openJob(); }, "BoxSignInPage", "Cancel", "JobHistoryDetailViewController", [] {},
         cancelledOnce},
        {"the Box sign-in from the Box tile, the details pushed behind it", "phone480",
         [&] {
             boxFromItsTile();
             keepSignIn();
         },
         [&] { openJob(); }, "BoxSignInPage", "Cancel", "JobHistoryDetailViewController", [] {},
         cancelledOnce},
        {"the scanner in the printouts' sheet, dismissed from below by home", "tablet", scanInThePrintouts,
         [&] { openJob(); }, "JobHistoryDetailViewController", "Close", "DashBoardViewController",
         scannerStopped},
        {"the settings popover", "tablet",
         [&] {
             ASSERT_EQ(ScreenInput::tap("Settings"), InputResult::Done);
             step(0.5);
             ASSERT_EQ(app().visiblePopovers().size(), 1u);
         },
         [&] { openJob(); }, "JobHistoryDetailViewController", "Close", "DashBoardViewController"},
        {"the Box sign-in of the settings popover", "tablet",
         [&] {
             boxFromTheSettings();
             keepSignIn();
         },
         [&] { openJob(); }, "JobHistoryDetailViewController", "Close", "DashBoardViewController",
         [&] {
             cancelledOnce();
             // The service's answer comes after all: it closes nothing.
             const auto answer = box_.answerSignIn(signIn->page()->authorizeUrl(), true);
             ASSERT_TRUE(answer);
             const auto heard = notices_.count();
             BoxManager::sharedManager().completeSignIn(*answer);
             ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return notices_.count() > heard; },
                                                            platform::seconds(120)));
             step(0.5);
             EXPECT_EQ(topClass(), "JobHistoryDetailViewController");
         }},
        {"the Box sign-in of the settings popover, covered by a sheet it asked for", "tablet",
         [&] {
             boxFromTheSettings();
             keepSignIn();
             // Covered, it heard its disappearance; the home then takes it
             // from below.
             ASSERT_TRUE(
                 signIn->page()->presentViewController(std::make_shared<platform::ViewController>(), false));
         },
         [&] { openJob(); }, "JobHistoryDetailViewController", "Close", "DashBoardViewController",
         cancelledOnce},
        {"the scanner in the printouts' sheet, covered by a sheet it asked for", "tablet",
         [&] {
             scanInThePrintouts();
             ASSERT_TRUE(scanner->presentViewController(std::make_shared<platform::ViewController>(), false));
         },
         [&] { openJob(); }, "JobHistoryDetailViewController", "Close", "DashBoardViewController",
         scannerStopped},
        {"the shell's sign-up flow over the Box sign-in of the settings popover", "tablet",
         [&] {
             boxFromTheSettings();
             keepSignIn();
         },
         [&] {
             shell->showAuthenticationFlow(true);
             step(0.5);
             ASSERT_TRUE(shell->authNavControl()->presentingViewController());
         },
         "BoxSignInPage", "Cancel", "KVTermsOfUseViewController", [] {}, cancelledOnce},
    };
    activatePublic(true);
    storeJobAs({.jobId = "N-1", .status = 4});
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " on the " + row.profile);
        // Signed out of Box, whatever an earlier row's late answer did.
        KeychainAppService::setBoxToken(std::nullopt);
        launchOn(row.profile);
        row.up();
        row.then();
        row.before();

        app::AppSession session{[](const std::string&) {}};
        const std::string text = session.describe();
        EXPECT_EQ(text.substr(0, text.find('\n')), "== " + row.front + " ==") << text;
        EXPECT_EQ(windowViewsOutsideTheOrder(), "");
        EXPECT_FALSE(popupWithoutTargets());
        // The button, where the runner's page shows it, is drawn there by the
        // front sheet, and a click there takes it.
        const auto at = middleOfTarget(session.targetFrames(), row.button);
        ASSERT_TRUE(at) << session.targetFrames();
        EXPECT_TRUE(drawnThereBy(*app().topViewController()->navigationController()->view(), *at));
        EXPECT_TRUE(session.tapAt(*at));
        step(1);
        EXPECT_EQ(topClass(), row.after);
        row.afterwards();

        scanner.reset();
        signIn.reset();
        shell->applicationWillTerminate(app());
        app().reset();
    }
}

// On a tablet: the shell hiding its authentication flow, a print from a
// sheet that opens the job list in a sheet of its own, and the
// access-control print screen going home each close their sheet by the
// screen that presents it, with a sheet presented from within it.
TEST_F(AskedSheetsTest, ASheetClosedFromWithinGoesWholeWithWhatItPresents) {
    struct Row {
        const char* name;
        // Shows the sheet and answers the screen in it that presents.
        std::function<std::shared_ptr<platform::ViewController>()> show;
        std::function<void()> close;
        std::string after;
    };
    std::shared_ptr<platform::ViewController> inSheet;
    const auto inASheetOfTheDashboard = [&](std::shared_ptr<platform::ViewController> screen) {
        inSheet = std::move(screen);
        EXPECT_TRUE(AppAdditions::presentModalNavigationController(*dashboard(), inSheet));
        step(0.5);
        return inSheet;
    };
    const std::vector<Row> rows = {
        {"the shell hides its authentication flow",
         [&] {
             shell->showAuthenticationFlow(true);
             step(0.5);
             return shell->authNavControl()->topViewController();
         },
         [&] { shell->hideAuthenticationFlow(); }, "DashBoardViewController"},
        {"a print from a sheet opens the job list over the dashboard",
         [&] { return inASheetOfTheDashboard(std::make_shared<platform::ViewController>()); },
         [&] { AppAdditions::pushJobHistory(*inSheet, true); }, "JobHistoryViewController"},
        {"the access-control print screen goes home",
         [&] {
             auto print = ScreenCatalogue::shared().makeAs<KVACPrintViewController>(
                 KVACPrintViewController::kScreenName);
             print->setPrinterIp("10.0.0.8");
             return inASheetOfTheDashboard(print);
         },
         [&] {
             std::dynamic_pointer_cast<KVACPrintViewController>(inSheet)->home();
             step(0.2);
             ASSERT_EQ(ScreenInput::chooseAlertButton(platform::localizedString("Yes")), InputResult::Done);
         },
         "DashBoardViewController"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        launchOn("tablet");
        auto asking = row.show();
        ASSERT_TRUE(asking);
        const auto sheet = asking->navigationController();
        ASSERT_TRUE(sheet && sheet->presentingViewController());
        auto inner = std::make_shared<platform::ViewController>();
        ASSERT_TRUE(asking->presentViewController(inner, false));
        row.close();
        step(1);
        EXPECT_FALSE(sheet->presentingViewController());
        EXPECT_FALSE(inner->presentingViewController());
        EXPECT_EQ(topClass(), row.after);
        EXPECT_EQ(windowViewsOutsideTheOrder(), "");

        inSheet.reset();
        shell->applicationWillTerminate(app());
        app().reset();
    }
}

}  // namespace
}  // namespace lumora::test
