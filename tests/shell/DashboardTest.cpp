// The dashboard's grid on each device profile, the sources it opens, the
// navigation additions and the common print entry.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "App/Dashboard/PluginFactory.h"
#include "App/Kit/AppAdditions.h"
#include "App/Kit/Screens/PluginViewController.h"
#include "App/SecureStore/KeychainAppService.h"
#include "Destinations/Details/ServiceDetailsViewController.h"
#include "Destinations/SelectPrinter/SelectPrinterViewController.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/Window.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/LMManagedObjectContext.h"
#include "Services/DataModel/LastUsed.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Helpers/JobFolders.h"
#include "Sources/Model/PrintableContent.h"
#include "tests/shell/ShellFixture.h"

// A namespace of its own: the file shares its compiler run with other test
// files, which must not see its using-directive.
namespace dashboard_test {
namespace {

using namespace platform;
using lumora::AppAdditions;
using lumora::DashBoardViewController;
using lumora::PluginSplitViewController;
using lumora::test::ShellTest;

// Tests here launch the real dashboard with start() and then drive it through ScreenInput, by the
// texts on view. A test that visits several profiles ends each launch with
// applicationWillTerminate and a reset, so the next start() meets a new application.
class DashboardTest : public ShellTest {
protected:
    // The accepted terms and the profile are set before launch(): without the flag a fresh start
    // stops at the terms, and the grid is laid out for the device in force. The assertion returns
    // from this helper alone, so a test goes on after it fails.
    void start(const std::string& profile) {
        UserDefaults::standardUserDefaults().setBool("privacyTermsAccept", true);
        useProfile(profile);
        launch();
        ASSERT_EQ(topClass(), "DashBoardViewController");
    }
    // Rows of buttons by their y, left to right.
    std::vector<int> rowSizes() const {
        // The map sorts by y, so the sizes come out from the top row down. The key is the exact y:
        // a button a fraction lower than its neighbours would count as a row of its own and break
        // an expected {3, 3, 1}.
        std::map<double, int> rows;
        for (const auto& b : dashboard()->pluginButtons()) ++rows[b->frame().minY()];
        std::vector<int> sizes;
        for (const auto& [y, n] : rows) sizes.push_back(n);
        return sizes;
    }
    // Reads the main navigation's own stack. A sheet or popover over the dashboard leaves this
    // answer unchanged, so tests look for those through presentedViewController() or
    // settingsPopover().
    std::shared_ptr<ViewController> mainTop() const { return shell->navControl()->topViewController(); }
};

// The same seven sources on each device: three columns upright, so 3 + 3 + 1, and four on the
// tablet's side, so 4 + 3. Phones hang the label under the button, tablets keep it inside.
TEST_F(DashboardTest, GridOnEachProfile) {
    const struct {
        const char* profile;
        bool landscape;
        std::vector<int> rows;
        double gap;
        double buttonHeight;
        bool labelInside;
    } cases[] = {
        {"phone480", false, {3, 3, 1}, 16, 64.0, false},
        {"phone568", false, {3, 3, 1}, 16, 73.5, false},
        {"tablet", false, {3, 3, 1}, 83, 144.0, true},
        {"tablet", true, {4, 3}, 86, 144.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + (c.landscape ? " landscape" : ""));
        start(c.profile);
        if (c.landscape) {
            ASSERT_EQ(ScreenInput::rotate(DeviceOrientation::LandscapeLeft), InputResult::Done);
            // A rebuild as the dashboard shows again gives the same grid.
            shell->navControl()->pushViewController(std::make_shared<ViewController>(), false);
            // Without animation the dashboard is back on top at once, so the checks below read the
            // grid as it stands after its return.
            shell->navControl()->popViewControllerAnimated(false);
        }
        // Taken only after the turn and the return to the dashboard, so the gap and screen width
        // belong to the orientation under test.
        const auto& m = dashboard()->metrics();
        EXPECT_EQ(m.columnGap(), c.gap);
        EXPECT_EQ(rowSizes(), c.rows);
        ASSERT_EQ(dashboard()->pluginButtons().size(), 7u);
        EXPECT_EQ(dashboard()->pageControl()->numberOfPages(), 1);
        // Either state will do: a hidden control, or one that hides itself for a single page.
        // Seven tiles fill one page, so no page dot may show.
        EXPECT_TRUE(dashboard()->pageControl()->isHidden() ||
                    dashboard()->pageControl()->hidesForSinglePage());
        for (const auto& b : dashboard()->pluginButtons()) {
            EXPECT_EQ(b->frame().height(), c.buttonHeight);
            EXPECT_TRUE(b->isExclusiveTouch());
            // The label is found by its tag inside the button. The cast gives null both for a
            // missing view and for one that is no label, and the assertion below catches the two
            // alike.
            auto* label = dynamic_cast<Label*>(b->viewWithTag(DashBoardViewController::kButtonLabelTag));
            ASSERT_TRUE(label);
            EXPECT_LE(label->frame().height(), 32);
            if (c.labelInside) {
                // The label's frame is in its button's coordinates: on the 144 high tablet button
                // it must end at 134. The tolerance allows for rounding in the computed position.
                EXPECT_NEAR(label->frame().maxY(), b->frame().height() - 10, 1e-9);
            } else {
                // On phones the label starts 2 below the button's lower edge, at 66 for a height
                // of 64 and at 75.5 for 73.5. It therefore lies outside the button's frame, and
                // buttonHeight does not include it.
                EXPECT_EQ(label->frame().minY(), b->frame().height() + 2);
            }
            // The whole grid lies within the screen's width.
            EXPECT_LE(b->frame().maxX(), m.screenWidth);
            // Each device takes tiles of its own buttons' width (tablets
            // their "~ipad" pictures), so no tile sits shrunk in its button.
            const auto tile = b->imageForState(ControlStateNormal).size();
            EXPECT_EQ(tile.width, b->frame().width());
            // The height is held to the tile's only on tablets, where picture and label share the
            // button. For phones the width alone is checked.
            if (c.labelInside) {
                EXPECT_EQ(tile.height, b->frame().height());
            }
        }
        // Ends this round's launch before the next profile. The shell hears of the termination
        // first, while its application is still up, and the reset then clears the way for another
        // start().
        shell->applicationWillTerminate(app());
        app().reset();
    }
}

// Every tile's label stands at one height under its tile: a name that fits
// one line ("iTunes Shared" on the narrowest phone) is not laid out as two.
TEST_F(DashboardTest, TileLabelsStandInOneLine) {
    for (const char* profile : {"phone480", "phone568", "tablet"}) {
        SCOPED_TRACE(profile);
        start(profile);
        const auto& buttons = dashboard()->pluginButtons();
        ASSERT_FALSE(buttons.empty());
        // Declared inside the loop, so labels are compared with each other on one device and never
        // across profiles.
        std::optional<platform::Rect> first;
        for (const auto& button : buttons) {
            const auto* label =
                dynamic_cast<platform::Label*>(button->viewWithTag(DashBoardViewController::kButtonLabelTag));
            ASSERT_TRUE(label);
            if (!first) first = label->frame();
            // Positions are relative to each label's own button, so equal values mean an equal
            // distance from the tile in whichever row it stands. The first label sets the measure
            // for the other six.
            EXPECT_EQ(label->frame().minY(), first->minY()) << label->text();
            EXPECT_EQ(label->frame().height(), first->height()) << label->text();
        }
        shell->applicationWillTerminate(app());
        app().reset();
    }
}

TEST_F(DashboardTest, TabletRotationMovesTheSameButtons) {
    start("tablet");
    // A copy of the list, not a reference, so the comparison after the turn is between pointers
    // held before it and those in use now. A grid rebuilt with new buttons would fail it even if
    // it looked the same.
    const auto before = dashboard()->pluginButtons();
    ASSERT_EQ(ScreenInput::rotate(DeviceOrientation::LandscapeRight), InputResult::Done);
    EXPECT_EQ(dashboard()->pluginButtons(), before);
    EXPECT_EQ(rowSizes(), (std::vector<int>{4, 3}));
    // The second button starts at 305: the left margin of 55, the first button's width of 164 and
    // the landscape gap of 86 that the grid test expects too.
    EXPECT_EQ(before[1]->frame().minX(), 55 + 164 + 86);
}

TEST_F(DashboardTest, PhonesStayUpright) {
    start("phone568");
    // The turn is refused and reported as having no effect, in line with the two answers below:
    // upright is the one orientation in the mask, and autorotation is off.
    EXPECT_EQ(ScreenInput::rotate(DeviceOrientation::LandscapeLeft), InputResult::NoEffect);
    EXPECT_EQ(AppAdditions::supportedInterfaceOrientations(), InterfaceOrientationMaskPortrait);
    EXPECT_FALSE(AppAdditions::shouldAutorotate());
}

// The page changes at half a width: with 320, an offset of 159 is still page 0 and 160 is page 1.
// A width of zero or less gives page 0 for whatever offset. The function is static, so no
// application is launched for it.
TEST(DashboardPages, PageFormulaNeverDividesByZero) {
    EXPECT_EQ(DashBoardViewController::pageForOffset(0, 320), 0);
    EXPECT_EQ(DashBoardViewController::pageForOffset(159, 320), 0);
    EXPECT_EQ(DashBoardViewController::pageForOffset(160, 320), 1);
    EXPECT_EQ(DashBoardViewController::pageForOffset(640, 320), 2);
    EXPECT_EQ(DashBoardViewController::pageForOffset(100, 0), 0);
    EXPECT_EQ(DashBoardViewController::pageForOffset(100, -5), 0);
}

TEST_F(DashboardTest, TilesOpenTheirSourcesWithTheDashboardAsDelegate) {
    // Listed in the order of PluginFactory's indexes, because the loop uses one index for both the
    // tile's text and the expected class. A source added or moved there has to be added or moved
    // here.
    const std::vector<std::string> phoneScreens = {"EmailPluginChooseProviderViewController",
                                                   "ChoosePicturePluginViewController",
                                                   "ClipboardPluginViewController",
                                                   "iTunesSharedPluginViewController",
                                                   "WebPluginViewController",
                                                   "DropboxPluginViewController",
                                                   "BoxPluginViewController"};
    start("phone480");
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(ScreenInput::tap(lumora::PluginFactory::text(i)), InputResult::Done);
        auto top = mainTop();
        EXPECT_EQ(top->className(), phoneScreens[static_cast<std::size_t>(i)]);
        auto* plugin = lumora::asPluginScreen(top.get());
        ASSERT_TRUE(plugin);
        EXPECT_EQ(plugin->delegate(), dashboard());
        // Each round must end on the dashboard with its bar showing, since the next tap looks for
        // a tile by its text on the screen in view.
        AppAdditions::backForce(*top);
        EXPECT_EQ(mainTop(), dashboard());
        EXPECT_FALSE(shell->navControl()->isNavigationBarHidden());
    }
}

TEST_F(DashboardTest, TabletSourcesWithADetailPaneComeInASplitView) {
    start("tablet");
    // Indexes of the sources with a detail pane. The other two, 2 for the clipboard and 4 for the
    // web, are pushed as plain screens on the tablet as well.
    const std::set<int> split = {0, 1, 3, 5, 6};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(ScreenInput::tap(lumora::PluginFactory::text(i)), InputResult::Done);
        // Null when the source came as a plain screen. That one result is held against the set and
        // also chooses which way back is tried below.
        auto container = std::dynamic_pointer_cast<PluginSplitViewController>(mainTop());
        EXPECT_EQ(static_cast<bool>(container), split.count(i) == 1);
        // The main bar is hidden exactly while a split view is on top, since each pane is a
        // navigation controller with a bar of its own.
        EXPECT_EQ(shell->navControl()->isNavigationBarHidden(), split.count(i) == 1);
        if (container) {
            EXPECT_EQ(container->delegate(), dashboard());
            auto master = std::dynamic_pointer_cast<NavigationController>(container->masterViewController());
            auto detail = std::dynamic_pointer_cast<NavigationController>(container->detailViewController());
            ASSERT_TRUE(master && detail);
            // The front of each pane's stack is the source's own first screen. The dashboard has
            // to be the delegate of both of them as well as of the container, or one pane could
            // not report back to it.
            EXPECT_EQ(lumora::asPluginScreen(master->viewControllers().front().get())->delegate(),
                      dashboard());
            EXPECT_EQ(lumora::asPluginScreen(detail->viewControllers().front().get())->delegate(),
                      dashboard());
            EXPECT_TRUE(container->showsMasterInPortrait());
            // Next step of the source: the detail pane changes at once.
            bool busy = true;
            // The call is made with the master's screen, yet the new screen lands on the detail's
            // stack, which grows from one to two. The flag goes in by pointer and is cleared by
            // the call, so the source takes its next selection.
            AppAdditions::pushControllerOrSetDetailsDidSelectRow(
                *master->viewControllers().front(), std::make_shared<platform::ViewController>(), &busy);
            EXPECT_FALSE(busy);
            EXPECT_EQ(detail->viewControllers().size(), 2u);
            // Takes no screen: it finds the split view on view by itself and drops the detail pane
            // back to its first screen.
            AppAdditions::popSplitDetailsController();
            EXPECT_EQ(detail->viewControllers().size(), 1u);
            // Called from a screen inside the master pane, this leaves the whole split view and
            // not just that pane's stack, as the checks after the branches show.
            AppAdditions::backForce(*master->viewControllers().front());
        } else {
            AppAdditions::backForce(*mainTop());
        }
        EXPECT_EQ(mainTop(), dashboard());
        EXPECT_FALSE(shell->navControl()->isNavigationBarHidden());
    }
}

TEST_F(DashboardTest, NextStepOnATabletWithoutSplitViewOnlyClearsTheFlag) {
    start("tablet");
    // Starts as true so that the clearing can be seen. With no split view there is no detail pane
    // to change, and the new screen is not pushed instead; the flag must still be released, or the
    // caller would stay locked.
    bool busy = true;
    AppAdditions::pushControllerOrSetDetailsDidSelectRow(*dashboard(),
                                                         std::make_shared<platform::ViewController>(), &busy);
    EXPECT_FALSE(busy);
    EXPECT_EQ(mainTop(), dashboard());
}

TEST_F(DashboardTest, SettingsArePushedOnPhonesAndAPopoverOnTablets) {
    start("phone568");
    ASSERT_EQ(ScreenInput::tap("Settings"), InputResult::Done);
    EXPECT_EQ(mainTop()->className(), "MoreViewController");
    // The shell's own reference has to be the very screen on the stack, not a second instance.
    EXPECT_EQ(shell->moreViewController(), mainTop());
    EXPECT_FALSE(dashboard()->settingsPopover());
    shell->applicationWillTerminate(app());
    app().reset();

    start("tablet");
    ASSERT_EQ(ScreenInput::tap("Settings"), InputResult::Done);
    ASSERT_TRUE(dashboard()->settingsPopover());
    EXPECT_EQ(app().visiblePopovers().size(), 1u);
    // The popover lies over the dashboard, so the main stack is as it was before the tap.
    EXPECT_EQ(mainTop(), dashboard());
}

TEST_F(DashboardTest, ComingBackFromTheSettingsKeepsTheHeadingUnderTheBar) {
    // The dashboard comes back into the stack under the status bar, which
    // still counts.
    start("phone480");
    // Kept by value, since the label's own frame may change while the settings are on top. The
    // heading must start at 64 or lower: 20 for the status bar and 44 for the navigation bar.
    const Rect heading = dashboard()->whatYouWillPrintLabel()->frame();
    EXPECT_GE(heading.minY(), 20 + 44);
    ASSERT_EQ(ScreenInput::tap("Settings"), InputResult::Done);
    // Lets the animated push finish before the way back begins; the second wait does the same for
    // the pop, so the frame compared is the settled one.
    step(1.0);
    ASSERT_EQ(mainTop()->className(), "MoreViewController");
    shell->navControl()->popViewControllerAnimated(true);
    step(1.0);
    ASSERT_EQ(mainTop(), dashboard());
    EXPECT_EQ(dashboard()->whatYouWillPrintLabel()->frame(), heading);
}

TEST_F(DashboardTest, ComingBackFromASourcesSplitViewKeepsTheHeadingUnderTheBar) {
    // On a tablet a source's split view hides the main bar, which shows again
    // only once the dashboard is back on top.
    start("tablet");
    // Heading and grid are both kept, because both hang on the height of the bars above them. Laid
    // out while the main bar is still hidden, they would come back in another place than the one
    // recorded here.
    const Rect heading = dashboard()->whatYouWillPrintLabel()->frame();
    const Rect grid = dashboard()->scrollView()->frame();
    ASSERT_EQ(ScreenInput::tap("Pictures"), InputResult::Done);
    step(1.0);
    auto split = std::dynamic_pointer_cast<PluginSplitViewController>(mainTop());
    ASSERT_TRUE(split);
    // Both panes lie under the status bar and their own bars.
    for (const auto& pane : split->viewControllers()) {
        auto nav = std::dynamic_pointer_cast<NavigationController>(pane);
        ASSERT_TRUE(nav);
        EXPECT_EQ(nav->topViewController()->topLayoutGuideLength(), 20 + 44);
    }
    ASSERT_EQ(ScreenInput::tap("Back"), InputResult::Done);
    step(1.0);
    ASSERT_EQ(mainTop(), dashboard());
    EXPECT_EQ(dashboard()->whatYouWillPrintLabel()->frame(), heading);
    EXPECT_EQ(dashboard()->scrollView()->frame(), grid);
}

TEST_F(DashboardTest, JobListIsPushedOnPhonesAndAFormSheetOnTablets) {
    start("phone480");
    ASSERT_EQ(ScreenInput::tap("Your printouts"), InputResult::Done);
    EXPECT_EQ(mainTop()->className(), "JobHistoryViewController");
    shell->applicationWillTerminate(app());
    app().reset();

    start("tablet");
    ASSERT_EQ(ScreenInput::tap("Your printouts"), InputResult::Done);
    // On a tablet the job list sits in a navigation controller of its own, presented by the
    // dashboard, so it is looked for there and not on the main stack.
    auto presented = std::dynamic_pointer_cast<NavigationController>(dashboard()->presentedViewController());
    ASSERT_TRUE(presented);
    EXPECT_EQ(presented->modalPresentationStyle(), ModalPresentationStyle::FormSheet);
    EXPECT_EQ(presented->topViewController()->className(), "JobHistoryViewController");
    // Home closes the sheet and leaves the dashboard with its bar.
    AppAdditions::forceHome(*presented->topViewController());
    EXPECT_FALSE(dashboard()->presentedViewController());
    EXPECT_EQ(topClass(), "DashBoardViewController");
}

// A tablet's sheets: the screen behind is dimmed and the sheet closes by
// its own button (a phone's screens have their back button).
TEST_F(DashboardTest, ATabletsSheetsDimTheScreenBehindAndCloseByTheirButton) {
    start("tablet");
    // The launch's splash has faded out and left the window.
    step(1);
    // Counts the window's direct children anew at each call. The first count is taken after the
    // splash has gone; with the splash still in it, its later removal would upset the sums below.
    const auto windowViews = [&] { return app().keyWindow()->subviews().size(); };
    const auto before = windowViews();
    for (const char* opener : {"job list", "print entry"}) {
        SCOPED_TRACE(opener);
        if (std::string(opener) == "job list") {
            ASSERT_EQ(ScreenInput::tap("Your printouts"), InputResult::Done);
        } else {
            // No content is needed to open the printer selection, so the sheet can be tried
            // without preparing a file.
            AppAdditions::printContentSource(*dashboard(), nullptr, "CLIPBOARD");
        }
        auto sheet = std::dynamic_pointer_cast<NavigationController>(dashboard()->presentedViewController());
        ASSERT_TRUE(sheet);
        // The sheet and, under it, the window-wide dimming.
        ASSERT_EQ(windowViews(), before + 2);
        // Read again after the sheet came up. The last view is the sheet and the one before it the
        // dimming; the count asserted above makes sure that both places exist.
        const auto& views = app().keyWindow()->subviews();
        const auto& dimming = views[views.size() - 2];
        EXPECT_EQ(dimming->frame(), app().keyWindow()->bounds());
        ASSERT_TRUE(dimming->backgroundColor());
        // Strictly between clear and solid: the screen behind is darkened but can still be seen.
        EXPECT_GT(dimming->backgroundColor()->alpha, 0);
        EXPECT_LT(dimming->backgroundColor()->alpha, 255);

        // The job list's sheet has its Close, the printer selection's its Cancel.
        ASSERT_EQ(ScreenInput::tap(std::string(opener) == "job list" ? "Close" : "Cancel"),
                  InputResult::Done);
        step(1);
        EXPECT_FALSE(dashboard()->presentedViewController());
        // Back to the first count, so the dimming left together with the sheet. One left behind
        // would make the count one too high and go on covering the window.
        EXPECT_EQ(windowViews(), before);
        EXPECT_EQ(topClass(), "DashBoardViewController");
    }
}

TEST_F(DashboardTest, PrintEntryRecordsTheSourceAndOpensThePrinterSelection) {
    for (const char* profile : {"phone480", "tablet"}) {
        SCOPED_TRACE(profile);
        start(profile);
        ASSERT_EQ(ScreenInput::tap("Clipboard"), InputResult::Done);
        auto source = mainTop();
        // The item carries a name and a path but no data. The test makes no file at that path: it
        // follows the item by its pointer and never reads it.
        auto item = lumora::PrintableContent::contentWithDataFileNameUrlShouldRender(std::nullopt, "a.pdf",
                                                                                     "/tmp/a.pdf", false);
        // For the source on view, as the sources call it: the dashboard it
        // covers presents nothing.
        AppAdditions::printContentSource(*source, item, "CLIPBOARD");
        EXPECT_EQ(shell->sourceToPrint(), "CLIPBOARD");
        std::shared_ptr<lumora::SelectPrinterViewController> selection;
        if (AppAdditions::isTablet()) {
            auto sheet = std::dynamic_pointer_cast<NavigationController>(source->presentedViewController());
            // The sheet is the same whether the source or the main navigation is asked for it. The
            // clipboard has no split view on a tablet, so its screen stands directly on the main
            // stack.
            EXPECT_EQ(sheet, shell->navControl()->presentedViewController());
            ASSERT_TRUE(sheet);
            selection =
                std::dynamic_pointer_cast<lumora::SelectPrinterViewController>(sheet->topViewController());
        } else {
            selection = std::dynamic_pointer_cast<lumora::SelectPrinterViewController>(mainTop());
            EXPECT_EQ(shell->navControl()->viewControllers().size(), 3u);  // above the source
        }
        ASSERT_TRUE(selection);
        EXPECT_EQ(selection->className(), "SelectPrinterViewController");
        ASSERT_EQ(selection->printContent().size(), 1u);
        // A pointer comparison: the selection must hold the item handed in, not an equal one built
        // on the way.
        EXPECT_EQ(selection->printContent()[0], item);
        EXPECT_FALSE(selection->showConfirmationBackButton());
        shell->applicationWillTerminate(app());
        app().reset();
    }
}

TEST_F(DashboardTest, OpenedFileIsPrintedFromHomeAsOpenIn) {
    start("phone568");
    // A source is opened first so that the way home can be seen: at the end the stack holds just
    // the dashboard and the printer selection, and the web screen is gone.
    ASSERT_EQ(ScreenInput::tap("Web"), InputResult::Done);
    const auto file = FileManagerPaths::temporaryDirectory() / "opened.pdf";
    // An output stream makes no folders, so a missing temporary directory would leave the file
    // unwritten without an error here.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "%PDF-1.4\n";
    // With no file there is nothing to print, and the screen on view stays where it is.
    dashboard()->loadHandleContent(std::nullopt);
    EXPECT_EQ(mainTop()->className(), "WebPluginViewController");
    // A file that cannot be stored is not handed to printing: the job
    // folders cannot be made while Print is a file.
    const auto print = lumora::JobFolders::printFolder();
    // The folder may have contents, hence the recursive removal. Only once the name is free can a
    // plain file take it and make the storing fail.
    std::filesystem::remove_all(print);
    std::ofstream(print) << "not a folder";
    dashboard()->loadHandleContent(file);
    EXPECT_EQ(mainTop()->className(), "WebPluginViewController");
    // The source is still empty after the failure: OPENIN is recorded for a file that was stored,
    // not for the attempt.
    EXPECT_EQ(shell->sourceToPrint(), "");
    // The blocking file must go before the folder can be made again. The same call with the same
    // file then succeeds, which shows that the folder alone stood in the way.
    std::filesystem::remove(print);
    std::filesystem::create_directory(print);
    dashboard()->loadHandleContent(file);
    EXPECT_EQ(shell->sourceToPrint(), "OPENIN");
    ASSERT_EQ(shell->navControl()->viewControllers().size(), 2u);
    auto selection = std::dynamic_pointer_cast<lumora::SelectPrinterViewController>(mainTop());
    ASSERT_TRUE(selection && selection->printContent().size() == 1);
    EXPECT_TRUE(std::filesystem::exists(selection->printContent()[0]->url()));
    // The selection's item points to a stored file other than the one opened, so the print job
    // does not depend on the temporary file staying in place.
    EXPECT_NE(selection->printContent()[0]->url(), file);
}

TEST_F(DashboardTest, MetricSystemGetsItsFirstValueOnce) {
    // A stored false is not the same as no value. Under the German locale the first value would be
    // true, so false after the launch proves that an existing choice is left alone.
    UserDefaults::standardUserDefaults().setBool("metricSystem", false);
    Locale::setCurrentLocaleIdentifier("de_DE");
    start("phone480");
    EXPECT_FALSE(UserDefaults::standardUserDefaults().boolForKey("metricSystem"));
    shell->applicationWillTerminate(app());
    app().reset();
    // Only removing the key brings back the state of a first start; the locale then decides, and
    // the value becomes true.
    UserDefaults::standardUserDefaults().removeObjectForKey("metricSystem");
    start("phone480");
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey("metricSystem"));
    // The locale is set for the whole process, so it is given back for the tests that run after
    // this one.
    Locale::setCurrentLocaleIdentifier(std::nullopt);
}

}  // namespace
}  // namespace dashboard_test

namespace dashboard_test {
namespace {

using namespace platform;

// The print entry's shortcut to the last used enterprise printer, over the
// rows of the main data context.
class PrintShortcutTest : public DashboardTest {
protected:
    // The rows are in the shared data context and the setting in the keychain service, so neither
    // goes away with the fixture's own members. They are cleared before the base class takes down
    // the rest.
    void TearDown() override {
        auto context = lumora::DataModelService::sharedDataModelService().managedObjectContext();
        for (const char* entity : {"LastUsed", "Services", "UserAccounts", "Directories"}) {
            for (const auto& row : context->executeFetchRequest(FetchRequest(entity)))
                context->deleteObject(row);
        }
        EXPECT_TRUE(context->save());
        lumora::KeychainAppService::setLastUsedEnterpriseServiceAsDefault(false);
        DashboardTest::TearDown();
    }
    // Inserts one service with a directory of its own and a record of its use, and saves them
    // together so that a later fetch finds them. Returns the service for comparison.
    std::shared_ptr<lumora::Service> lastUsed(const std::string& type, const std::string& name,
                                              int ageSeconds) {
        auto context = lumora::DataModelService::sharedDataModelService().managedObjectContext();
        auto directory = context->insertNew<lumora::LMDirectory>();
        directory->setType(type);
        directory->setDirectoryId(name + "-dir");
        auto service = context->insertNew<lumora::Service>();
        service->setServiceId(name);
        service->setName(name);
        service->setDirectory(directory);
        auto used = context->insertNew<lumora::LastUsed>();
        used->setService(service);
        // The age counts back from now, so the larger number is the older use: 600 is ten minutes
        // ago, 60 one minute.
        used->setTimestamp(std::chrono::system_clock::now() - std::chrono::seconds(ageSeconds));
        EXPECT_TRUE(context->save());
        return service;
    }
    void setPublicActivated(bool on) {
        auto context = lumora::DataModelService::sharedDataModelService().managedObjectContext();
        auto ppl = lumora::DataAccessHelper::getDirectoryOfType("PPL");
        // A public directory may already be there, for instance from lastUsed("PPL", ...), and is
        // then used again. A second one of the same type would leave open which account the lookup
        // finds.
        if (!ppl) {
            ppl = context->insertNew<lumora::LMDirectory>();
            ppl->setType("PPL");
        }
        // A closed local port: the printer selection's fetch ends at once.
        ppl->setDirectoryUrl(std::string("http://127.0.0.1:9/ppl"));
        // Each call links a new account to the directory, so the state asked for holds whatever
        // account was there before.
        auto account = context->insertNew<lumora::UserAccount>();
        account->setIsActivated(on);
        ppl->setUserAccount(account);
        EXPECT_TRUE(context->save());
    }
    // Returns the top of the main stack, which is the screen just opened on phones only; a tablet
    // presents the selection as a sheet. The tests below therefore start with a phone profile.
    std::shared_ptr<platform::ViewController> print() {
        AppAdditions::printContentSource(*dashboard(), nullptr, "PHOTO");
        return mainTop();
    }
};

TEST_F(PrintShortcutTest, NewestEnterpriseServiceWhileThePublicAccountIsNotActive) {
    start("phone480");
    lastUsed("ENTERPRISE", "older", 600);
    // The expected one. The public service was used a second ago and is the newest of the three,
    // so the age alone would choose wrongly: the type has to be filtered before the newest is
    // taken.
    auto newest = lastUsed("ENTERPRISE", "newest", 60);
    lastUsed("PPL", "public-newer", 1);  // not an enterprise service
    setPublicActivated(false);
    lumora::KeychainAppService::setLastUsedEnterpriseServiceAsDefault(true);
    auto details = std::dynamic_pointer_cast<lumora::ServiceDetailsViewController>(print());
    ASSERT_TRUE(details);
    ASSERT_TRUE(details->currentService());
    // Compared by object id, which names the row, so the screen may hold another object for the
    // same service.
    EXPECT_EQ(details->currentService()->objectId(), newest->objectId());
    EXPECT_TRUE(details->showSwitchPrinterButton());
}

TEST_F(PrintShortcutTest, PrinterSelectionOtherwise) {
    // Each case breaks just one condition of the shortcut and keeps the others: the setting is
    // off, the public account is active, or no enterprise service was used. Any one of these is
    // enough to lead to the printer selection.
    const struct {
        const char* name;
        bool setting;
        bool activated;
        const char* type;
    } cases[] = {
        {"setting off", false, false, "ENTERPRISE"},
        {"public account active", true, true, "ENTERPRISE"},
        {"only other services", true, false, "PPL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start("phone480");
        lastUsed(c.type, "svc", 10);
        setPublicActivated(c.activated);
        lumora::KeychainAppService::setLastUsedEnterpriseServiceAsDefault(c.setting);
        auto screen = print();
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->className(), "SelectPrinterViewController");
        // Run by hand so that each case starts with no rows. The enterprise service of the second
        // case, if left over, would meet all conditions in the third and open the details screen.
        // The last SetUp() is matched by the framework's own TearDown() after the test.
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace dashboard_test
