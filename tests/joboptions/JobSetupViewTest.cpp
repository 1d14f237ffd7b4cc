// The job options panel as the user meets it: made from its file with its
// texts, stretched to the host's width, the copies held between 1 and 99,
// and the user's own choices kept while the remembered options change
// under the options the user left alone. The panel writes no defaults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/UI/Render/Renderer.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "tests/joboptions/JobSetupFixture.h"

namespace lumora::test {
namespace {

using platform::InputResult;
using platform::Rect;
using platform::ScreenInput;

class JobSetupViewTest : public JobSetupTest {
protected:
    // The panel on the top screen, as the details page holds it.
    void showOnScreen(const std::shared_ptr<JobSetupView>& panel) {
        auto screen = std::make_shared<platform::ViewController>();
        screen->view()->addSubview(panel);
        app().keyWindow()->setRootViewController(screen);
    }
    // Every option declared for every file, on a device that says it
    // prints colour and duplex and takes both sizes.
    void declareEverything(JobSetupView& panel) {
        panel.setDirectoryId(storeJobSettings(54, {{2, "*"}, {4, "*"}, {16, "*"}, {32, "*"}}));
        panel.setDeviceColor(true);
        panel.setDeviceDuplex(true);
        panel.setDeviceMediaSize("Letter,A4");
        panel.setSelectedContentExtensions({"pdf"});
    }
};

TEST_F(JobSetupViewTest, TheFileGivesFourRowsWithTheirTextsOneCopyAndNothingChosen) {
    auto panel = makePanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->frame(), Rect::make(0, 0, 300, 4 * JobSetupView::kRowHeight));
    EXPECT_EQ(panel->describe(),
              "JobSetupView\n"
              "  View\n"
              "    Label \"Number of copies\"\n"
              "    Label \"1\"\n"
              "    SegmentedControl [\"-\" (disabled)|\"+\"] [Number of copies]\n"
              "    View\n"
              "  View\n"
              "    Label \"Color\"\n"
              "    SegmentedControl [\"Color\"*|\"Black/White\"] [Color]\n"
              "    View\n"
              "  View\n"
              "    Label \"Paper size\"\n"
              "    SegmentedControl [\"Letter\"*|\"A4\"] [Paper size]\n"
              "    View\n"
              "  View\n"
              "    Label \"Duplex\"\n"
              "    Switch on [Duplex]\n");
    EXPECT_EQ(panel->numberOfCopies(), 1);
    EXPECT_EQ(panel->color(), JobColorMode::NotSet);
    EXPECT_EQ(panel->duplex(), JobDuplexMode::NotSet);
    EXPECT_EQ(panel->mediaSize(), JobMediaSize::NotSet);
    EXPECT_FALSE(panel->colorModified() || panel->duplexModified() || panel->mediasizeModified());
    // Each load is a panel of its own.
    EXPECT_NE(makePanel()->copiesControl(), panel->copiesControl());
}

TEST_F(JobSetupViewTest, APanelItsFileDidNotMakeShowsNothingAndTakesNoChange) {
    auto bare = std::make_shared<JobSetupView>();
    declareEverything(*bare);
    EXPECT_FALSE(bare->setControlsVisible(false));
    EXPECT_FALSE(bare->setControlsVisible(true));
    bare->copiesValueChanged();
    bare->duplexValueChanged();
    EXPECT_EQ(bare->numberOfCopies(), 1);
    EXPECT_EQ(bare->duplex(), JobDuplexMode::NotSet);
    EXPECT_FALSE(bare->duplexModified());
}

TEST_F(JobSetupViewTest, RowsStretchToTheTabletsWidthWithTheControlsAtTheRightEdge) {
    auto panel = makePanel();
    ASSERT_TRUE(panel);
    declareEverything(*panel);
    panel->setFrame(Rect::make(162, 300, 444, panel->frame().height()));
    ASSERT_TRUE(panel->setControlsVisible(false));
    EXPECT_EQ(panel->frame(), Rect::make(162, 300, 444, 204));
    for (const auto& row : {panel->numberOfCopiesContainer(), panel->colorContainer(),
                            panel->mediaSizeContainer(), panel->duplexContainer()}) {
        EXPECT_EQ(row->frame().width(), 444);
        // The control of each row keeps the right margin it has at 300.
        EXPECT_EQ(row->subviews().at(row == panel->numberOfCopiesContainer() ? 2 : 1)->frame().maxX(),
                  444 - 15);
    }
    EXPECT_EQ(panel->copiesLabel()->frame().maxX() + 7, panel->copiesControl()->frame().minX());

    if (const char* dir = std::getenv("LUMORA_SCREENS_DIR"); dir && *dir) {
        panel->setFrame(Rect::make(0, 0, 300, 204));
        const auto image = platform::renderViewImage(*panel, {300, 204}, 2.0);
        EXPECT_FALSE(
            platform::writePng(*image, std::filesystem::path(dir) / "job-options-phone.png").has_value());
    }
}

TEST_F(JobSetupViewTest, CopiesStayBetweenOneAndNinetyNine) {
    auto panel = makePanel();
    ASSERT_TRUE(panel);
    showOnScreen(panel);
    auto copies = panel->copiesControl();
    EXPECT_FALSE(copies->isEnabledForSegmentAtIndex(0)) << "one copy cannot be lowered";
    EXPECT_EQ(ScreenInput::tap("-"), InputResult::NotInteractive);

    for (int n = 2; n <= 98; ++n) ASSERT_EQ(ScreenInput::tap("+"), InputResult::Done) << n;
    EXPECT_EQ(panel->numberOfCopies(), 98);
    EXPECT_TRUE(copies->isEnabledForSegmentAtIndex(0));
    EXPECT_TRUE(copies->isEnabledForSegmentAtIndex(1));
    EXPECT_EQ(ScreenInput::tap("+"), InputResult::Done);
    EXPECT_EQ(panel->numberOfCopies(), 99);
    EXPECT_EQ(panel->copiesLabel()->text(), "99");
    EXPECT_FALSE(copies->isEnabledForSegmentAtIndex(1)) << "99 cannot be raised";
    EXPECT_EQ(ScreenInput::tap("+"), InputResult::NotInteractive);
    EXPECT_EQ(panel->numberOfCopies(), 99);

    EXPECT_EQ(ScreenInput::tap("-"), InputResult::Done);
    EXPECT_EQ(panel->numberOfCopies(), 98);
    EXPECT_TRUE(copies->isEnabledForSegmentAtIndex(1));
    for (int n = 97; n >= 2; --n) ASSERT_EQ(ScreenInput::tap("-"), InputResult::Done) << n;
    EXPECT_EQ(panel->copiesLabel()->text(), "2");
    EXPECT_TRUE(copies->isEnabledForSegmentAtIndex(0));
    EXPECT_EQ(ScreenInput::tap("-"), InputResult::Done);
    EXPECT_EQ(panel->numberOfCopies(), 1);
    EXPECT_EQ(panel->copiesLabel()->text(), "1");
    EXPECT_FALSE(copies->isEnabledForSegmentAtIndex(0)) << "1 cannot be lowered";
    EXPECT_TRUE(copies->isEnabledForSegmentAtIndex(1));

    // A page build leaves the count alone: it has no remembered value.
    ASSERT_EQ(ScreenInput::tap("+"), InputResult::Done);
    declareEverything(*panel);
    panel->setControlsVisible(false);
    EXPECT_EQ(panel->numberOfCopies(), 2);
}

TEST_F(JobSetupViewTest, TheUsersChoicesOutliveNewDefaultsWhichReachOnlyTheOptionsLeftAlone) {
    remember({2, 2, 1});
    auto panel = makePanel();
    ASSERT_TRUE(panel);
    showOnScreen(panel);
    declareEverything(*panel);
    ASSERT_TRUE(panel->setControlsVisible(false));
    EXPECT_EQ(panel->color(), JobColorMode::Color);
    EXPECT_EQ(panel->duplex(), JobDuplexMode::On);
    EXPECT_EQ(panel->mediaSize(), JobMediaSize::Letter);

    // The user picks black and white and A4, through the controls.
    EXPECT_EQ(ScreenInput::tap("Black/White"), InputResult::Done);
    EXPECT_EQ(ScreenInput::tap("A4"), InputResult::Done);
    EXPECT_EQ(panel->color(), JobColorMode::BlackAndWhite);
    EXPECT_EQ(panel->mediaSize(), JobMediaSize::A4);
    EXPECT_TRUE(panel->colorModified());
    EXPECT_TRUE(panel->mediasizeModified());
    EXPECT_FALSE(panel->duplexModified());

    // Another job was printed meanwhile: the next page build applies its
    // options to duplex alone.
    remember({2, 1, 1});
    panel->setControlsVisible(false);
    EXPECT_EQ(panel->color(), JobColorMode::BlackAndWhite);
    EXPECT_EQ(panel->mediaSize(), JobMediaSize::A4);
    EXPECT_EQ(panel->duplex(), JobDuplexMode::Off);
    EXPECT_EQ(panel->colorBWSegmentedControl()->selectedSegmentIndex(), 1);
    EXPECT_EQ(panel->mediaSizeSegmentedControl()->selectedSegmentIndex(), 1);
    EXPECT_FALSE(panel->duplexSwitch()->isOn());

    // The switch, once touched, is the user's too.
    ASSERT_EQ(ScreenInput::tapOnView(*panel->duplexSwitch()), InputResult::Done);
    EXPECT_EQ(panel->duplex(), JobDuplexMode::On);
    EXPECT_TRUE(panel->duplexModified());
    remember({1, 1, 2});
    panel->setControlsVisible(false);
    EXPECT_EQ(panel->duplex(), JobDuplexMode::On);
    EXPECT_TRUE(panel->duplexSwitch()->isOn());

    // A device with one size still overrides the user's size.
    EXPECT_EQ(ScreenInput::tap("Letter"), InputResult::Done);
    panel->setDeviceMediaSize("A4");
    panel->setControlsVisible(false);
    EXPECT_EQ(panel->mediaSize(), JobMediaSize::A4);

    // What the user chose went nowhere but the panel.
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults.integerForKey(kJobColorKey), 1);
    EXPECT_EQ(defaults.integerForKey(kJobDuplexKey), 1);
    EXPECT_EQ(defaults.integerForKey(kJobMediaSizeKey), 2);
}

TEST_F(JobSetupViewTest, ChoicesOnASecureQueueSetTheValuesItsDefaultsLeftUnset) {
    remember({2, 2, 2});
    auto panel = makePanel();
    ASSERT_TRUE(panel);
    showOnScreen(panel);
    panel->setDeviceColor(false);
    ASSERT_TRUE(panel->setControlsVisible(true));
    EXPECT_EQ(panel->color(), JobColorMode::NotSet);
    EXPECT_EQ(panel->colorBWSegmentedControl()->selectedSegmentIndex(), 1);
    ASSERT_TRUE(panel->colorBWSegmentedControl()->userSelectSegment(0));
    EXPECT_EQ(panel->color(), JobColorMode::Color);
    ASSERT_EQ(ScreenInput::tapOnView(*panel->duplexSwitch()), InputResult::Done);
    EXPECT_EQ(panel->duplex(), JobDuplexMode::Off);
    EXPECT_EQ(panel->mediaSize(), JobMediaSize::NotSet);
}

}  // namespace
}  // namespace lumora::test
