// The directory grid drawn on a phone and on a tablet: an enterprise tile,
// two fully, one partly and one not supporting directory. Tiles lie inside
// the page and clear of each other and of the heads, each group's picture
// shows, and a logo that arrived is drawn in place of the name. The
// pictures are written out when LUMORA_SCREENS_DIR names a folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Render/Renderer.h"
#include "tests/destinationgrid/DirectoryGridFixture.h"

namespace lumora::test {
namespace {

using platform::Rect;

bool overlap(const Rect& a, const Rect& b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

class DirectoryGridRenderTest : public DirectoryGridTest {
protected:
    struct Shown {
        std::shared_ptr<DirectoryPrintingGrid> grid;
        std::shared_ptr<LMDirectory> enterprise;
        std::vector<std::shared_ptr<LMDirectory>> list;  // copy shop, library, kiosk, text shop
        std::shared_ptr<platform::Image> image;
    };

    Shown drawGrid(const std::string& profile, double width, double height, bool reachable,
                   const std::string& name) {
        app().setDeviceProfile(*platform::DeviceState::profileNamed(profile));
        facade().setEnterpriseReachable(reachable);
        Shown shown;
        shown.enterprise = makeDirectory({"Head Office", "ENTERPRISE"});
        shown.list = makeDirectories({{"Copy Corner", "PPL", "350"},
                                      {"City Library", "PARTNER", "1200"},
                                      {"Photo Kiosk at the Station", "PPL", "80", "jpg"},
                                      {"Text Shop", "PPL", std::nullopt, "txt"}});
        cacheLogo(shown.list[1]);
        shown.grid = makeGrid(photoAndDocument(), shown.enterprise, width, height);
        shown.grid->informNearbyDidFinishLoading(shown.list);
        shown.image = platform::renderViewImage(*shown.grid, {width, height}, 2.0);
        if (const char* dir = std::getenv("LUMORA_SCREENS_DIR"); dir && *dir) {
            EXPECT_FALSE(
                platform::writePng(*shown.image, std::filesystem::path(dir) / (name + ".png")).has_value());
        }
        return shown;
    }

    // Tiles inside the page and the height it scrolls, clear of each other
    // and of every head; the heads' texts fit the page.
    static void expectLaidOut(const DirectoryPrintingGrid& grid) {
        const auto page = grid.page();
        const double width = page->bounds().width();
        std::vector<Rect> tiles;
        for (const auto& tile : grid.tiles()) tiles.push_back(tile->frame());
        std::vector<Rect> heads;
        for (const auto& view : page->subviews()) {
            if (std::dynamic_pointer_cast<TileButton>(view)) continue;
            if (auto label = std::dynamic_pointer_cast<platform::Label>(view)) {
                heads.push_back(label->frame());
                // Its text, at the size it is drawn, ends inside the page.
                const double textWidth = platform::TextMeasure::sizeOfText(
                                             label->text(), label->effectiveFontSize(), 0, 1, label->isBold())
                                             .width;
                if (label->numberOfLines() == 1) {
                    EXPECT_LE(label->frame().minX() + textWidth, width) << label->text();
                }
            } else if (auto image = std::dynamic_pointer_cast<platform::ImageView>(view);
                       image && image->image().name() != DirectoryPrintingGrid::kSectionLine) {
                heads.push_back(image->frame());
            }
        }
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            EXPECT_GE(tiles[i].minX(), 0);
            EXPECT_LE(tiles[i].maxX(), width);
            EXPECT_LE(tiles[i].maxY(), page->contentSize().height);
            for (std::size_t j = i + 1; j < tiles.size(); ++j)
                EXPECT_FALSE(overlap(tiles[i], tiles[j])) << i << j;
            for (const auto& head : heads) EXPECT_FALSE(overlap(tiles[i], head)) << i;
        }
    }

    static Rect frameOn(const DirectoryPrintingGrid& grid, const LMDirectory& directory) {
        return tileOf(grid, directory)->frame();
    }
};

TEST_F(DirectoryGridRenderTest, TheGridOnAPhone) {
    const auto shown = drawGrid("phone568", 320, 680, true, "directory-grid-phone");
    const auto& grid = *shown.grid;
    const auto& image = *shown.image;
    expectLaidOut(grid);
    EXPECT_EQ(grid.describe().find("(missing)"), std::string::npos) << grid.describe();
    // Enterprise and the copy shop share the first row, the library starts
    // the second; the kiosk and the text shop each follow their head.
    const Rect office = frameOn(grid, *shown.enterprise);
    const Rect shop = frameOn(grid, *shown.list[0]);
    const Rect library = frameOn(grid, *shown.list[1]);
    const Rect kiosk = frameOn(grid, *shown.list[2]);
    const Rect text = frameOn(grid, *shown.list[3]);
    EXPECT_EQ(shop.minY(), office.minY());
    EXPECT_EQ(library.minX(), 8);
    EXPECT_GT(kiosk.minY(), library.maxY() + 40);
    EXPECT_GT(text.minY(), kiosk.maxY() + 40);

    // The pictures of each group: the enterprise band, the white card, the
    // amber corner, the grey card; the grid's page around them.
    EXPECT_TRUE(near(pixelAt(image, office.minX() + 74, office.minY() + 2.5), {0, 128, 199, 255}, 16));
    EXPECT_TRUE(near(pixelAt(image, shop.minX() + 6, shop.minY() + 50), {255, 255, 255, 255}, 10));
    EXPECT_TRUE(near(pixelAt(image, kiosk.maxX() - 14, kiosk.minY() + 4), {247, 158, 26, 255}, 16));
    EXPECT_TRUE(near(pixelAt(image, text.minX() + 6, text.minY() + 50), {219, 219, 222, 255}, 12));
    EXPECT_TRUE(near(pixelAt(image, 4, office.minY() + 50), {242, 242, 242, 255}, 2));
    // The library's logo, drawn to fit: blue above orange, no name.
    EXPECT_TRUE(near(pixelAt(image, library.minX() + 74, library.minY() + 36), {20, 90, 200, 255}, 12));
    EXPECT_TRUE(near(pixelAt(image, library.minX() + 74, library.minY() + 60), {240, 140, 20, 255}, 12));
    // The names, the distances and the header are written.
    const Rgba white = kWhite;
    EXPECT_GT(countInk(image, Rect::make(shop.minX() + 8, shop.minY() + 30, 132, 36), white).inside, 30);
    EXPECT_GT(countInk(image, Rect::make(shop.minX() + 8, shop.minY() + 78, 132, 16), white).inside, 30);
    const auto header = std::dynamic_pointer_cast<platform::Label>(grid.page()->subviews().front());
    EXPECT_GT(countInk(image, header->frame(), {242, 242, 242, 255}).inside, 50);
}

TEST_F(DirectoryGridRenderTest, TheGridOnATabletWithTheServerOffline) {
    const auto shown = drawGrid("tablet", 768, 600, false, "directory-grid-tablet");
    const auto& grid = *shown.grid;
    const auto& image = *shown.image;
    expectLaidOut(grid);
    EXPECT_EQ(grid.describe().find("(missing)"), std::string::npos) << grid.describe();
    const Rect office = frameOn(grid, *shown.enterprise);
    const Rect library = frameOn(grid, *shown.list[1]);
    const Rect kiosk = frameOn(grid, *shown.list[2]);
    EXPECT_EQ(office.minX(), 36);
    EXPECT_EQ(library.minY(), office.minY()) << "three tiles share the first row";
    EXPECT_EQ(kiosk.minX(), 36);
    // The offline enterprise tile: greyed band, dimmed, the mark written at
    // its top right.
    const auto band = pixelAt(image, office.minX() + 74, office.minY() + 2.5);
    EXPECT_FALSE(near(band, {0, 128, 199, 255}, 40)) << "not the reachable blue";
    EXPECT_GT(countInk(image, Rect::make(office.maxX() - 62, office.minY() + 6, 54, 15), {247, 247, 247, 255})
                  .inside,
              20);
    const auto face = faceOf(*tileOf(grid, *shown.enterprise));
    EXPECT_FALSE(face->offlineLabel()->isHidden());
    EXPECT_FALSE(face->enterpriseLabel()->isHidden());
}

}  // namespace
}  // namespace lumora::test
