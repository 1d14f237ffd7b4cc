// The map stand-in: its projection (a kilometre north is a kilometre of
// pixels up, east shortened by the latitude), the regions it takes, the
// views it asks its delegate for, selection and callouts, the user's place
// from the location stand-in, and where it draws a pin.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "Platform/Location/LocationManager.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/MapView.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "tests/render/RenderFixture.h"

namespace lumora::test {
namespace {

using platform::AnnotationView;
using platform::CoordinateRegion;
using platform::LocationCoordinate2D;
using platform::MapProjection;
using platform::MapView;
using platform::Point;
using platform::Rect;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A coordinate `north` and `east` metres from another on the sphere.
LocationCoordinate2D placeMovedBy(LocationCoordinate2D from, double north, double east) {
    // The east move is turned into degrees at the starting latitude, even when the place also
    // moves north. That matches a projection whose scale comes from its centre, so moves from the
    // centre land on exact points.
    return {from.latitude + north / MapProjection::metersPerDegreeOfLatitude(),
            from.longitude + east / MapProjection::metersPerDegreeOfLongitude(from.latitude)};
}

// An empty subtitle is left unset, which lets a test check that the callout then has no subtitle
// line at all.
std::shared_ptr<platform::PointAnnotation> placeNamed(LocationCoordinate2D at, const std::string& title,
                                                      const std::string& subtitle = "") {
    auto annotation = std::make_shared<platform::PointAnnotation>(at);
    annotation->setTitle(title);
    if (!subtitle.empty()) annotation->setSubtitle(subtitle);
    return annotation;
}

// Writes down what the map tells, and gives pins with a callout and a
// button when asked.
struct MapRecorder : platform::MapViewDelegate {
    CallLog log;
    // Turned off, the recorder still notes the question but answers null, so the map has to stand
    // a view of its own.
    bool giveViews = true;
    std::shared_ptr<AnnotationView> mapViewViewForAnnotation(
        MapView&, const std::shared_ptr<platform::MapAnnotation>& annotation) override {
        // Logged before the decision below, so the log shows that the delegate was asked even when
        // it gives no view.
        log.push_back("view " + annotation->title().value_or("?"));
        // The user's place never gets a pin from here; null leaves it to the map, which stands its
        // own dot.
        if (!giveViews || dynamic_cast<platform::MapUserLocation*>(annotation.get())) return nullptr;
        auto pin = std::make_shared<platform::PinAnnotationView>(annotation, "pin");
        pin->setCanShowCallout(true);
        pin->setRightCalloutAccessoryView(std::make_shared<platform::Button>(Rect::make(0, 0, 23, 23)));
        return pin;
    }
    void mapViewDidUpdateUserLocation(MapView&, const platform::MapUserLocation& user) override {
        // std::to_string writes six decimals, so 41.87 becomes "41.870000" and the first six
        // characters "41.870". The word after it records on which thread the news arrived.
        log.push_back("user " + std::to_string(user.coordinate().latitude).substr(0, 6) + " " +
                      (platform::Runtime::isMainThread() ? "main" : "worker"));
    }
    void mapViewDidFailToLocateUserWithError(MapView&, const platform::Error&) override {
        log.push_back("no location");
    }
    void mapViewDidSelectAnnotationView(MapView&, AnnotationView& view) override {
        log.push_back("select " + view.annotation()->title().value_or("?"));
    }
    void mapViewDidDeselectAnnotationView(MapView&, AnnotationView& view) override {
        log.push_back("deselect " + view.annotation()->title().value_or("?"));
    }
    void mapViewAnnotationViewCalloutAccessoryControlTapped(MapView&, AnnotationView& view,
                                                            platform::Control&) override {
        log.push_back("accessory " + view.annotation()->title().value_or("?"));
    }
};

// Each test starts with a map of 320 by 400 points over 8000 m each way, not laid out and in no
// window. The larger of 8000 / 320 and 8000 / 400 sets the scale: 25 m a point, the figure behind
// most positions below.
class MapViewTest : public RenderTest {
protected:
    static constexpr LocationCoordinate2D kCentre{41.8781, -87.6298};

    void SetUp() override {
        RenderTest::SetUp();
        platform::LocationServices::reset();
        platform::LocationManager::reset();
        map_ = std::make_shared<MapView>(Rect::make(0, 0, 320, 400));
        // Set before the delegate and without animation; tests that count region changes therefore
        // compare with a count read beforehand and not with 0.
        map_->setRegion(platform::coordinateRegionMakeWithDistance(kCentre, 8000, 8000), false);
        map_->setDelegate(recorder_);
    }
    void TearDown() override {
        map_.reset();
        platform::LocationServices::reset();
        platform::LocationManager::reset();
        RenderTest::TearDown();
    }
    // News of the user's place is delivered by the main loop, so a test has to turn it before
    // looking at the log.
    static void turnMainLoop() { platform::RunLoop::main().runFor(platform::seconds(0.1)); }

    std::shared_ptr<MapView> map_;
    std::shared_ptr<MapRecorder> recorder_ = std::make_shared<MapRecorder>();
};

// Where a kilometre lands: the region's larger span per side decides the
// scale, north is up, and a degree of longitude is shortened by the cosine
// of the latitude (so a kilometre east is as many pixels at 60° as at 0°).
TEST_F(MapViewTest, AKilometreIsAsManyPointsAsTheRegionsScaleSays) {
    struct Case {
        const char* name;
        LocationCoordinate2D centre;
        double spanNorth;
        double spanEast;
        platform::Size size;
        // The larger of north span / height and east span / width. For the third case that is
        // 16000 / 320 = 50 against 4000 / 400 = 10; for the fourth 16000 / 400 = 40 against 2000 /
        // 320 = 6.25.
        double metersPerPoint;
    };
    const Case cases[] = {
        {"equator, tall view: the width decides", {0.001, 10}, 8000, 8000, {320, 400}, 25},
        {"Chicago, wide view: the height decides", kCentre, 8000, 8000, {400, 320}, 25},
        {"60 north, longer east span", {60, 25}, 4000, 16000, {320, 400}, 50},
        {"south, longer north span", {-33.9, 18.4}, 16000, 2000, {320, 400}, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The projection needs only a region and a size, so it is checked here without a map view.
        const MapProjection projection(CoordinateRegion{c.centre, c.spanNorth, c.spanEast}, c.size);
        EXPECT_NEAR(projection.metersPerPoint(), c.metersPerPoint, 1e-9);
        const Point middle = projection.pointForCoordinate(c.centre);
        EXPECT_NEAR(middle.x, c.size.width / 2, 1e-6);
        EXPECT_NEAR(middle.y, c.size.height / 2, 1e-6);
        // A kilometre in points: 40 at 25 m a point, 20 at 50, 25 at 40.
        const double kilometre = 1000 / c.metersPerPoint;
        const Point north = projection.pointForCoordinate(placeMovedBy(c.centre, 1000, 0));
        EXPECT_NEAR(north.x, middle.x, 1e-6);
        // y grows downwards on screen, so north is the smaller value and is subtracted from the
        // middle.
        EXPECT_NEAR(middle.y - north.y, kilometre, 1e-6) << "up by a kilometre";
        const Point east = projection.pointForCoordinate(placeMovedBy(c.centre, 0, 1000));
        EXPECT_NEAR(east.x - middle.x, kilometre, 1e-6) << "right by a kilometre";
        EXPECT_NEAR(east.y, middle.y, 1e-6);
        // The degrees of a kilometre at the equator are fewer metres away from
        // the equator: the cosine of the latitude fewer.
        const double equatorDegrees = 1000 / MapProjection::metersPerDegreeOfLatitude();
        const Point unscaled =
            projection.pointForCoordinate({c.centre.latitude, c.centre.longitude + equatorDegrees});
        // At 60 north the cosine is 0.5, so the same degrees that make 20 points at the equator
        // make 10 here. A projection that treated both axes alike would fail in this case while
        // passing near the equator.
        EXPECT_NEAR(unscaled.x - middle.x, kilometre * std::cos(c.centre.latitude * std::numbers::pi / 180),
                    1e-6);
        // And back.
        const LocationCoordinate2D back = projection.coordinateForPoint(north);
        // The way back is checked on the point a kilometre north, not on the centre, so a wrong
        // scale or a flipped axis would show.
        EXPECT_NEAR(back.latitude, placeMovedBy(c.centre, 1000, 0).latitude, 1e-9);
        EXPECT_NEAR(back.longitude, c.centre.longitude, 1e-9);
    }
}

TEST_F(MapViewTest, ARegionAcrossTheDateLineMeasuresTheShortWay) {
    // The centre lies 0.01 degrees west of the line and the other place 0.01 degrees east of it.
    // The 0.02 degrees between them are about 2.2 km, some 88 points right of the middle at 25 m a
    // point.
    const MapProjection projection(CoordinateRegion{{10, 179.99}, 8000, 8000}, {320, 400});
    const Point across = projection.pointForCoordinate({10, -179.99});
    EXPECT_GT(across.x, 160);
    EXPECT_LT(across.x, 320) << "0.02 degrees east, not 359.98 west";
    // The inverse has to wrap as well: the plain sum would be 180.01, which is outside the range
    // of a longitude.
    EXPECT_NEAR(projection.coordinateForPoint(across).longitude, -179.99, 1e-9);
}

// A region is either taken, each span cut to 16000 m on its own, or refused as a whole. The limits
// of the globe belong to the valid range: latitude 90 is taken, 90.5 is not. An infinite span is
// refused, not cut.
TEST_F(MapViewTest, ARegionNeedsAPlaceAndSpansAboveZeroAndIsCutAtSixteenKilometres) {
    struct Case {
        const char* name;
        CoordinateRegion region;
        bool taken;
        double north;
        double east;
    };
    const Case cases[] = {
        {"plain", {{48.85, 2.35}, 8000, 6000}, true, 8000, 6000},
        {"too wide", {{48.85, 2.35}, 50000, 16001}, true, 16000, 16000},
        {"the pole itself", {{90, 0}, 1000, 1000}, true, 1000, 1000},
        {"latitude past the pole", {{90.5, 0}, 1000, 1000}, false, 0, 0},
        {"longitude past the date line", {{0, -180.5}, 1000, 1000}, false, 0, 0},
        {"not a number", {{kNaN, 2}, 1000, 1000}, false, 0, 0},
        {"no span", {{1, 2}, 0, 1000}, false, 0, 0},
        {"negative span", {{1, 2}, 1000, -5}, false, 0, 0},
        {"endless span", {{1, 2}, std::numeric_limits<double>::infinity(), 1000}, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken in every round, because a region that was accepted earlier in the loop is the one
        // a refused region has to leave standing.
        const CoordinateRegion before = map_->region();
        const auto changes = map_->regionChangeCount();
        map_->setRegion(c.region, true);
        if (!c.taken) {
            EXPECT_EQ(map_->region(), before);
            // A refused region must not count as a change either, so code that watches the count
            // is not misled.
            EXPECT_EQ(map_->regionChangeCount(), changes);
            continue;
        }
        // Exactly one change per call, also when the spans had to be cut.
        EXPECT_EQ(map_->regionChangeCount(), changes + 1);
        EXPECT_EQ(map_->region().center, c.region.center);
        EXPECT_EQ(map_->region().latitudinalMeters, c.north);
        EXPECT_EQ(map_->region().longitudinalMeters, c.east);
        EXPECT_TRUE(map_->lastRegionChangeAnimated());
    }
    // The loop set its regions with animation; this one does not, so the flag has to follow the
    // latest change instead of staying true.
    map_->setRegion(platform::coordinateRegionMakeWithDistance(kCentre, 8000, 8000), false);
    EXPECT_FALSE(map_->lastRegionChangeAnimated());
}

TEST_F(MapViewTest, ViewsAreAskedForOnceAtTheFirstLayoutAndStandOnTheirCoordinates) {
    const auto near = placeNamed(placeMovedBy(kCentre, 1000, 1000), "Near", "Copy shop");
    const auto far = placeNamed(placeMovedBy(kCentre, 30000, 0), "Far");
    // The first annotation is given twice and must be kept once, as the count of 2 further down
    // shows.
    map_->addAnnotations({near, far, near});
    EXPECT_TRUE(recorder_->log.empty()) << "nothing asked before the map lays out";
    EXPECT_FALSE(map_->viewForAnnotation(*near));
    map_->layoutIfNeeded();
    // Both are asked for in the order they were added, including "Far", which lies outside the
    // region.
    EXPECT_EQ(takeLog(recorder_->log), (CallLog{"view Near", "view Far"}));
    map_->setNeedsLayout();
    map_->layoutIfNeeded();
    EXPECT_TRUE(recorder_->log.empty()) << "asked once";
    ASSERT_EQ(map_->annotations().size(), 2u);

    const auto view = map_->viewForAnnotation(*near);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->superview(), map_.get());
    // The view is placed in the map itself, so its frame and the converted point share one
    // coordinate system and can be compared directly.
    const Point at = map_->convertCoordinateToPoint(near->coordinate());
    // A pin's needle ends on the point.
    EXPECT_NEAR(view->frame().midX(), at.x, 1e-6);
    EXPECT_NEAR(view->frame().maxY(), at.y, 1e-6);
    // "Far" is 30000 m north, 1200 points above the centre at 25 m a point, while the map reaches
    // only 200 up. It keeps its view and is marked as off the map.
    EXPECT_EQ(map_->describe(),
              "MapView region 41.878100,-87.629800 8000 x 8000 m\n"
              "  PinAnnotationView \"Near\"\n"
              "  PinAnnotationView \"Far\" (off the map)\n");

    // A new region moves the pins at the next layout.
    map_->setRegion(platform::coordinateRegionMakeWithDistance(near->coordinate(), 8000, 8000), false);
    // setRegion alone does not move the views. After this layout the pin stands in the centre, so
    // its needle is at y = 200, half of the height of 400.
    map_->layoutIfNeeded();
    EXPECT_NEAR(view->frame().maxY(), 200, 1e-6);

    // Without a delegate's view the map stands a plain pin.
    recorder_->giveViews = false;
    const auto third = placeNamed(placeMovedBy(kCentre, -500, 0), "Third");
    map_->addAnnotation(third);
    map_->layoutIfNeeded();
    ASSERT_TRUE(map_->viewForAnnotation(*third));
    EXPECT_EQ(map_->viewForAnnotation(*third)->className(), "PinAnnotationView");
    // The map's own pin has no callout, unlike the ones the recorder makes, which is why a
    // delegate has to supply the view if a callout is wanted.
    EXPECT_FALSE(map_->viewForAnnotation(*third)->canShowCallout());
}

TEST_F(MapViewTest, SelectionShowsOneCalloutWithinTheMapAndTellsTheDelegate) {
    const auto left =
        placeNamed(placeMovedBy(kCentre, 0, -3900), "Left edge printer with a long name", "Copy shop");
    // 3900 m are 156 points, so this pin stands at x = 316 and the left one at x = 4. A callout
    // centred on either would run over the edge and has to be shifted inwards.
    const auto right = placeNamed(placeMovedBy(kCentre, 0, 3900), "Right");
    map_->addAnnotations({left, right});
    map_->layoutIfNeeded();
    // Drops the "view" lines of the first layout, so the log checked below holds selection news
    // only.
    takeLog(recorder_->log);
    const auto leftView = map_->viewForAnnotation(*left);
    const auto rightView = map_->viewForAnnotation(*right);

    // A tap on a pin that is not selected selects it.
    EXPECT_TRUE(leftView->handleTap());
    EXPECT_TRUE(leftView->isSelected());
    EXPECT_EQ(map_->selectedAnnotations(), (std::vector<std::shared_ptr<platform::MapAnnotation>>{left}));
    ASSERT_TRUE(map_->calloutView());
    const Rect callout = map_->calloutView()->frame();
    EXPECT_GE(callout.minX(), 0);
    // 320 is the width of the map; together with the lower bound this holds the long title inside
    // it.
    EXPECT_LE(callout.maxX(), 320);
    EXPECT_GE(callout.minY(), 0);
    EXPECT_LE(callout.maxY(), leftView->frame().minY() + 1) << "above the pin";
    EXPECT_EQ(map_->calloutView()->titleLabel()->text(), "Left edge printer with a long name");
    ASSERT_TRUE(map_->calloutView()->subtitleLabel());
    EXPECT_EQ(map_->calloutView()->subtitleLabel()->text(), "Copy shop");

    // Selecting it again changes nothing; selecting another moves the
    // callout there.
    map_->selectAnnotation(left, true);
    map_->selectAnnotation(right, true);
    // One "select" for the left pin although it was selected twice, by the tap and by the call.
    // When the selection moves, the old pin is let go before the new one is reported.
    EXPECT_EQ(takeLog(recorder_->log),
              (CallLog{"select Left edge printer with a long name",
                       "deselect Left edge printer with a long name", "select Right"}));
    EXPECT_FALSE(leftView->isSelected());
    EXPECT_FALSE(map_->calloutView()->subtitleLabel()) << "no subtitle, no line for it";
    EXPECT_LE(map_->calloutView()->frame().maxX(), 320);

    // The accessory tells the delegate, as often as it is tapped.
    auto* accessory = dynamic_cast<platform::Control*>(rightView->rightCalloutAccessoryView().get());
    ASSERT_TRUE(accessory);
    // While the callout shows, the accessory sits inside it and not in the pin view that owns it.
    EXPECT_EQ(accessory->superview(), map_->calloutView().get());
    accessory->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    // Closing and reopening the callout attaches the same button again. If that added its action
    // once more, the second tap would log "accessory Right" twice.
    map_->deselectAnnotation(right, false);
    map_->selectAnnotation(right, false);
    accessory->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_EQ(takeLog(recorder_->log),
              (CallLog{"accessory Right", "deselect Right", "select Right", "accessory Right"}))
        << "one action on the accessory however often its callout showed";

    // A tap on the map itself closes the callout; a tap on a selected pin
    // without a handler of its own does nothing.
    EXPECT_TRUE(map_->handleTap());
    EXPECT_FALSE(map_->calloutView());
    // handleTap tells whether the tap did anything: true when it closed a callout, false now that
    // nothing is selected.
    EXPECT_FALSE(map_->handleTap());
    map_->selectAnnotation(right, false);
    // False means that nobody used the tap, and the pin stays selected; a tap does not toggle the
    // selection.
    EXPECT_FALSE(rightView->handleTap());
    EXPECT_TRUE(rightView->isSelected());
}

TEST_F(MapViewTest, TheUsersPlaceComesFromTheLocationStandInOnTheMainThread) {
    platform::LocationServices::setCurrentLocation(platform::Location{41.87, -87.63, 30.0});
    map_->setShowsUserLocation(true);
    // Asking for the user's place only starts the process. The known location is not written into
    // userLocation within the call, so a caller cannot read it on the next line.
    EXPECT_FALSE(map_->userLocation()->location()) << "not before the main loop turns";
    turnMainLoop();
    EXPECT_EQ(takeLog(recorder_->log), (CallLog{"user 41.870 main"})) << "the last known place first";
    ASSERT_EQ(map_->annotations().size(), 1u);
    // Once located, the user's place is one of the map's annotations, so code that walks the list
    // has to tell it apart from its own pins.
    EXPECT_EQ(map_->annotations().front(), map_->userLocation());
    EXPECT_TRUE(map_->isUserLocationVisible());

    // A location set on another thread arrives on the main one.
    auto worker = platform::Runtime::startThread("map-location", [] {
        platform::LocationServices::setCurrentLocation(platform::Location{41.88, -87.6, {}});
    });
    // Waits for the thread to end, so the new place is certain to be set before the main loop is
    // turned.
    worker.join();
    turnMainLoop();
    EXPECT_EQ(takeLog(recorder_->log), (CallLog{"user 41.880 main"}));
    map_->layoutIfNeeded();
    const auto dot = map_->viewForAnnotation(*map_->userLocation());
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->className(), "UserLocationView");
    // The recorder answers null for the user, and only then does the map use its own
    // UserLocationView.
    EXPECT_EQ(takeLog(recorder_->log), (CallLog{"view Current Location"})) << "the delegate is asked first";

    // Not shown: no more news, no dot.
    map_->setShowsUserLocation(false);
    platform::LocationServices::setCurrentLocation(platform::Location{41.9, -87.6, {}});
    turnMainLoop();
    map_->layoutIfNeeded();
    // Covers both kinds of news: no user update for the place set after hiding, and no request for
    // a view during the layout.
    EXPECT_TRUE(recorder_->log.empty());
    EXPECT_FALSE(map_->viewForAnnotation(*map_->userLocation()));
    EXPECT_TRUE(map_->annotations().empty());
}

// No place has been set since the reset in SetUp, so the only thing the map can report at first is
// the failure. It still wants the user's place, and picks up later without a second
// setShowsUserLocation call.
TEST_F(MapViewTest, WithTheLocationServicesOffTheMapSaysSoAndPicksUpOnceAllowed) {
    platform::LocationServices::setLocationServicesEnabled(false);
    map_->setShowsUserLocation(true);
    turnMainLoop();
    EXPECT_EQ(takeLog(recorder_->log), (CallLog{"no location"}));
    EXPECT_FALSE(map_->userLocation()->isUpdating());
    platform::LocationServices::setLocationServicesEnabled(true);
    platform::LocationManager::setAuthorizationStatus(
        platform::LocationAuthorizationStatus::AuthorizedWhenInUse);
    // Lets the map take in the permission before a place is set; the last turn of the loop then
    // brings that place.
    turnMainLoop();
    platform::LocationServices::setCurrentLocation(platform::Location{41.87, -87.63, {}});
    turnMainLoop();
    // One update only, and no second "no location" left over from the time when the services were
    // off.
    EXPECT_EQ(takeLog(recorder_->log), (CallLog{"user 41.870 main"}));
}

// Pixels: the canvas, a pin's head where its coordinate falls (and not where
// it does not), the user's blue dot, the bubble's white.
TEST_F(MapViewTest, APinIsDrawnWhereItsCoordinateFalls) {
    const auto pin = placeNamed(placeMovedBy(kCentre, 1500, 1200), "Desk");
    map_->addAnnotation(pin);
    platform::LocationServices::setCurrentLocation(
        platform::Location{kCentre.latitude, kCentre.longitude, {}});
    map_->setShowsUserLocation(true);
    turnMainLoop();
    map_->layoutIfNeeded();
    // Drawn at scale 2 for sharper edges, while the positions given to pixelAt stay in the map's
    // points: 160, 200 is the middle.
    const auto image = platform::renderViewImage(*map_, {320, 400}, 2.0);
    const Point at = map_->convertCoordinateToPoint(pin->coordinate());
    // 1.5 km north and 1.2 km east at 25 m a point.
    EXPECT_NEAR(at.x, 160 + 48, 1e-6);
    // 1500 / 25 = 60 points up from 200, so y = 140, and 1200 / 25 = 48 right of 160, so x = 208.
    EXPECT_NEAR(at.y, 200 - 60, 1e-6);
    // The needle's tip is at the bottom of the pin view, so its top is at.y less the pin's height,
    // and the head's centre is measured down from there.
    const double headY =
        at.y - platform::PinAnnotationView::kHeight + platform::PinAnnotationView::kHeadCenter.y;
    const Rgba red{214, 40, 40, 255};
    // Two points off the centre of the head are still inside it; the tolerance leaves room for
    // small differences in drawing.
    EXPECT_TRUE(near(pixelAt(*image, at.x + 2, headY + 2), red, 10));
    // Mirrored about the centre there is only the canvas.
    const Rgba land{238, 235, 226, 255};
    // The mirrored place is x = 320 - 208 = 112, with y mirrored in the same way. A pin drawn with
    // an axis flipped could not pass both checks.
    EXPECT_FALSE(near(pixelAt(*image, 320 - at.x + 2, 400 - headY + 2), red, 60));
    // (a graticule line may cross it)
    EXPECT_TRUE(near(pixelAt(*image, 320 - at.x + 2, 400 - headY + 2), land, 40));
    // The user stands at the centre.
    EXPECT_TRUE(near(pixelAt(*image, 160, 200), Rgba{0, 122, 255, 255}, 10));

    map_->selectAnnotation(pin, false);
    // The callout is laid out before the second drawing, so its frame is settled when it is read
    // and drawn.
    map_->layoutIfNeeded();
    ASSERT_TRUE(map_->calloutView());
    const auto withCallout = platform::renderViewImage(*map_, {320, 400}, 2.0);
    const Rect bubble = map_->calloutView()->frame();
    // Four points in from the left edge at half height, a place where the bubble's plain
    // background is expected and not its text.
    EXPECT_TRUE(near(pixelAt(*withCallout, bubble.minX() + 4, bubble.midY()), kWhite, 3));
    // The same spot in the picture taken before the selection shows the canvas, so the white comes
    // from the callout.
    EXPECT_TRUE(near(pixelAt(*image, bubble.minX() + 4, bubble.midY()), land, 40)) << "not there before";
}

}  // namespace
}  // namespace lumora::test
