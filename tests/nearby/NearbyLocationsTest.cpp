// The nearby-locations panel from its interface file: its height collapsed
// and expanded, "See more...", the card it draws (written out as pictures
// when LUMORA_SCREENS_DIR names a folder), the rows, the call and the map.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "App/Kit/Helpers/NumberHelper.h"
#include "App/Kit/Nearby/MapLocationsTaker.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/ScreenInput.h"
#include "tests/nearby/NearbyFixture.h"
#include "tests/render/RenderFixture.h"

namespace lumora::test {
namespace {

using platform::InputResult;
using platform::Rect;
using platform::RunLoop;
using platform::ScreenInput;

// Given out of distance order on purpose: the panel lists them as Near (200), Middle (900), Far
// (3000). Only Near has a telephone.
std::vector<ServiceInfoLocal> threeLocations() {
    return {nearbyLocation("Far", 3000.0),
            nearbyLocation("Near", 200.0, {nearbyLink("PHONE", "+1 555 0100")}),
            nearbyLocation("Middle", 900.0)};
}

TEST_F(NearbyPanelTest, TheFileGivesAnEmptyPanelWithItsTexts) {
    auto panel = NearbyLocations::viewFromNib();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->services().empty());
    EXPECT_EQ(panel->titleLabel()->text(), platform::localizedString("hint97"));
    EXPECT_EQ(panel->seeMoreLabel()->text(), platform::localizedString("See more..."));
    // The panel is its own table's data source. The cast makes both sides pointers to the same
    // base type, so the comparison is of one object's address seen the same way.
    EXPECT_EQ(panel->tableView()->dataSource().get(),
              static_cast<platform::TableViewDataSource*>(panel.get()));
    // Each panel is a new one.
    EXPECT_NE(NearbyLocations::viewFromNib(), panel);
}

TEST_F(NearbyPanelTest, CollapsedHeightFollowsTheRowsShown) {
    struct Case {
        const char* what;
        std::size_t locations;
        int shown;
        std::size_t rows;
        bool seeMore;
        double heightBelowTable;
    };
    // Heights are counted from the top of the table: 77 for a row, and 66 more when "See more..."
    // is there. Two of three rows give 2 * 77 + 66 = 220, all three give 231. A count of zero or
    // below, or one that reaches the number of locations, lists everything and leaves no room for
    // "See more...".
    const std::vector<Case> cases = {
        {"three, one shown: one row and See more", 3, 1, 1, true, 77 + 66},
        {"three, two shown", 3, 2, 2, true, 2 * 77 + 66},
        {"one, one shown: nothing more to see", 1, 1, 1, false, 77},
        {"three, none asked: all at once", 3, 0, 3, false, 3 * 77},
        {"three, three shown", 3, 3, 3, false, 3 * 77},
        {"three, more asked than there are", 3, 5, 3, false, 3 * 77},
        {"three, a negative count lists all", 3, -1, 3, false, 3 * 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto locations = threeLocations();
        // Cuts the list from the end, so the case with one location keeps "Far".
        locations.resize(c.locations);
        const double next = showPanel(locations, c.shown);
        ASSERT_TRUE(panel_);
        const double height = tableTop() + c.heightBelowTable;
        // A phone's panel is 300 wide, centred in the host's 320 points.
        EXPECT_EQ(panel_->frame(), Rect::make(10, kTop, 300, height));
        // The host goes on 10 points below the panel's bottom edge, so the answer is top + height
        // + 10.
        EXPECT_EQ(next, kTop + height + 10);
        EXPECT_EQ(panel_->tableView()->numberOfRowsInSection(0), c.rows);
        EXPECT_EQ(panel_->tableView()->frame().height(), 77.0 * static_cast<double>(c.rows));
        EXPECT_EQ(panel_->seeMoreButton()->isShown(), c.seeMore);
        EXPECT_EQ(panel_->seeMoreLabel()->isShown(), c.seeMore);
        // A panel with nothing left to show counts as expanded, even though nobody tapped it.
        EXPECT_EQ(panel_->isExpanded(), !c.seeMore);
        if (c.seeMore) {
            // Right under the rows, inside the panel.
            EXPECT_EQ(panel_->seeMoreButton()->frame().minY(),
                      tableTop() + 77.0 * static_cast<double>(c.rows));
            EXPECT_LE(panel_->seeMoreButton()->frame().maxY(), height);
        }
        // The tap comes last because it expands the panel and would spoil the frames checked
        // above.
        EXPECT_EQ(ScreenInput::tap("See more..."), c.seeMore ? InputResult::Done : InputResult::NotFound);
        // showPanel() adds a new panel without taking the old one off the page. Left there, the
        // old one would lie under the next case's panel, and the search for "See more..." could
        // meet it.
        panel_->removeFromSuperview();
    }
}

TEST_F(NearbyPanelTest, SeeMoreExpandsOverFourTenthsOfASecondAndTellsTheHostTheGrowth) {
    // Collapsed, the part from the table's top down is 77 + 66 = 143 high; expanded it is 3 * 77 =
    // 231. The host must therefore hear 231 - 143 = 88.
    showPanel(threeLocations(), 1);
    ASSERT_TRUE(panel_);
    ASSERT_EQ(ScreenInput::tap("See more..."), InputResult::Done);
    // The new frames land at once; the host hears the growth, not the height.
    EXPECT_EQ(panel_->frame(), Rect::make(10, kTop, 300, tableTop() + 231));
    EXPECT_EQ(host_->changes, std::vector<double>{88});
    // Expanding sets the count to 0, the value that stands for all rows, which is why a later
    // createUI() does not collapse the panel again.
    EXPECT_EQ(panel_->locationsShown(), 0);
    EXPECT_EQ(panel_->tableView()->numberOfRowsInSection(0), 3u);
    EXPECT_EQ(panel_->tableView()->frame().height(), 231);
    ASSERT_TRUE(rowCell(2));
    // The button and its label fade rather than being hidden. Their alpha reads 0 as soon as the
    // animation starts, and that is enough for the next tap to find nothing.
    EXPECT_EQ(panel_->seeMoreButton()->alpha(), 0);
    EXPECT_EQ(panel_->seeMoreLabel()->alpha(), 0);
    EXPECT_EQ(ScreenInput::tap("See more..."), InputResult::NotFound);
    EXPECT_FALSE(panel_->runningAnimationNames().empty());
    // 0.35 seconds is still inside the 0.4 second animation; the further 0.1 brings the total to
    // 0.45, just past its end.
    RunLoop::main().runFor(platform::seconds(0.35));
    EXPECT_FALSE(panel_->runningAnimationNames().empty());
    RunLoop::main().runFor(platform::seconds(0.1));
    EXPECT_TRUE(panel_->runningAnimationNames().empty());

    // Expanded for good: a later layout keeps every row and gives no more
    // room to "See more...".
    EXPECT_EQ(panel_->createUI(kTop, host_->view()->frame().size), kTop + tableTop() + 231 + 10);
    EXPECT_EQ(panel_->frame().height(), tableTop() + 231);
    EXPECT_TRUE(panel_->isExpanded());
}

TEST_F(NearbyPanelTest, ExpandWorksAtOnceAndTheCardFollows) {
    showPanel(threeLocations(), 1);
    ASSERT_TRUE(panel_);
    // Called directly, expand() makes the same change and reports the same growth of 88 as the tap
    // does, but leaves no animation running.
    panel_->expand();
    EXPECT_EQ(host_->changes, std::vector<double>{88});
    const double height = tableTop() + 231;
    EXPECT_EQ(panel_->frame().height(), height);
    RunLoop::main().runFor(platform::seconds(0));
    EXPECT_TRUE(panel_->runningAnimationNames().empty());
    // The three background pieces, behind the file's views: the top cap, the
    // middle down to the bottom cap, the bottom cap at the new edge.
    const auto& views = panel_->subviews();
    // The first subviews are drawn first, so the three pieces must hold the indexes 0 to 2 to stay
    // behind the labels and the table. The check also guards the indexing below.
    ASSERT_GE(views.size(), 3u);
    // Each cap is 35 high, so the middle takes what is left, height - 70, and the bottom cap
    // starts at height - 35. Expanding must move the bottom cap and stretch the middle, or the
    // card would end at the old edge.
    const std::vector<std::pair<std::string, Rect>> pieces = {
        {"JobDetails__Top_", Rect::make(0, 0, 300, 35)},
        {"JobDetails__Middle_", Rect::make(0, 35, 300, height - 70)},
        {"JobDetails__Bottom_", Rect::make(0, height - 35, 300, 35)},
    };
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(pieces[i].first);
        auto image = std::dynamic_pointer_cast<platform::ImageView>(views[i]);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->image().name(), pieces[i].first);
        EXPECT_EQ(image->frame(), pieces[i].second);
    }
}

TEST_F(NearbyPanelTest, ATabletPanelIsWiderAndItsRowsFollow) {
    app().setDeviceProfile(*platform::DeviceState::profileNamed("tablet"));
    // Read after the change of profile, so that it is the tablet's width. The panel is centred in
    // it: 222 is half of its 444 points.
    const double parentWidth = host_->view()->frame().width();
    showPanel(threeLocations(), 0);
    ASSERT_TRUE(panel_);
    EXPECT_EQ(panel_->frame(), Rect::make(parentWidth / 2 - 222, kTop, 444, tableTop() + 231));
    auto cell = rowCell(0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->frame().width(), 444);
    // The map button keeps to the right edge, the name takes the new width.
    auto* map = tagged<platform::Button>(cell, NearbyLocations::kMapTag);
    auto* name = tagged<platform::Label>(cell, NearbyLocations::kNameTag);
    ASSERT_TRUE(map && name);
    // In the 300-point row the map button ends at 286, which leaves 14 points to the right edge;
    // the same 14 must remain at 444.
    EXPECT_EQ(444 - map->frame().maxX(), 300 - 286);
    // The row is 444 - 300 = 144 points wider, and the name label takes all of it on top of its
    // 228.
    EXPECT_EQ(name->frame().width(), 228 + 144);
}

TEST_F(NearbyPanelTest, TheCardKeepsAThinBorderAtEveryWidth) {
    const Rgba backdrop{120, 120, 120, 255};
    const Rgba white{255, 255, 255, 255};
    for (const char* profile : {"phone480", "tablet"}) {
        SCOPED_TRACE(profile);
        app().setDeviceProfile(*platform::DeviceState::profileNamed(profile));
        showPanel(threeLocations(), 1);
        ASSERT_TRUE(panel_);
        const double w = panel_->frame().width();
        const double h = panel_->frame().height();
        // The panel is moved from the page onto a plain grey view with a margin of 10 on every
        // side, so that the pixels just outside the card have a known colour.
        auto back = std::make_shared<platform::View>(Rect::make(0, 0, w + 20, h + 20));
        back->setBackgroundColor(platform::Color::fromRgb(120, 120, 120));
        back->addSubview(panel_);
        panel_->setFrame(Rect::make(10, 10, w, h));
        const auto image = platform::renderViewImage(*back, back->frame().size, 2.0);
        ASSERT_TRUE(image);
        // writePng() answers a value when it fails, so an empty answer is the good one. The
        // pictures are written only when the variable is set and not empty.
        if (const char* dir = std::getenv("LUMORA_SCREENS_DIR"); dir && *dir) {
            EXPECT_FALSE(platform::writePng(*image, std::filesystem::path(dir) /
                                                        (std::string("nearby_panel_") + profile + ".png"))
                             .has_value());
        }
        // Down the top cap, the stretched middle (under the row) and the
        // bottom cap: a one-point grey edge at each side, white just inside.
        for (double y : {10 + 20.0, 10 + 60.0, 10 + h - 20}) {
            SCOPED_TRACE(y);
            // The picture has two pixels to a point, so x = 10.25 falls at 20.5, the middle of the
            // card's first pixel column, and 10 + w - 0.25 in its last one. Each must differ from
            // the backdrop as well as from white, or there is no visible border.
            for (double x : {10.25, 10 + w - 0.25}) {
                const Rgba edge = pixelAt(*image, x, y);
                EXPECT_FALSE(near(edge, backdrop, 24));
                EXPECT_FALSE(near(edge, white, 24));
            }
            EXPECT_TRUE(near(pixelAt(*image, 13, y), white));
            EXPECT_TRUE(near(pixelAt(*image, 10 + w - 3, y), white));
        }
        // Rounded corners: the backdrop shows at the very corner.
        EXPECT_TRUE(near(pixelAt(*image, 10.5, 10.5), backdrop));
        EXPECT_TRUE(near(pixelAt(*image, 10 + w - 0.5, 10 + h - 0.5), backdrop));
        panel_->removeFromSuperview();
    }
}

TEST_F(NearbyPanelTest, RowsShowTheLastTelephoneWithDataAndOnlyAKnownDistance) {
    struct Case {
        const char* what;
        std::vector<LinkLocal> links;
        double distance;
        std::optional<std::string> telephone;  // nothing: no call button
        bool distanceShown;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The order of the cases matters, because they share one cell. The call button and the
    // distance each go from shown to hidden and back, so anything left over from the case before
    // shows up. "PHONES" makes sure the type is compared as a whole, and "phone" that its case
    // does not count.
    const std::vector<Case> cases = {
        {"telephone and distance", {nearbyLink("PHONE", "+1 555 0100")}, 1500, "+1 555 0100", true},
        {"the only telephone is empty", {nearbyLink("PHONE", "")}, 1500, std::nullopt, true},
        {"of two, the last listed, in any case",
         {nearbyLink("PHONE", "111"), nearbyLink("MAP", "x"), nearbyLink("phone", "222")},
         1500,
         "222",
         true},
        {"an empty last one does not count",
         {nearbyLink("Phone", "333"), nearbyLink("PHONE", "")},
         1500,
         "333",
         true},
        {"other links are no telephone",
         {nearbyLink("MAP", "444"), nearbyLink("PHONES", "555")},
         1500,
         std::nullopt,
         true},
        {"distance 0 is unknown", {nearbyLink("PHONE", "666")}, 0, "666", false},
        {"a distance that is no number", {}, nan, std::nullopt, false},
        {"telephone and distance again (a reused row)", {nearbyLink("PHONE", "777")}, 20, "777", true},
    };
    // One panel: each case's row reuses the cell of the case before.
    showPanel({}, 0);
    ASSERT_TRUE(panel_);
    std::shared_ptr<platform::TableViewCell> first;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The new location goes in first, then createUI() lays the panel out again, and only then
        // is the row's cell asked for.
        panel_->setLocalServices({nearbyLocation(c.what, c.distance, c.links)});
        panel_->createUI(kTop, host_->view()->frame().size);
        auto cell = rowCell(0);
        ASSERT_TRUE(cell);
        // The first cell is held for the whole loop. Getting the same pointer back each time
        // proves that the row was reused and not built anew, which the checks on leftovers depend
        // on.
        if (!first) first = cell;
        EXPECT_EQ(cell, first);
        EXPECT_EQ(cell->reuseIdentifier(), NearbyLocations::kCellIdentifier);
        EXPECT_EQ(cell->accessoryType(), platform::TableViewCellAccessoryType::None);
        EXPECT_EQ(tagged<platform::Label>(cell, NearbyLocations::kNameTag)->text(), c.what);

        auto* call = tagged<platform::Button>(cell, NearbyLocations::kCallTag);
        ASSERT_TRUE(call);
        EXPECT_EQ(shownIn(cell, NearbyLocations::kTelephoneBlockTag), c.telephone.has_value());
        EXPECT_EQ(call->isShown(), c.telephone.has_value());
        // Hiding the button is not enough in a reused cell: its action must go as well, and come
        // back when a later case has a telephone.
        EXPECT_EQ(call->hasActionsFor(platform::ControlEventTouchUpInside), c.telephone.has_value());
        EXPECT_EQ(tagged<platform::Label>(cell, NearbyLocations::kTelephoneTag)->text(),
                  c.telephone.value_or(""));

        auto* map = tagged<platform::Button>(cell, NearbyLocations::kMapTag);
        ASSERT_TRUE(map);
        // The map button goes by the distance and not by the links: a location of unknown distance
        // shows neither the distance nor the way to the map.
        EXPECT_EQ(shownIn(cell, NearbyLocations::kDistanceTag), c.distanceShown);
        EXPECT_EQ(map->isShown(), c.distanceShown);
        EXPECT_EQ(map->hasActionsFor(platform::ControlEventTouchUpInside), c.distanceShown);
        // The text is compared only when the label is shown; what a hidden label holds is left
        // open. The expected text comes from the same helper, so this does not fix a format.
        if (c.distanceShown) {
            EXPECT_EQ(tagged<platform::Label>(cell, NearbyLocations::kDistanceTag)->text(),
                      NumberHelper::stringWithDistance(c.distance));
        }
    }
}

TEST_F(NearbyPanelTest, LocationsListNearestFirstAndUnknownOnesAfterInTheirOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::optional<double>>> given;
        std::vector<std::string> listed;
    };
    // The locations go straight into the panel here, without the copying from the store that drops
    // NaN and infinity, so the ordering has to cope with them itself. Zero, nothing and NaN are
    // all unknown and keep the order they came in. In the case of fractions, 3.7 is given before
    // 3.2: comparing whole numbers would call them equal and leave them that way round.
    const std::vector<Case> cases = {
        {"known distances", {{"5", 5.0}, {"3", 3.0}, {"8", 8.0}}, {"3", "5", "8"}},
        {"unknown ones keep their order after the known",
         {{"zero", 0.0}, {"far", 900.0}, {"none", std::nullopt}, {"near", 4.0}, {"nan", nan}},
         {"near", "far", "zero", "none", "nan"}},
        {"equal distances keep their order", {{"b", 7.0}, {"a", 7.0}, {"c", 1.0}}, {"c", "b", "a"}},
        {"a fraction counts", {{"3.7", 3.7}, {"3.2", 3.2}}, {"3.2", "3.7"}},
        {"infinite is the farthest known",
         {{"inf", inf}, {"1", 1.0}, {"none", std::nullopt}},
         {"1", "inf", "none"}},
    };
    auto panel = NearbyLocations::viewFromNib();
    ASSERT_TRUE(panel);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ServiceInfoLocal> given;
        for (const auto& [name, distance] : c.given) given.push_back(nearbyLocation(name, distance));
        // The standard sorts need a comparison in which nothing comes before itself. The list
        // includes NaN and missing distances, where a careless comparison would break that rule.
        for (const auto& a : given) {
            EXPECT_FALSE(NearbyLocations::compareServicesOrder(a, a));  // irreflexive
        }
        panel->setLocalServices(given);
        std::vector<std::string> listed;
        for (const auto& location : panel->services()) listed.push_back(location.Display.value_or("?"));
        EXPECT_EQ(listed, c.listed);
    }
}

// The call: the address asked of the application, and the banner when the
// device places no call.
TEST_F(NearbyPanelTest, CallingDialsTheNumberOrSaysTheDeviceCannot) {
    struct Case {
        const char* what;
        std::string number;
        bool callsAllowed;
        std::vector<std::string> asked;
        bool banner;
    };
    // A device that cannot call is still asked to open the address, and the banner follows its
    // refusal. "call us" has no digit, so there is no address: nothing is asked, and the banner
    // appears although calls are allowed.
    const std::vector<Case> cases = {
        {"a device that calls", "(030) 123 45-67", true, {"telprompt://03012345-67"}, false},
        {"a device that cannot", "+44 20 7946 0000", false, {"telprompt://+442079460000"}, true},
        {"no digit to dial", "call us", true, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app().setAllowsTelephoneUrls(c.callsAllowed);
        showPanel({nearbyLocation("Shop", 100.0, {nearbyLink("PHONE", c.number)})}, 0);
        ASSERT_TRUE(panel_);
        auto* call = tagged<platform::Button>(rowCell(0), NearbyLocations::kCallTag);
        ASSERT_TRUE(call);
        // The application's list of addresses grows over all the cases, so only the entries after
        // this mark belong to the tap below.
        const auto askedBefore = app().openedUrls().size();
        ASSERT_EQ(ScreenInput::tapOnView(*call), InputResult::Done);
        EXPECT_EQ(std::vector<std::string>(app().openedUrls().begin() + static_cast<long>(askedBefore),
                                           app().openedUrls().end()),
                  c.asked);
        const auto banners = NotificationView::visibleBanners();
        // Stops the test on a wrong count, so that banners[0] below is there when it is read.
        ASSERT_EQ(banners.size(), c.banner ? 1u : 0u);
        if (c.banner) {
            EXPECT_EQ(banners[0]->notificationLabel()->text(), platform::localizedString("notification29"));
            // On the host's page, two levels above the panel.
            EXPECT_EQ(banners[0]->view()->superview(), host_->view().get());
            // An alert that goes away by itself.
            EXPECT_EQ(banners[0]->backgroundImageView()->image().name(), "notifications_ALERT_");
            // Runs one second past the banner's own timer. This also clears it away before the
            // next case, which counts the visible banners afresh.
            RunLoop::main().runFor(platform::seconds(NotificationView::kTimerSeconds + 1));
            EXPECT_FALSE(banners[0]->visible());
        }
        // Nothing else changes.
        EXPECT_EQ(nav_->viewControllers().size(), 1u);
        panel_->removeFromSuperview();
    }
}

// A map screen that takes locations, standing in for the real one.
class MapStandIn : public platform::ViewController, public MapLocationsTaker {
public:
    std::string className() const override { return "MapSearchResultViewController"; }
    void setLocations(std::vector<ServiceInfoLocal> given) override { locations = std::move(given); }
    void setShowConfirmationForHomeButton(bool on) override { confirmHome = on; }
    void setFlipOnBack(bool on) override { flipOnBack = on; }
    void setPreviousView(std::weak_ptr<platform::View> view) override { previous = std::move(view); }

    std::vector<ServiceInfoLocal> locations;
    // Optional, so that a panel that never passes the setting on can be told from one that passes
    // false.
    std::optional<bool> confirmHome;
    bool flipOnBack = false;
    std::weak_ptr<platform::View> previous;
};

// The catalogue is shared by the whole program, so a test here that changes the map's entry must
// put the old factory in saved_. TearDown() puts back whatever saved_ holds, so a test that never
// fills it would leave the map without a factory.
class NearbyMapTest : public NearbyPanelTest {
protected:
    static constexpr const char* kMap = "MapSearchResultViewController";
    // Runs even when an assertion has ended the test early, so the replaced entry does not reach
    // later tests. The catalogue is restored before the base fixture takes the screens down.
    void TearDown() override {
        ScreenCatalogue::shared().replace(kMap, std::move(saved_));
        NearbyPanelTest::TearDown();
    }
    void standIn() {
        saved_ = ScreenCatalogue::shared().replace(
            kMap, [](const ScreenRequest&) { return std::make_shared<MapStandIn>(); });
    }
    ScreenCatalogue::Factory saved_;
};

TEST_F(NearbyMapTest, TheMapButtonPushesTheMapOnTheOneLocation) {
    standIn();
    showPanel(threeLocations(), 0);
    ASSERT_TRUE(panel_);
    // Row 1 is "Middle" once sorted.
    auto* map = tagged<platform::Button>(rowCell(1), NearbyLocations::kMapTag);
    ASSERT_TRUE(map);
    ASSERT_EQ(ScreenInput::tapOnView(*map), InputResult::Done);
    ASSERT_EQ(nav_->viewControllers().size(), 2u);
    auto shown = std::dynamic_pointer_cast<MapStandIn>(nav_->topViewController());
    ASSERT_TRUE(shown);
    // The map gets the tapped row's location alone, not the panel's whole list.
    ASSERT_EQ(shown->locations.size(), 1u);
    EXPECT_EQ(shown->locations[0].Display, "Middle");
    // showPanel() switched this on for the panel, and the panel must hand it on to the map.
    EXPECT_EQ(shown->confirmHome, true);
    EXPECT_TRUE(shown->flipOnBack);
    // The view to go back to is the host screen's whole view, not the panel or the scrolling page
    // that holds it.
    EXPECT_EQ(shown->previous.lock(), host_->view());
    // Pushed without animation.
    EXPECT_EQ(host_->disappearedAnimated, std::vector<bool>{false});
}

TEST_F(NearbyMapTest, WithoutTheMapScreenNothingIsPushed) {
    // An empty factory takes the map out of the catalogue; the one that was there is kept for
    // TearDown().
    saved_ = ScreenCatalogue::shared().replace(kMap, {});
    showPanel({nearbyLocation("Shop", 10.0)}, 0);
    ASSERT_TRUE(panel_);
    panel_->setShowConfirmationHomeButton(false);
    // The catalogue answers no screen for the name: the panel stays.
    panel_->map(0);
    EXPECT_EQ(nav_->viewControllers().size(), 1u);
    // A row that is not there opens nothing either.
    panel_->map(5);
    EXPECT_EQ(nav_->viewControllers().size(), 1u);
}

}  // namespace
}  // namespace lumora::test
