// The application's widgets on a phone screen, drawn whole: each screen is
// checked at a few points, and written as a PNG when LUMORA_SCREENS_DIR
// names a folder (docs/screens keeps the pictures for people).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "App/Kit/Widgets/SearchLoadingView.h"
#include "App/Kit/Widgets/SmartPopup.h"
#include "App/Kit/Widgets/SmartPopupButton.h"
#include "App/Kit/Widgets/TableCells.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Render/Renderer.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewController.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"
#include "tests/render/RenderFixture.h"

namespace lumora::test {
namespace {

using platform::Color;
using platform::IndexPath;
using platform::Rect;
using platform::TableView;
using platform::TableViewCell;

// A list of printers with a header row, plain rows and detail rows: the
// table cells the application has so far.
class PrintersScreen : public platform::TableViewController {
public:
    // The title is also the text of the back button once another controller is pushed over this
    // one, which the form test looks for in the bar.
    PrintersScreen() { setTitle("Printers"); }
    std::size_t numberOfSectionsInTableView(TableView&) override { return 2; }
    // Two rows in the first section, four in the second. The four must match the length of kNames
    // and kValues below, which are indexed by row without a check.
    std::size_t tableViewNumberOfRowsInSection(TableView&, std::size_t section) override {
        return section == 0 ? 2 : 4;
    }
    std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, std::size_t section) override {
        return section == 0 ? "Nearby" : "Job settings";
    }
    // Only the first row of the first section is 80 points high. The tests add these heights up to
    // find the points they sample, so a change here moves those points.
    std::optional<double> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        return ip.section == 0 && ip.row == 0 ? 80.0 : 44.0;
    }
    // The kind of cell follows from the position alone: the big header cell at {0, 0}, a plain
    // cell for the rest of section 0, and a name with its value for section 1.
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        if (ip.section == 0 && ip.row == 0) {
            auto cell = HeaderIconBigCell::cellFromNib();
            cell->textLabel()->setText("Office printer, second floor");
            cell->printerIcon()->setImageNamed("icon_airprint");
            return cell;
        }
        if (ip.section == 0) {
            auto cell = PlainCell::cell();
            cell->textLabel().setText("Reception colour laser");
            cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
            return cell;
        }
        static const char* const kNames[] = {"Copies", "Colour", "Both sides", "Paper"};
        static const char* const kValues[] = {"1", "Colour", "Off", "A4"};
        auto cell = SectionDetailTextCell::cell();
        cell->textLabel().setText(kNames[ip.row]);
        cell->detailTextLabel()->setText(kValues[ip.row]);
        cell->detailTextLabel()->setTextAlignment(platform::TextAlignment::Right);
        cell->detailTextLabel()->setTextColor(Color::fromRgb(142, 142, 147));
        // Row 1, "Colour", is the one with a checkmark. The others are given None outright, so
        // their look does not rest on what the cell had before.
        cell->setAccessoryType(ip.row == 1 ? platform::TableViewCellAccessoryType::Checkmark
                                           : platform::TableViewCellAccessoryType::None);
        return cell;
    }
};

// Gives each test the same 320 by 480 point screen and the helpers to fill, advance and draw it.
// The checks give their positions in points, not pixels: x 318 is close to the right edge,
// although the picture is 640 pixels wide.
class WidgetScreensTest : public RenderTest {
protected:
    // The base fixture is set up first here and torn down last in TearDown, so the application it
    // provides is there for everything in between.
    void SetUp() override {
        RenderTest::SetUp();
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
        // The texts a person reads, not their keys: the table may have been
        // read before the resources folder was set.
        platform::LocalizationTable::shared().reload();
        // Two pixels to the point: 320 points of width become the 640 pixels that the printers
        // test expects.
        platform::Image::setMainScreenScale(2.0);
        app().setScreenBounds(Rect::make(0, 0, 320, 480));
        // The device and the popup are shared by the whole process, so a state left by an earlier
        // test would otherwise show up in this one.
        platform::Device::currentDevice().reset();
        SmartPopup::instance().reset();
    }
    void TearDown() override {
        // The popup is reset first, and the run loop then gets a second to finish what is still
        // pending. Only after that does the resources folder go, so late work still finds its
        // pictures and texts.
        SmartPopup::instance().reset();
        step(1);
        platform::MainBundle::setResourcesFolder(std::nullopt);
        RenderTest::TearDown();
    }

    // Runs the main run loop for this many seconds, which lets timers and animations move on.
    // Tests step a little past an animation's length, such as kSlideSeconds + 0.1, so that they
    // draw its end and not a frame on the way.
    static void step(double s) { platform::RunLoop::main().runFor(platform::seconds(s)); }

    // The printers screen in a navigation controller as the window's root.
    std::shared_ptr<PrintersScreen> showPrinters() {
        // The screen is returned because the tests need it again: its view() is where banners and
        // overlays are added, and its navigation controller is what the form is pushed on.
        auto screen = std::make_shared<PrintersScreen>();
        auto nav = platform::NavigationController::withRootViewController(screen);
        app().keyWindow()->setRootViewController(nav);
        auto table = screen->tableView();
        table->setBackgroundColor(Color::fromRgb(239, 239, 244));
        // The table starts below the bars.
        table->setFrame(Rect::make(0, 64, 320, 416));
        // The rows are loaded before one is selected, since the selection names a row by its
        // position. {0, 1} is the second row of the first section, "Reception colour laser".
        table->reloadData();
        table->selectRowAtIndexPath({0, 1});
        return screen;
    }

    // The screen as drawn, written out when asked.
    std::shared_ptr<platform::Image> shoot(const std::string& name) {
        // The screen is drawn and returned whether or not a file is wanted. An empty variable
        // counts as unset. writePng answers with a value when it fails, so no value means the file
        // was written; a failed write fails the test but still hands the image back for the other
        // checks.
        auto image = platform::renderScreenImage(app());
        if (const char* dir = std::getenv("LUMORA_SCREENS_DIR"); dir && *dir) {
            EXPECT_FALSE(
                platform::writePng(*image, std::filesystem::path(dir) / (name + ".png")).has_value());
        }
        return image;
    }
};

TEST_F(WidgetScreensTest, PrintersListWithBarsCellsAndSelection) {
    showPrinters();
    auto image = shoot("printers");
    EXPECT_EQ(image->pixelWidth(), 640);
    EXPECT_TRUE(near(pixelAt(*image, 300, 40), {247, 247, 247, 255}));  // the navigation bar
    // The selected plain row is grey at its right end (below the header row).
    const double selectedRow = 64 + 22 + 80 + 22;
    // The row's y is 64 for the bars, 22 for the section header, 80 for the tall row and 22 for
    // half of a 44 point row, 188 in all. At x 318 the point is clear of the text and the
    // disclosure arrow.
    EXPECT_TRUE(near(pixelAt(*image, 318, selectedRow), {217, 217, 217, 255}, 6));
    // The header row's picture: the printer icon's own ink, not a placeholder.
    EXPECT_GT(countInk(*image, Rect::make(10, 64 + 22 + 10, 60, 60), kWhite).inside, 100);
    EXPECT_EQ(app().describeScreen().find("(missing)"), std::string::npos);
}

TEST_F(WidgetScreensTest, PushedFormWithBackButtonFieldsSwitchAndButtons) {
    // The list stays the root and is kept here for its navigation controller; the back button
    // exists only because the form is pushed over it.
    auto list = showPrinters();
    auto form = std::make_shared<platform::ViewController>();
    form->setTitle("Sign in");
    form->navigationItem().rightBarButtonItem =
        InterfaceHelper::barButtonBlueWithTextAndActionForTarget("Help", [](platform::BarButtonItem&) {});
    // Frames in this view count from the top of the screen, bars included: the first field at y 84
    // leaves 20 points below the bars, which end at 64.
    auto view = form->view();
    view->setBackgroundColor(Color::fromRgb(239, 239, 244));
    auto email = std::make_shared<platform::TextField>(Rect::make(15, 84, 290, 36));
    email->setPlaceholder("Email address");
    email->setText("ana@example.com");
    auto password = std::make_shared<platform::TextField>(Rect::make(15, 130, 290, 36));
    password->setPlaceholder("Password");
    password->setSecureTextEntry(true);
    password->setText("secret12");
    auto code = std::make_shared<platform::TextField>(Rect::make(15, 176, 290, 36));
    code->setPlaceholder("Activation code");
    auto remember = std::make_shared<platform::Label>(Rect::make(15, 226, 200, 31));
    remember->setText("Stay signed in");
    auto toggle = std::make_shared<platform::Switch>(Rect::make(254, 226, 51, 31));
    toggle->setOn(true);
    auto signIn = std::make_shared<platform::Button>(Rect::make(15, 280, 290, 40));
    signIn->setTitleForState("Sign in", platform::ControlStateNormal);
    InterfaceHelper::configureBlueButton(*signIn);
    auto later = std::make_shared<platform::Button>(Rect::make(15, 330, 290, 40));
    later->setTitleForState("Create an account", platform::ControlStateNormal);
    InterfaceHelper::configureGrayButton(*later);
    auto link =
        std::make_shared<platform::Button>(Rect::make(15, 380, 290, 30), platform::ButtonType::System);
    link->setTitleForState("Forgot your password?", platform::ControlStateNormal);
    // The vector's type is spelled out because the items are pointers to different classes; each
    // one converts to a View pointer, which a bare braced list could not work out. The order is
    // the order in which they are added.
    for (const std::shared_ptr<platform::View>& v : std::vector<std::shared_ptr<platform::View>>{
             email, password, code, remember, toggle, signIn, later, link}) {
        view->addSubview(v);
    }
    // Pushed without animation, so the form is in its final place at once and no step is needed
    // before drawing.
    list->navigationController()->pushViewController(form, false);
    // Asked for after the push, when the form is the screen being shown. The empty field is then
    // drawn with the focus on it.
    ASSERT_TRUE(code->becomeFirstResponder());
    auto image = shoot("form");
    EXPECT_TRUE(near(pixelAt(*image, 40, 300), {0, 122, 255, 255}, 12));  // the blue button, beside its title
    // Counts what differs from the bar's own grey in the left 100 points of the bar, below the 20
    // points of the status bar. An empty bar would give about none.
    EXPECT_GT(countInk(*image, Rect::make(0, 20, 100, 44), {247, 247, 247, 255}).inside,
              50);  // "Printers" back
    EXPECT_EQ(app().describeScreen().find("(missing)"), std::string::npos);
    // The focus is given up before the test ends, so that no field of this form holds it when the
    // next test begins.
    code->resignFirstResponder();
}

TEST_F(WidgetScreensTest, BannerSlidesUpAtTheBottomOfTheScreen) {
    auto screen = showPrinters();
    // Shown without a timer and without a delegate, so the test alone decides how long the banner
    // is looked at.
    auto banner = NotificationView::showNotificationTypeWithTimerDelegateShowView(
        "The job was sent to the printer", NotificationViewType::Success, false, {}, screen->view());
    ASSERT_TRUE(banner);
    step(NotificationView::kSlideSeconds + 0.1);
    auto image = shoot("banner");
    // Green across the bottom strip, white text on it.
    const Rgba bottom = pixelAt(*image, 300, 470);
    // Compares the channels instead of naming one exact colour: green has to be at least 41 above
    // red, so grey, white or a red banner fails while a slightly different green passes.
    EXPECT_GT(bottom[1], bottom[0] + 40);
    // The sampled green serves as the background here, so what is counted is the ink that stands
    // out from it: the text.
    EXPECT_GT(countInk(*image, Rect::make(50, 425, 260, 50), bottom).inside, 100);
}

TEST_F(WidgetScreensTest, ProgressBannerShowsItsBarAndCancelButton) {
    auto screen = showPrinters();
    // Made from the named progress interface and shown in a second call, unlike the banner above,
    // because the test needs this layout's bar and label.
    auto banner = std::make_shared<NotificationView>(NotificationView::kProgressInterface);
    banner->showTypeWithTimerDelegateShowView("Uploading photo.jpg", NotificationViewType::Progress, false,
                                              {}, screen->view());
    step(NotificationView::kSlideSeconds + 0.1);
    banner->progressView()->setProgress(0.4);
    banner->progressLabel()->setText("40 %");
    auto image = shoot("banner-progress");
    // The banner is 90 points high and stands at the bottom, so its top is at 480 - 90 = 390, and
    // the bar lies 57 below that, at y 447. x 20 is well inside the first 40 per cent of the bar,
    // which is the filled part.
    EXPECT_TRUE(near(pixelAt(*image, 20, 480 - 90 + 57), {0, 122, 255, 255}, 10));  // the filled part
    banner->close();
}

TEST_F(WidgetScreensTest, WaitBoxIsACentredBoxWithItsSpinner) {
    showPrinters();
    auto wait = std::make_shared<CustomActivityView>("Please wait", "Sending the job to the printer");
    wait->show();
    auto image = shoot("waitbox");
    // The point is at the left edge of the "Colour" row, outside the box. 153 is 60 per cent of
    // 255: a white row seen through the dimming.
    EXPECT_TRUE(near(pixelAt(*image, 5, 300), {153, 153, 153, 255}, 6));  // dimmed
    // The red channel is enough to tell the box from its surroundings, which are dimmed to about
    // 153.
    EXPECT_GT(pixelAt(*image, 25, 240)[0], 200);                          // the light box in the middle
    wait->close();
}

TEST_F(WidgetScreensTest, HomeAlertOverTheList) {
    showPrinters();
    auto alert = InterfaceHelper::showHomeButtonAlertWithTag({}, 7);
    // The text itself is compared, not its key, so this holds only with the resources folder and
    // the table that SetUp loads.
    EXPECT_EQ(alert->message(), "Your selection will be lost. Leave anyway?");
    shoot("alert");
    // Dismissed without animation, so that the alert does not stay up after the test.
    alert->dismissWithClickedButtonIndex(0, false);
}

TEST_F(WidgetScreensTest, LoadingOverlayInTheMiddle) {
    auto screen = showPrinters();
    SearchLoadingView::registerInterfaceClass();
    auto loading = std::make_shared<SearchLoadingView>();
    // Called by hand because the view is made in code here and not loaded from an interface. It
    // comes before the frame is set and the loading starts.
    loading->awakeFromInterface();
    loading->setFrame(Rect::make(60, 140, 200, 200));
    screen->view()->addSubview(loading);
    loading->startLoading("Searching for printers nearby");
    step(SearchLoadingView::kFadeSeconds + 0.1);
    auto image = shoot("loading");
    const Rect frame = loading->frame().offsetBy(0, 64);                 // the table starts below the bars
    // The frame moves from y 140 to 204 on the screen, so it ends at 404 and the sample is at
    // (160, 400). That is near the overlay's lower edge, away from the spinner and text, where the
    // list without the overlay would be light.
    EXPECT_LT(pixelAt(*image, frame.midX(), frame.maxY() - 4)[0], 200);  // darkened by the overlay
}

TEST_F(WidgetScreensTest, PopupOverABlurredCopyOfTheScreen) {
    showPrinters();
    auto ok = SmartPopupButton::buttonWithTextAndBlock("Print", [](const std::string&) {});
    auto later = SmartPopupButton::buttonWithTextAndBlock("Later", [](const std::string&) {});
    const auto id = SmartPopup::instance().showWithTypeImageTitleMessageAndButtonBlocks(
        1, nullptr, "Printer found", "The office printer is ready. Print the photo now?", {ok, later});
    platform::View* backdrop = app().keyWindow()->viewWithTag(SmartPopup::kBackgroundTag);
    ASSERT_NE(backdrop, nullptr);
    // The backdrop's first subview has to be the picture. The cast gives null for any other kind
    // of view, and the assertion then ends the test before the pointer is used.
    auto* picture = dynamic_cast<platform::ImageView*>(backdrop->subviews().front().get());
    ASSERT_NE(picture, nullptr);
    // Kept for comparison: the picture holds the sharp copy first, and a different image in its
    // place is the sign that the blur has begun to land.
    const auto sharpCopy = picture->image().image();
    // The blur's steps replace the picture; let them all land.
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return picture->image().image() != sharpCopy; },
                                                   platform::seconds(5)));
    // The wait above ends at the first replaced picture. This gives the later ones time to arrive,
    // so that the screen is drawn with the final blur.
    step(5);
    auto image = shoot("popup");
    // The backdrop is a blur of the list: the bar's sharp hairline is gone.
    int sharp = 0;
    // Takes 58 points along the hairline just above y 64, where the bar ends, and adds one for
    // each that still has the line's grey. A sharp line would match at nearly all of them; a
    // blurred one must match at fewer than 10.
    for (double x = 2; x < 60; x += 1) sharp += near(pixelAt(*image, x, 63.75), {178, 178, 178, 255}, 2);
    EXPECT_LT(sharp, 10);
    SmartPopup::instance().dismiss(id);
}

}  // namespace
}  // namespace lumora::test
