// Pictures of an action sheet, whole and inside the screen on a phone (at
// the bottom over the dimmed screen, its buttons where a click finds them)
// and on a tablet (a popover under the bar button it came from), and of a
// zoomed view growing from its corner. Written as PNGs when
// LUMORA_SCREENS_DIR names a folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/Render/RenderParts.h"
#include "Platform/UI/Render/Renderer.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "tests/render/RenderFixture.h"

namespace lumora::test {
namespace {

using platform::ActionSheet;
using platform::Color;
using platform::Rect;

class SheetRenderTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        screen = std::make_shared<platform::ViewController>();
        screen->setTitle("Photos");
        screen->view()->setBackgroundColor(Color::fromRgb(255, 255, 255));
        nav = platform::NavigationController::withRootViewController(screen);
        app().keyWindow()->setRootViewController(nav);
        sheet = std::make_shared<ActionSheet>(
            "What should happen to the photo?", std::weak_ptr<platform::ActionSheetDelegate>(),
            std::string("Cancel"), std::string("Delete"), std::vector<std::string>{"Copy", "Print"});
    }
    std::shared_ptr<platform::Image> shoot(const std::string& name, double scale) {
        auto image = platform::renderScreenImage(app(), scale);
        if (const char* dir = std::getenv("LUMORA_SCREENS_DIR"); dir && *dir) {
            EXPECT_FALSE(
                platform::writePng(*image, std::filesystem::path(dir) / (name + ".png")).has_value());
        }
        return image;
    }

    std::shared_ptr<platform::ViewController> screen;
    std::shared_ptr<platform::NavigationController> nav;
    std::shared_ptr<ActionSheet> sheet;
};

TEST_F(SheetRenderTest, OnAPhoneTheSheetStandsWholeAtTheBottomOverTheDimmedScreen) {
    sheet->showInView(screen->view());
    const auto image = shoot("action-sheet-phone", 2.0);
    EXPECT_TRUE(near(pixelAt(*image, 160, 200), {153, 153, 153, 255})) << "white under black at 0.4";
    EXPECT_TRUE(near(pixelAt(*image, 4, 470), {153, 153, 153, 255})) << "the margin beside the sheet";

    const auto buttons = platform::actionSheetButtonFramesOnScreen(app());
    ASSERT_EQ(buttons.size(), 4u);
    // Top to bottom in button order, inside the screen, the cancel button
    // apart at the bottom with the dim cover showing between.
    for (std::size_t i = 1; i < buttons.size(); ++i) EXPECT_GE(buttons[i].minY(), buttons[i - 1].maxY());
    EXPECT_EQ(buttons.back().maxY(), 480 - 8);
    EXPECT_GT(buttons.front().minY(), 64) << "below the bar, with the title above the buttons";
    EXPECT_TRUE(near(pixelAt(*image, 160, buttons[3].minY() - 4), {153, 153, 153, 255}));
    for (const Rect& b : buttons) {
        EXPECT_GE(b.minX(), 8);
        EXPECT_LE(b.maxX(), 312);
        const Rgba panel = pixelAt(*image, b.minX() + 4, b.midY());
        EXPECT_GT(panel[0], 240) << "the panel is light, not dimmed";
        EXPECT_GT(
            countInk(*image, Rect::make(b.minX() + 20, b.minY() + 4, b.width() - 40, b.height() - 8), panel)
                .inside,
            20)
            << "each button shows its title";
    }
    // The title: grey ink in the panel above the first button.
    const Rect titleRow = Rect::make(30, buttons.front().minY() - 30, 260, 24);
    EXPECT_GT(countInk(*image, titleRow, {248, 248, 248, 255}).inside, 20);
    // The destructive title is red, the others are the tint's blue.
    bool red = false;
    bool blue = false;
    for (double x = buttons[0].minX(); x < buttons[0].maxX(); x += 0.5) {
        const Rgba p = pixelAt(*image, x, buttons[0].midY());
        red = red || (p[0] > 200 && p[1] < 120 && p[2] < 120);
    }
    for (double x = buttons[1].minX(); x < buttons[1].maxX(); x += 0.5) {
        const Rgba p = pixelAt(*image, x, buttons[1].midY());
        blue = blue || (p[2] > 200 && p[0] < 100);
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(blue);

    sheet->dismissWithClickedButtonIndex(0, false);
    EXPECT_TRUE(near(pixelAt(*platform::renderScreenImage(app(), 2.0), 160, 200), {255, 255, 255, 255}));
}

TEST_F(SheetRenderTest, OnATabletTheSheetIsAPopoverUnderItsBarButtonInsideTheScreen) {
    app().setDeviceProfile(*platform::DeviceState::profileNamed("tablet"));
    auto item = platform::BarButtonItem::withTitle("Share", platform::BarButtonItemStyle::Plain, {});
    screen->navigationItem().rightBarButtonItem = item;
    sheet->showFromBarButtonItem(item, true);
    const auto image = shoot("action-sheet-tablet", 1.0);
    EXPECT_TRUE(platform::actionSheetButtonFramesOnScreen(app()).empty()) << "its buttons are views there";
    const Rect panel = platform::popoverFrameOnScreen(app(), *sheet->popover());
    EXPECT_EQ(panel.width(), ActionSheet::kPopoverWidth);
    // Under the bar, at its right end where the button is, inside the screen.
    EXPECT_GE(panel.minY(), 64);
    EXPECT_GT(panel.midX(), 768 / 2);
    EXPECT_LE(panel.maxX(), 768);
    EXPECT_LT(panel.maxY(), 1024);
    EXPECT_TRUE(near(pixelAt(*image, panel.minX() + 4, panel.maxY() - 4), kWhite));
    EXPECT_TRUE(near(pixelAt(*image, 100, 500), kWhite)) << "no dim cover on a tablet";
    // The title and three buttons (no cancel button) leave ink in it.
    EXPECT_GT(countInk(*image, panel, kWhite).inside, 200);
    EXPECT_EQ(countInk(*image, Rect::make(panel.minX(), panel.maxY() + 2, panel.width(), 60), kWhite).inside,
              0)
        << "nothing below it";
}

// Gives the photo to zoom.
struct PhotoZoom : platform::ScrollViewDelegate {
    std::shared_ptr<platform::View> photo;
    std::shared_ptr<platform::View> viewForZoomingInScrollView(platform::ScrollView&) override {
        return photo;
    }
};

TEST_F(RenderTest, AZoomedViewIsDrawnGrownFromItsCornerAndScrollsWithTheOffset) {
    auto scroll = std::make_shared<platform::ScrollView>(Rect::make(0, 0, 200, 200));
    scroll->setBackgroundColor(Color::fromRgb(255, 255, 255));
    scroll->setContentSize({50, 50});
    scroll->setMaximumZoomScale(4);
    auto zoom = std::make_shared<PhotoZoom>();
    zoom->photo = std::make_shared<platform::View>(Rect::make(0, 0, 50, 50));
    zoom->photo->setBackgroundColor(Color::fromRgb(255, 0, 0));
    scroll->addSubview(zoom->photo);
    scroll->setDelegate(zoom);
    const Rgba redPixel{255, 0, 0, 255};

    auto image = platform::renderViewImage(*scroll, {200, 200}, 2.0);
    EXPECT_TRUE(near(pixelAt(*image, 2, 2), redPixel));
    EXPECT_TRUE(near(pixelAt(*image, 60, 60), kWhite));

    scroll->setZoomScale(2);
    image = platform::renderViewImage(*scroll, {200, 200}, 2.0);
    EXPECT_TRUE(near(pixelAt(*image, 2, 2), redPixel)) << "its corner stays";
    EXPECT_TRUE(near(pixelAt(*image, 98, 98), redPixel));
    EXPECT_TRUE(near(pixelAt(*image, 102, 102), kWhite));

    scroll->setContentOffset({40, 40});
    image = platform::renderViewImage(*scroll, {200, 200}, 2.0);
    EXPECT_TRUE(near(pixelAt(*image, 58, 58), redPixel));
    EXPECT_TRUE(near(pixelAt(*image, 62, 62), kWhite));
}

}  // namespace
}  // namespace lumora::test
