// One list of every kind of row, drawn on a phone and on a tablet: the rows
// stretch with the table, their texts stay inside them and the chevron shows
// over their pictures. The pictures are written out when LUMORA_SCREENS_DIR
// names a folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Destinations/Results/SearchResultCell.h"
#include "Destinations/Results/SearchResultRow.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Render/Renderer.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewController.h"
#include "Platform/UI/Window.h"
#include "tests/destinationrows/ResultRowsFixture.h"

namespace lumora::test {
namespace {

using platform::IndexPath;
using platform::Rect;
using platform::TableView;

// A list of services filled the way the lists of printers fill theirs.
class RowsScreen : public platform::TableViewController {
public:
    RowsScreen(std::vector<std::shared_ptr<Service>> services, ResultList list)
        : services_(std::move(services)), list_(list), backgrounds_(ResultRowBackgrounds::load()) {
        setTitle("Printers");
    }
    std::size_t numberOfSectionsInTableView(TableView&) override { return 1; }
    std::size_t tableViewNumberOfRowsInSection(TableView&, std::size_t) override { return services_.size(); }
    std::optional<double> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath&) override {
        return SearchResultRow::kRowHeight;
    }
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(TableView& table,
                                                                            const IndexPath& ip) override {
        return SearchResultRow::cellForService(table, services_[ip.row], list_, backgrounds_);
    }

private:
    std::vector<std::shared_ptr<Service>> services_;
    ResultList list_;
    ResultRowBackgrounds backgrounds_;
};

class ResultRowsRenderTest : public ResultRowsTest {
protected:
    // One service of each kind, in the list's order.
    std::vector<std::shared_ptr<Service>> everyKind() {
        auto plainPublic = directory("PPL");
        auto enterprise = directory("ENTERPRISE");
        auto wifi = directory("WIFI");
        auto partner = directory("PARTNER", false);
        partner->addDirectoryObject(plainPublic);
        ServiceFields ordinary;
        ordinary.name = "Copy Corner";
        ordinary.display = "12 Market Street, next to the station";
        ordinary.distance = 350;
        ServiceFields premium;
        premium.name = "Business Centre Premium Print and Copy Services";
        premium.display = "Hotel Continental, lobby level, open day and night for guests and visitors alike";
        premium.distance = 999000000;
        premium.top = 1;
        ServiceFields office;
        office.name = "Floor 3 colour";
        office.display = "Marketing";
        office.distance = 0;
        office.colour = false;
        ServiceFields held;
        held.name = "Secure release";
        held.display = "Any printer of the building";
        held.secure = true;
        ServiceFields hall;
        hall.name = "Hall printer";
        hall.distance = 20;
        ServiceFields library;
        library.name = "City Library";
        library.display = "Partner location";
        library.distance = 12345;
        library.status = "busy";
        std::vector<std::shared_ptr<Service>> out = {
            service(plainPublic, ordinary), service(enterprise, premium), service(enterprise, office),
            service(enterprise, held),      service(wifi, hall),          service(partner, library),
        };
        save();
        return out;
    }

    std::shared_ptr<RowsScreen> show(const std::string& profile) {
        app().setDeviceProfile(*platform::DeviceState::profileNamed(profile));
        auto screen = std::make_shared<RowsScreen>(everyKind(), ResultList::Nearby);
        app().keyWindow()->setRootViewController(
            platform::NavigationController::withRootViewController(screen));
        auto table = screen->tableView();
        table->setBackgroundColor(platform::Color::fromRgb(239, 239, 244));
        // The table starts below the bars.
        const Rect window = app().screenBounds();
        table->setFrame(Rect::make(0, 64, window.width(), window.height() - 64));
        table->reloadData();
        screen->tableView()->selectRowAtIndexPath({0, 3});
        return screen;
    }

    // Each row's labels lie inside the row and clear of each other, and
    // the chevron has its own room at the right.
    static void expectLaidOut(const TableView& table) {
        const double width = table.bounds().width();
        for (const auto& view : table.subviews()) {
            auto cell = std::dynamic_pointer_cast<SearchResultCell>(view);
            if (!cell) continue;
            SCOPED_TRACE(cell->serviceName()->text());
            EXPECT_DOUBLE_EQ(cell->frame().width(), width);
            EXPECT_DOUBLE_EQ(cell->backgroundNormal()->frame().width(), width);
            const Rect bounds = cell->bounds();
            const Rect name = cell->serviceName()->frame();
            const Rect description = cell->serviceDescription()->frame();
            const Rect distance = cell->serviceDistance()->frame();
            const Rect icon = cell->iconImageView()->frame();
            for (const Rect& r : {name, description, distance, icon}) {
                EXPECT_TRUE(bounds.contains(r.origin) && r.maxX() <= bounds.maxX() &&
                            r.maxY() <= bounds.maxY());
            }
            EXPECT_LE(name.maxX(), cell->serviceDistanceIcon()->frame().minX());
            EXPECT_LE(name.maxY(), description.minY());
            EXPECT_LE(icon.maxX(), name.minX());
            // The chevron is drawn at 15 points from the right end.
            EXPECT_LE(std::max(description.maxX(), distance.maxX()), width - 22);
        }
    }
};

TEST_F(ResultRowsRenderTest, EveryKindOfRowOnAPhone) {
    auto screen = show("phone480");
    const auto image = shootScreen("result-rows-phone");
    const auto& table = *screen->tableView();
    expectLaidOut(table);
    EXPECT_EQ(app().describeScreen().find("(missing)"), std::string::npos) << app().describeScreen();
    const double top = table.frame().minY();
    // The bands at the left edge: plain public, premium (gold), enterprise
    // (blue), the held printer's row selected, the Wi-Fi row (green).
    EXPECT_TRUE(near(pixelAt(*image, 2, top + 76 * 1 + 38), {237, 168, 26, 255}, 12));
    EXPECT_TRUE(near(pixelAt(*image, 2, top + 76 * 2 + 38), {0, 128, 199, 255}, 12));
    EXPECT_TRUE(near(pixelAt(*image, 2, top + 76 * 4 + 38), {38, 158, 84, 255}, 12));
    // The chevrons show over the pictures, at the right of every row.
    for (int r = 0; r < 5; ++r) {
        EXPECT_GT(countInk(*image, Rect::make(296, top + 76 * r + 28, 14, 20), {250, 250, 250, 255}).inside,
                  4)
            << "row " << r;
    }
}

TEST_F(ResultRowsRenderTest, EveryKindOfRowOnATablet) {
    auto screen = show("tablet");
    const auto image = shootScreen("result-rows-tablet");
    const auto& table = *screen->tableView();
    EXPECT_GT(table.bounds().width(), 700);
    expectLaidOut(table);
    const double top = table.frame().minY();
    const double right = table.bounds().width();
    // The distance keeps to the right end, the chevron beside it.
    auto first =
        std::dynamic_pointer_cast<SearchResultCell>(screen->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(first);
    EXPECT_GT(first->serviceDistance()->frame().minX(), right - 100);
    EXPECT_GT(countInk(*image, Rect::make(right - 24, top + 28, 14, 20), {250, 250, 250, 255}).inside, 4);
}

}  // namespace
}  // namespace lumora::test
