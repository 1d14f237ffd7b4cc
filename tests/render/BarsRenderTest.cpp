// Pictures of a screen with a search bar under the status bar and a tab bar
// at its bottom, on a phone and a tablet: each tab's picture stands whole
// above its title, the chosen tab in its blue picture and blue title, the
// others grey; the search field is white on the grey bar with its magnifier,
// and the Cancel button at its right; a disabled navigation bar item, a
// picture or a title, fades. Written as PNGs when LUMORA_SCREENS_DIR names
// a folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/MainBundle.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Render/Renderer.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/SearchBar.h"
#include "Platform/UI/TabBar.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "tests/render/RenderFixture.h"

namespace lumora::test {
namespace {

using platform::Color;
using platform::Rect;

constexpr Rgba kTabBlue{0, 150, 214, 255};

// The pixels inside a rectangle (in points) that pass a test: the screens
// are large, so only the rectangle is read.
template <class Test>
int pixelsIn(const platform::Image& image, Rect r, Test test) {
    const double step = 1.0 / image.scale();
    int count = 0;
    for (double y = r.minY() + step / 2; y < r.maxY(); y += step) {
        for (double x = r.minX() + step / 2; x < r.maxX(); x += step)
            count += test(pixelAt(image, x, y)) ? 1 : 0;
    }
    return count;
}

int pixelsLike(const platform::Image& image, Rect r, const Rgba& colour, int tolerance) {
    return pixelsIn(image, r, [&](const Rgba& p) { return near(p, colour, tolerance); });
}

// Grey ink: dark enough, and no colour of its own.
int greyPixels(const platform::Image& image, Rect r) {
    return pixelsIn(image, r, [](const Rgba& p) {
        return p[0] < 200 && std::abs(p[0] - p[1]) < 12 && std::abs(p[1] - p[2]) < 12;
    });
}

int inkPixels(const platform::Image& image, Rect r, const Rgba& background) {
    return pixelsIn(image, r, [&](const Rgba& p) { return isInk(p, background); });
}

// A white screen on the device the test is instantiated for, with the
// application's pictures, shot into LUMORA_SCREENS_DIR when it is set.
class DeviceScreenTest : public RenderTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
        app().setDeviceProfile(*platform::DeviceState::profileNamed(GetParam()));
        platform::Image::setMainScreenScale(app().screenScale());
        screen = std::make_shared<platform::ViewController>();
        screen->view()->setBackgroundColor(Color::fromRgb(255, 255, 255));
    }
    void TearDown() override {
        platform::MainBundle::setResourcesFolder(std::nullopt);
        RenderTest::TearDown();
    }

    std::shared_ptr<platform::Image> shoot(const std::string& name) {
        auto image = platform::renderScreenImage(app());
        if (const char* dir = std::getenv("LUMORA_SCREENS_DIR"); dir && *dir) {
            EXPECT_FALSE(
                platform::writePng(*image, std::filesystem::path(dir) / (name + "-" + GetParam() + ".png"))
                    .has_value());
        }
        return image;
    }

    std::shared_ptr<platform::ViewController> screen;
};

class BarsRenderTest : public DeviceScreenTest {
protected:
    void SetUp() override {
        DeviceScreenTest::SetUp();
        app().keyWindow()->setRootViewController(screen);
        const Rect bounds = screen->view()->bounds();
        searchBar = std::make_shared<platform::SearchBar>(
            Rect::make(0, 20, bounds.width(), platform::SearchBar::kHeight));
        searchBar->setPlaceholder("Search printers");
        tabBar = std::make_shared<platform::TabBar>(Rect::make(0, bounds.height() - platform::TabBar::kHeight,
                                                               bounds.width(), platform::TabBar::kHeight));
        items = {std::make_shared<platform::TabBarItem>("Providers", "tab_dir_", "tab_dir_P_", 0),
                 std::make_shared<platform::TabBarItem>("Nearby", "tab_near_", "tab_near_P_", 1),
                 std::make_shared<platform::TabBarItem>("Shortcuts", "tab_shortcut_", "tab_shortcut_P_", 2),
                 std::make_shared<platform::TabBarItem>("Map", "tab_map_", "tab_map_P_", 3)};
        tabBar->setItems(items, false);
        tabBar->setSelectedItem(items[1]);
        screen->view()->addSubview(searchBar);
        screen->view()->addSubview(tabBar);
    }
    void TearDown() override {
        searchBar->resignFirstResponder();
        DeviceScreenTest::TearDown();
    }

    // An item's picture and title places on the screen.
    Rect pictureOf(std::size_t i) const {
        const Rect item = tabBar->itemFrame(i).offsetBy(0, tabBar->frame().minY());
        return Rect::make(item.midX() - 15, item.minY() + 2, 30, 30);
    }
    Rect titleOf(std::size_t i) const {
        const Rect item = tabBar->itemFrame(i).offsetBy(0, tabBar->frame().minY());
        return Rect::make(item.minX(), item.minY() + 33, item.width(), item.height() - 33);
    }

    std::shared_ptr<platform::SearchBar> searchBar;
    std::shared_ptr<platform::TabBar> tabBar;
    std::vector<std::shared_ptr<platform::TabBarItem>> items;
};

TEST_P(BarsRenderTest, TheChosenTabIsBlueAndEveryTitleStandsUnderItsPicture) {
    const auto image = shoot("tab-bar");
    EXPECT_EQ(app().describeScreen().find("(missing)"), std::string::npos) << app().describeScreen();
    const Rect bar = tabBar->frame();
    EXPECT_TRUE(near(pixelAt(*image, 1, bar.maxY() - 1), {247, 247, 247, 255})) << "the light bar";
    EXPECT_TRUE(near(pixelAt(*image, 1, bar.minY() + 0.25), {178, 178, 178, 255})) << "its top line";
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i]->title());
        const bool chosen = i == 1;
        const int bluePicture = pixelsLike(*image, pictureOf(i), kTabBlue, 30);
        const int blueTitle = pixelsLike(*image, titleOf(i), kTabBlue, 60);
        if (chosen) {
            EXPECT_GT(bluePicture, 150) << "the filled blue picture";
            EXPECT_GT(blueTitle, 20);
        } else {
            EXPECT_EQ(bluePicture, 0);
            EXPECT_EQ(blueTitle, 0);
            EXPECT_GT(greyPixels(*image, pictureOf(i)), 60) << "the grey outline";
            EXPECT_GT(greyPixels(*image, titleOf(i)), 20) << "the grey title";
        }
        // The picture and the title apart, neither cut: nothing drawn in the
        // row between them nor on the bar's last row, nor at the item's
        // sides.
        const Rect item = tabBar->itemFrame(i).offsetBy(0, bar.minY());
        const Rgba back{247, 247, 247, 255};
        EXPECT_EQ(inkPixels(*image, Rect::make(item.minX(), item.minY() + 32.5, item.width(), 0.5), back), 0);
        EXPECT_EQ(inkPixels(*image, Rect::make(item.minX(), bar.maxY() - 1, item.width(), 1), back), 0);
        EXPECT_EQ(inkPixels(*image, Rect::make(item.minX(), item.minY() + 1, 2, item.height() - 1), back), 0);
    }
}

TEST_P(BarsRenderTest, TheSearchFieldIsWhiteOnTheGreyBarWithItsMagnifierAndCancelAtTheRight) {
    searchBar->setShowsCancelButton(true, false);
    ASSERT_TRUE(searchBar->becomeFirstResponder());
    platform::ScreenInput::typeText("Lobby");
    const auto image = shoot("search-bar");
    const Rect bar = searchBar->frame();
    const Rect box = searchBar->searchFieldBox().offsetBy(0, bar.minY());
    const Rect cancel = searchBar->cancelButton()->frame().offsetBy(0, bar.minY());
    const Rgba grey{201, 201, 206, 255};
    EXPECT_TRUE(near(pixelAt(*image, 2, bar.minY() + 3), grey));
    EXPECT_TRUE(near(pixelAt(*image, box.maxX() - 3, box.midY()), kWhite)) << "the field's right end";
    EXPECT_TRUE(near(pixelAt(*image, box.maxX() + 2, box.midY()), grey)) << "the bar beyond it";
    // The magnifier in the field's first 26 points, the text after it.
    EXPECT_GT(greyPixels(*image, Rect::make(box.minX(), box.minY(), 24, box.height())), 20);
    EXPECT_GT(inkPixels(*image, Rect::make(box.minX() + 26, box.minY(), 60, box.height()), kWhite), 40);
    // "Cancel" in the system blue, whole inside the bar beside the field.
    EXPECT_GT(pixelsLike(*image, cancel, {0, 122, 255, 255}, 60), 20);
    EXPECT_GE(cancel.minX(), box.maxX());
    EXPECT_LE(cancel.maxX(), bar.maxX());
}

INSTANTIATE_TEST_SUITE_P(Devices, BarsRenderTest, ::testing::Values("phone480", "tablet"));

class BarItemRenderTest : public DeviceScreenTest {
protected:
    void SetUp() override {
        DeviceScreenTest::SetUp();
        screen->setTitle("Inbox");
        nav = platform::NavigationController::withRootViewController(screen);
        app().keyWindow()->setRootViewController(nav);
    }

    // How far the right item's place on the bar lies from the bar's own
    // colour, summed over its pixels.
    long rightItemInk(const std::string& name) {
        const auto image = shoot(name);
        const Rect bar = nav->navigationBarFrame();
        const Rect place = Rect::make(bar.maxX() - 60, bar.minY() + 1, 60, bar.height() - 2);
        long ink = 0;
        pixelsIn(*image, place, [&](const Rgba& p) {
            ink += std::abs(p[0] - 247) + std::abs(p[1] - 247) + std::abs(p[2] - 247);
            return false;
        });
        return ink;
    }

    std::shared_ptr<platform::NavigationController> nav;
};

TEST_P(BarItemRenderTest, ADisabledItemFadesWhetherAPictureOrATitle) {
    const std::pair<const char*, std::shared_ptr<platform::BarButtonItem>> items[] = {
        {"picture", platform::BarButtonItem::withImage(platform::ResizableImage::named("btn_top_refresh_"),
                                                       platform::BarButtonItemStyle::Plain, {})},
        {"title", platform::BarButtonItem::withTitle("Refresh", platform::BarButtonItemStyle::Plain, {})},
    };
    for (const auto& [name, item] : items) {
        SCOPED_TRACE(name);
        screen->navigationItem().rightBarButtonItem = item;
        item->setEnabled(true);
        const long enabled = rightItemInk(std::string("bar-item-enabled-") + name);
        item->setEnabled(false);
        const long disabled = rightItemInk(std::string("bar-item-disabled-") + name);
        EXPECT_GT(enabled, 0) << "the item is drawn";
        // About a third of the enabled item's ink, as the title's colour
        // is faded: present, but plainly out of reach.
        EXPECT_GT(disabled, enabled / 5) << enabled << " enabled, " << disabled << " disabled";
        EXPECT_LT(disabled, enabled / 2) << enabled << " enabled, " << disabled << " disabled";
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, BarItemRenderTest, ::testing::Values("phone480", "tablet"));

}  // namespace
}  // namespace lumora::test
