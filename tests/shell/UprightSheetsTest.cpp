// A phone stays upright under every sheet that covers its whole screen: the
// application declares portrait alone, and that bounds each screen's answer,
// also of a sheet that answers the platform's default. Each sheet the
// application shows over the whole screen, made and shown as the
// application shows it: a turn of the device is refused, the picture stays
// as it was, and when the sheet has gone the dashboard is drawn whole, as
// before it came. A tablet still turns under a sheet over its whole screen.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/Activation/ActivateAppViewController.h"
#include "App/Activation/RequestActivationViewController.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "Destinations/AccessControl/KVACPrinterSelectionTableViewController.h"
#include "Destinations/AccessControl/QRCodeViewController.h"
#include "Destinations/Terms/DirectoryTermsOfUse.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/ImagePickerController.h"
#include "Platform/UI/MailComposeViewController.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Render/Renderer.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/UnknownPersonViewController.h"
#include "tests/box/BoxShellFixture.h"
#include "tests/render/RenderFixture.h"

namespace lumora::test {
namespace {

using platform::DeviceOrientation;
using platform::InputResult;
using platform::InterfaceOrientation;
using platform::ScreenInput;

// Whether two pictures of the screen show the same below the status bar (its
// clock may have moved on).
bool sameBelowTheStatusBar(const platform::Image& a, const platform::Image& b) {
    // Pictures of different pixel size count as different at once, so a picture drawn turned, with
    // width and height exchanged, never reaches the sampling. Past this line both pictures share
    // the same coordinates.
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return false;
    // The walk goes in points, not pixels: a picture 640 pixels wide at scale 2 is sampled at x =
    // 0 to 319.
    const double width = a.pixelWidth() / a.scale();
    const double height = a.pixelHeight() / a.scale();
    // Rows 0 to 20 are left out. Below them one sample is taken per whole point, so at scale 2 a
    // difference that lies only between the samples is not noticed.
    for (double y = 21; y < height; y += 1) {
        for (double x = 0; x < width; x += 1) {
            if (!near(pixelAt(a, x, y), pixelAt(b, x, y))) return false;
        }
    }
    return true;
}

// Launches a fresh shell for each profile and opens screens in its authentication flow. launchOn
// comes first in both tests, since the other helpers go through the shell.
class UprightSheetsTest : public BoxShellTest {
protected:
    // The shell on the profile, the dashboard on top.
    void launchOn(const std::string& profile) {
        // The profile is chosen before the launch, so that the shell starts on that screen. The
        // terms are dismissed because both tests start from the dashboard.
        useProfile(profile);
        launch();
        dismissTerms();
        step(0.5);
    }
    std::shared_ptr<platform::NavigationController> main() const { return shell->navControl(); }
    // A screen of the authentication flow shown over the dashboard, as the
    // shell shows its sign-up, code and server screens.
    void inTheFlow(std::shared_ptr<platform::ViewController> screen) {
        // A failed assertion here leaves only this helper, before the flow is shown. The test
        // itself runs on and stops where it compares the top screen with the row's front.
        ASSERT_TRUE(screen);
        shell->showAuthenticationFlow(true);
        shell->authNavControl()->pushViewController(std::move(screen), false);
    }
};

TEST_F(UprightSheetsTest, APhoneStaysUprightUnderEverySheetOverTheWholeScreen) {
    // One sheet: how it is opened, which screen must then be on top, and how it is closed. close
    // has to undo all that open did, screens pushed on the way included, because the dashboard
    // must be on top afterwards.
    struct Row {
        const char* name;
        std::function<void()> open;
        // The screen the sheet shows first.
        std::string front;
        std::function<void()> close;
    };
    auto& catalogue = ScreenCatalogue::shared();
    // Shared by the QR row's two steps: open stores the scanner here and close sends it back. It
    // is held by reference, since both run long after the table is built.
    std::shared_ptr<QRCodeViewController> scanner;
    // The closers look up the shell when they are called, not when they are made, so one table
    // serves the new shell of every round.
    const auto closeFromTheMainStack = [&] { main()->dismissViewController(false); };
    const auto hideTheFlow = [&] { shell->hideAuthenticationFlow(); };
    const std::vector<Row> rows = {
        {"the sign-up",
         [&] {
             inTheFlow(catalogue.makeAs<RequestActivationViewController>(
                 "RequestActivationViewController", {RequestActivationViewController::kPublicInterface}));
         },
         "RequestActivationViewController", hideTheFlow},
        {"its code screen",
         [&] {
             inTheFlow(catalogue.makeAs<ActivateAppViewController>(
                 "ActivateAppViewController", {ActivateAppViewController::kPublicInterface}));
         },
         "ActivateAppViewController", hideTheFlow},
        {"the enterprise form", [&] { inTheFlow(catalogue.make("VerifyHostnameEnterpriseViewController")); },
         "VerifyHostnameEnterpriseViewController", hideTheFlow},
        {"the access-control form", [&] { shell->activateKVAC(false); }, "KVACAuthorizationViewController",
         hideTheFlow},
        {"the QR scanner",
         [&] {
             // The scanner is reached through the printer selection, as a user would reach it. The
             // short wait lets that screen come up before its entry is tapped by its localised
             // text.
             main()->pushViewController(catalogue.make("KVACPrinterSelectionTableViewController"), false);
             step(0.3);
             ASSERT_EQ(ScreenInput::tap(platform::localizedString("QRCodeScanner")), InputResult::Done);
             scanner = std::dynamic_pointer_cast<QRCodeViewController>(app().topViewController());
             ASSERT_TRUE(scanner);
         },
         "QRCodeViewController",
         [&] {
             // Two screens have to go: the scanner, and the printer selection that open pushed
             // below it.
             scanner->back();
             main()->popToRootViewControllerAnimated(false);
         }},
        {"the Box sign-in",
         [&] {
             ASSERT_EQ(ScreenInput::tap("Box"), InputResult::Done);
             step(1);
             ASSERT_EQ(ScreenInput::tap("Connect"), InputResult::Done);
         },
         "BoxSignInPage",
         [&] {
             // Cancel closes the sign-in page only. The pop then takes away the screen that the
             // first tap opened from the dashboard.
             ASSERT_EQ(ScreenInput::tap(platform::localizedString("Cancel")), InputResult::Done);
             step(0.5);
             main()->popToRootViewControllerAnimated(false);
         }},
        {"the printer's terms",
         [&] {
             auto terms = catalogue.make("DirectoryTermsOfUse");
             terms->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
             ASSERT_TRUE(main()->presentViewController(terms, false));
         },
         "DirectoryTermsOfUse", closeFromTheMainStack},
        {"the camera picker",
         [&] {
             ASSERT_TRUE(
                 main()->presentViewController(std::make_shared<platform::ImagePickerController>(), false));
         },
         "ImagePickerController", closeFromTheMainStack},
        {"the settings' mail composer",
         [&] {
             // Set before the composer is made, so that this row does not depend on what an
             // earlier test left.
             platform::MailComposeViewController::setCanSendMail(true);
             ASSERT_TRUE(main()->presentViewController(platform::MailComposeViewController::create(), false));
         },
         "MailComposeViewController", closeFromTheMainStack},
        {"the contact sheet of a service's more screen",
         [&] {
             // The contact screen sits inside a navigation controller, yet the row's front names
             // the inner screen, since that is what topClass reports.
             auto sheet = platform::NavigationController::withRootViewController(
                 std::make_shared<platform::UnknownPersonViewController>());
             ASSERT_TRUE(main()->presentViewController(sheet, false));
         },
         "UnknownPersonViewController", closeFromTheMainStack},
    };
    // Two phone sizes with ten sheets each give twenty rounds, each with its own launch and
    // termination, so no sheet inherits a state from the one before.
    for (const char* profile : {"phone480", "phone568"}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + " on the " + profile);
            launchOn(profile);
            // Taken before the sheet opens, as the measure for the dashboard once the sheet has
            // gone. The later picture, with the sheet up, is the measure for the refused turn.
            const auto drawnBefore = platform::renderScreenImage(app());
            row.open();
            step(0.5);
            ASSERT_EQ(topClass(), row.front);

            const auto before = platform::renderScreenImage(app());
            // The refusal is checked three ways: by the input's result, by the orientation the
            // application reports, and by the picture, which would also show a screen laid out
            // anew although the orientation stayed.
            EXPECT_EQ(ScreenInput::rotate(DeviceOrientation::LandscapeLeft), InputResult::NoEffect);
            EXPECT_EQ(app().interfaceOrientation(), InterfaceOrientation::Portrait);
            EXPECT_TRUE(sameBelowTheStatusBar(*before, *platform::renderScreenImage(app())));

            row.close();
            step(0.5);
            ASSERT_EQ(topClass(), "DashBoardViewController");
            EXPECT_EQ(app().interfaceOrientation(), InterfaceOrientation::Portrait);
            // The whole frame is compared, origin included, so a dashboard left shifted or in a
            // turned size fails even before the pictures are compared.
            EXPECT_EQ(dashboard()->view()->frame(), app().screenBounds());
            EXPECT_TRUE(sameBelowTheStatusBar(*drawnBefore, *platform::renderScreenImage(app())));

            // The test's own hold on the scanner is dropped before the application is ended and
            // reset, so that the screen does not outlive its round through this pointer.
            scanner.reset();
            shell->applicationWillTerminate(app());
            app().reset();
        }
    }
}

// The counterpart to the phone test: the contact sheet from the table's last row, with the same
// turn, which is accepted here. It shows that the refusal belongs to the phone and not to the
// sheet.
TEST_F(UprightSheetsTest, ATabletStillTurnsUnderASheetOverTheWholeScreen) {
    launchOn("tablet");
    auto sheet = platform::NavigationController::withRootViewController(
        std::make_shared<platform::UnknownPersonViewController>());
    ASSERT_TRUE(main()->presentViewController(sheet, false));
    step(0.5);
    EXPECT_EQ(ScreenInput::rotate(DeviceOrientation::LandscapeLeft), InputResult::Done);
    // Device and interface orientations are named from opposite sides: with the device turned to
    // LandscapeLeft, the interface stands in LandscapeRight.
    EXPECT_EQ(app().interfaceOrientation(), InterfaceOrientation::LandscapeRight);
    // The bounds are read after the turn, so the sheet must have taken the landscape size.
    EXPECT_EQ(sheet->view()->frame(), app().screenBounds());
    main()->dismissViewController(false);
    step(0.5);
    // Closing the sheet does not turn the screen back, and the dashboard, covered during the turn,
    // must have the landscape size too. Only its size is compared here, not its origin.
    EXPECT_EQ(app().interfaceOrientation(), InterfaceOrientation::LandscapeRight);
    EXPECT_EQ(dashboard()->view()->frame().size, app().screenBounds().size);
}

}  // namespace
}  // namespace lumora::test
