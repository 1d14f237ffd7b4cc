// The map screen: which items get pins, where the map looks (the one item,
// else the user at each location update while the services are on), the
// callout button that content brings, the details a pin opens, and the ways
// out (back, flip back, home with and without asking).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ScreenInput.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/ServiceInfo.h"
#include "tests/map/MapScreenFixture.h"

namespace lumora::test {
namespace {

using platform::InputResult;
using platform::ScreenInput;

// All nine rows go into one map, so the refused ones must also leave the others untouched. Three
// get a pin, rows 0, 7 and 8, and these keep those numbers as their serviceIndex.
TEST_F(MapScreenTest, OnlyItemsWithBothCoordinatesNonZeroAndOnTheGlobeGetAPin) {
    struct Row {
        const char* what;
        ServiceInfoLocal location;
        const char* pinTitle;  // nothing: no pin
    };
    // NaN is unequal to 0, so a check for non-zero alone would let it through; it takes the range
    // check, or one of its own, to keep it off the map.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {"placed", placedLocation("Desk", 41.8781, -87.6298), "Desk"},
        {"latitude 0", placedLocation("Equator", 0, -87.6), nullptr},
        {"longitude 0", placedLocation("Greenwich", 51.47, 0), nullptr},
        {"no latitude", placedLocation("Unknown", std::nullopt, -87.6), nullptr},
        {"not a number", placedLocation("Broken", nan, -87.6), nullptr},
        {"past the pole", placedLocation("Pole", 91, -87.6), nullptr},
        {"past the date line", placedLocation("Ocean", 41.8, 181), nullptr},
        {"no name: the display line", placedLocation(std::nullopt, 41.88, -87.62, "Counter 3, Main St"),
         "Counter 3, Main St"},
        {"empty name", placedLocation("", -33.9, 18.4, "Cape desk"), "Cape desk"},
    };
    std::vector<ServiceInfoLocal> locations;
    for (const auto& row : rows) locations.push_back(row.location);
    openWithLocations(locations);
    // An item without a pin still counts: indexes are those of the list.
    EXPECT_EQ(map_->serviceArray().size(), std::size(rows));
    const auto shown = pins();
    // Two counters run side by side: i over the rows, next over the pins. Row 0 is matched with
    // pin 0, row 7 with pin 1 and row 8 with pin 2.
    std::size_t next = 0;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].what);
        if (!rows[i].pinTitle) continue;
        // Fatal, since the lines below index into shown and would read past its end if a pin were
        // missing.
        ASSERT_LT(next, shown.size());
        EXPECT_EQ(shown[next]->title(), rows[i].pinTitle);
        // The pin keeps its place in the list as text, here "0", "7" and "8". Numbering the pins
        // instead would give "1" for row 7 and lead a tap to the wrong item.
        EXPECT_EQ(shown[next]->serviceIndex(), std::to_string(i));
        EXPECT_EQ(shown[next]->subtitle(), "") << "a location names no company";
        ++next;
    }
    // The loop only looks at rows that expect a pin; this catches a surplus pin at the end, made
    // for a row that should have none.
    EXPECT_EQ(shown.size(), next);
    // The view lists the pins by title.
    const std::string screen = app().describeScreen();
    EXPECT_NE(screen.find("PinAnnotationView \"Desk\""), std::string::npos) << screen;
    EXPECT_NE(screen.find("PinAnnotationView \"Counter 3, Main St\""), std::string::npos);
}

// With a single item the region is set from that item, 8000 m each way, and later news of the
// user's place must not move it.
TEST_F(MapScreenTest, OneItemShowsEightKilometresAroundItAndDoesNotFollowTheUser) {
    const auto desk = storeService("Desk", 41.8781, -87.6298, "PPL", "Front Desk Printing");
    openWithServices({desk}, std::nullopt);
    const auto map = map_->mapView();
    EXPECT_EQ(map->region(), platform::coordinateRegionMakeWithDistance({41.8781, -87.6298}, 8000, 8000));
    EXPECT_TRUE(map->lastRegionChangeAnimated());
    // The count is compared as well as the centre, because setting the same region again would
    // leave the centre equal and still be a change.
    const auto changes = map->regionChangeCount();
    platform::LocationServices::setCurrentLocation(platform::Location{41.9, -87.7, {}});
    step(1);
    EXPECT_EQ(map->regionChangeCount(), changes);
    EXPECT_EQ(map->region().center, (platform::LocationCoordinate2D{41.8781, -87.6298}));
    ASSERT_EQ(pins().size(), 1u);
    EXPECT_EQ(pins()[0]->subtitle(), "Front Desk Printing") << "a printer's company under its name";
}

// Both passes run in one launched app. The first ends with the services off and the user
// elsewhere, so each pass begins by switching them on and putting the user back at kUser.
TEST_F(MapScreenTest, SeveralItemsOrNoneFollowTheUserWhileTheLocationServicesAreOn) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{2}}) {
        SCOPED_TRACE(count);
        platform::LocationServices::setLocationServicesEnabled(true);
        platform::LocationServices::setCurrentLocation(
            platform::Location{kUser.latitude, kUser.longitude, 10.0});
        std::vector<ServiceInfoLocal> locations;
        for (std::size_t i = 0; i < count; ++i)
            locations.push_back(
                placedLocation("Desk " + std::to_string(i), 41.87 + 0.01 * static_cast<double>(i), -87.63));
        openWithLocations(locations);
        const auto map = map_->mapView();
        // Twice the span used for a single item, and centred on the user even when the list holds
        // two desks.
        EXPECT_EQ(map->region(), platform::coordinateRegionMakeWithDistance(kUser, 16000, 16000))
            << "the user's last known place once the map hears it";
        EXPECT_TRUE(map->lastRegionChangeAnimated());

        // A second update must move the map too, so following the user is not limited to the first
        // place heard.
        platform::LocationServices::setCurrentLocation(platform::Location{41.95, -87.7, {}});
        step(1);
        EXPECT_EQ(map->region().center, (platform::LocationCoordinate2D{41.95, -87.7}));

        // The services switched off: the map stays.
        const auto changes = map->regionChangeCount();
        // Switched off before the new place is set; the other way round the place could still
        // reach the map as a valid update.
        platform::LocationServices::setLocationServicesEnabled(false);
        platform::LocationServices::setCurrentLocation(platform::Location{42.0, -87.8, {}});
        step(1);
        EXPECT_EQ(map->regionChangeCount(), changes);
        EXPECT_EQ(map->region().center, (platform::LocationCoordinate2D{41.95, -87.7}));
        // Pops this map so that the next pass pushes its own from the same starting screen.
        map_->back();
        step(1);
    }
}

// Two items are needed here, as one alone would set a region from its own place. With neither a
// single item nor a user's place to go by, no region is set at all.
TEST_F(MapScreenTest, WithTheLocationServicesOffAtTheStartTheMapLooksNowhere) {
    platform::LocationServices::setLocationServicesEnabled(false);
    openWithLocations({placedLocation("A", 41.87, -87.63), placedLocation("B", 41.88, -87.64)});
    step(1);
    EXPECT_EQ(map_->mapView()->regionChangeCount(), 0u);
}

// What counts is whether a content list was handed over, not whether it holds anything:
// std::nullopt gives no button, an empty vector gives one.
TEST_F(MapScreenTest, TheCalloutButtonComesWithPendingContentEvenNone) {
    struct Case {
        const char* what;
        std::optional<std::vector<std::shared_ptr<PrintableContent>>> content;
        bool button;
    };
    const Case cases[] = {
        {"no content", std::nullopt, false},
        {"an empty list", std::vector<std::shared_ptr<PrintableContent>>{}, true},
        {"a photo", std::vector<std::shared_ptr<PrintableContent>>{pending("a.jpg")}, true},
    };
    const auto desk = storeService("Desk", 41.8781, -87.6298);
    const auto other = storeService("Other", 41.8790, -87.6200);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openWithServices({desk, other}, c.content);
        const auto view = pinView(0);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->reuseIdentifier(), MapSearchResultViewController::kPinReuseIdentifier);
        EXPECT_TRUE(view->canShowCallout());
        EXPECT_EQ(view->calloutOffset(), MapSearchResultViewController::kCalloutOffset);
        // The raw pointer is only borrowed; view above keeps the pin view alive while it is
        // checked.
        auto* pin = dynamic_cast<platform::PinAnnotationView*>(view.get());
        ASSERT_TRUE(pin);
        EXPECT_TRUE(pin->animatesDrop());
        // The cast is null both without an accessory and with one that is not a Button, so the
        // next check also settles the kind of control.
        const auto accessory = std::dynamic_pointer_cast<platform::Button>(view->rightCalloutAccessoryView());
        EXPECT_EQ(static_cast<bool>(accessory), c.button);
        if (accessory) {
            EXPECT_EQ(accessory->frame().size, (platform::Size{23, 23}));
            EXPECT_EQ(accessory->currentImage().name(), "lista_seta_N_");
        }
        map_->back();
        step(1);
    }
}

// The middle printer has coordinates 0, 0 and gets no pin, so pins and list differ: pin 1 is list
// item 2. An index taken from the pins would open "Nowhere" instead of "Third desk".
TEST_F(MapScreenTest, TheButtonAndAPinTappedAfterSelectionOpenOneDetailsScreenIndexZeroToo) {
    const auto first = storeService("First desk", 41.8781, -87.6298);
    const auto unplaced = storeService("Nowhere", 0, 0);
    const auto third = storeService("Third desk", 41.8700, -87.6400);
    const std::vector<std::shared_ptr<PrintableContent>> content{pending("a.jpg"), pending("b.pdf")};
    openWithServices({first, unplaced, third}, content);
    // Counted with the map already on top, so one details screen makes depth + 1.
    const std::size_t depth = nav()->viewControllers().size();

    // The button of the first pin's callout.
    ScreenInput::tapOnView(*pinView(0));
    // The tap on an unselected pin only selects it; that brings up the callout and sets
    // selectedTagIndex.
    ASSERT_TRUE(map_->mapView()->calloutView());
    // 0 is a real selection here, the first item, and must not be taken for "nothing selected"
    // when the button is tapped.
    EXPECT_EQ(map_->selectedTagIndex(), 0u);
    ASSERT_EQ(ScreenInput::tap("lista_seta_N_"), InputResult::Done);
    step(1);
    auto details = detailsOnTop();
    ASSERT_TRUE(details);
    EXPECT_EQ(details->className(), "ServiceDetailsViewController");
    EXPECT_EQ(details->service, first);
    // Compares pointers one by one, so the details must receive the very same content objects in
    // the same order.
    EXPECT_EQ(details->items, content);
    EXPECT_FALSE(details->switchButton);
    // Back on the map without a transition, so that its pins can be tapped again.
    nav()->popViewControllerAnimated(false);
    step(1);

    // The third item's pin, selected three times, then tapped once.
    for (int i = 0; i < 3; ++i) {
        // Without this the second round would tap a pin that is already selected, which opens the
        // details instead of selecting. Three selections followed by one opening show that
        // handlers do not pile up.
        map_->mapView()->deselectAnnotation(pins()[1], false);
        ScreenInput::tapOnView(*pinView(1));
    }
    EXPECT_EQ(map_->selectedTagIndex(), 2u) << "the index in the list, the unplaced item counted";
    EXPECT_EQ(nav()->viewControllers().size(), depth) << "selecting opens nothing";
    EXPECT_EQ(ScreenInput::tapOnView(*pinView(1)), InputResult::Done);
    // A second tap before the details showed is not a second screen.
    pinView(1)->handleTap();
    // The screens are counted only after both taps have had time to take effect; a second push
    // that came late would show here as depth + 2.
    step(1);
    EXPECT_EQ(nav()->viewControllers().size(), depth + 1);
    details = detailsOnTop();
    ASSERT_TRUE(details);
    EXPECT_EQ(details->service, third);
}

TEST_F(MapScreenTest, AStoredWifiPrinterOpensTheWifiDetails) {
    const auto wifi = storeService("Office inkjet", 41.8781, -87.6298, "WIFI");
    openWithServices({wifi}, std::vector<std::shared_ptr<PrintableContent>>{pending("a.jpg")});
    ScreenInput::tapOnView(*pinView(0));
    ScreenInput::tapOnView(*pinView(0));
    step(1);
    const auto details = detailsOnTop();
    ASSERT_TRUE(details);
    EXPECT_EQ(details->className(), "WiFiPrinterDetailsViewController");
    EXPECT_EQ(details->service, wifi);
}

// With no content list the pin can still be selected and shows its callout, but no way leads on:
// no accessory, no effect from a second tap.
TEST_F(MapScreenTest, WithoutContentATapOpensNothing) {
    const auto desk = storeService("Desk", 41.8781, -87.6298);
    openWithServices({desk}, std::nullopt);
    const auto view = pinView(0);
    ASSERT_TRUE(view);
    ScreenInput::tapOnView(*view);
    ASSERT_TRUE(view->isSelected());
    ASSERT_TRUE(map_->mapView()->calloutView());
    EXPECT_FALSE(map_->mapView()->calloutView()->accessory());
    ScreenInput::tapOnView(*view);
    // Called directly because there is no button to tap. The pin is selected at this point, so it
    // is the missing content that has to stop the push.
    map_->pushServiceDetailsView();
    step(1);
    EXPECT_EQ(topClass(), kMap);
}

// The map view outlives the time the screen is visible, as the screen stays in the navigation
// stack under another one. The delegate is therefore dropped on leaving and set again on return.
TEST_F(MapScreenTest, TheScreenIsTheMapsDelegateOnlyWhileOnScreen) {
    openWithLocations({placedLocation("Desk", 41.8781, -87.6298)});
    const auto map = map_->mapView();
    // The cast gives the address of the screen's delegate part, which can differ from the address
    // of the whole object when a class has several bases.
    EXPECT_EQ(map->delegate().get(), static_cast<platform::MapViewDelegate*>(map_.get()));
    nav()->pushViewController(std::make_shared<DetailsStandIn>("Other"), false);
    step(1);
    EXPECT_FALSE(map->delegate());
    nav()->popViewControllerAnimated(false);
    step(1);
    EXPECT_EQ(map->delegate().get(), static_cast<platform::MapViewDelegate*>(map_.get()));
}

TEST_F(MapScreenTest, BackPopsAnimatedOrFlipsBackAtOnceToThePreviousView) {
    for (const bool flip : {false, true}) {
        SCOPED_TRACE(flip ? "flip" : "plain");
        const auto host = nav()->topViewController();
        // Put together by hand and not by openWithLocations, since the flip setting and the
        // previous view have to be in place before the push.
        map_ = ScreenCatalogue::shared().makeAs<RecordingMap>(kMap);
        map_->setLocations({placedLocation("Desk", 41.8781, -87.6298)});
        map_->setFlipOnBack(flip);
        map_->setPreviousView(host->view());
        // The flip case is pushed without animation, the plain one with it; leaving follows the
        // same rule, as leftAnimated shows below.
        push(!flip);
        EXPECT_EQ(map_->previousView(), host->view());
        ASSERT_EQ(ScreenInput::tap("Back"), InputResult::Done);
        // Checked straight after the tap, without a step, so the stack must have changed at once
        // even when the pop is animated.
        EXPECT_EQ(nav()->topViewController(), host);
        EXPECT_EQ(host->view()->superview(), nav()->view().get()) << "the view under the map shows again";
        EXPECT_EQ(map_->leftAnimated, std::optional<bool>(!flip));
        EXPECT_EQ(static_cast<bool>(map_->previousView()), !flip) << "a flip lets the view go";
        step(1);
    }
}

// The extra screen between dashboard and map matters: popping just one screen would end on
// "Between" and could not pass for going home.
TEST_F(MapScreenTest, HomeAsksFirstWhenToldNoStaysYesGoesToTheDashboard) {
    const auto desk = storeService("Desk", 41.8781, -87.6298);
    nav()->pushViewController(std::make_shared<DetailsStandIn>("Between"), false);
    openWithServices({desk}, std::vector<std::shared_ptr<PrintableContent>>{});
    ASSERT_TRUE(map_->showConfirmationForHomeButton());
    ASSERT_EQ(ScreenInput::tap("btn_top_home_"), InputResult::Done);
    auto alert = app().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), MapSearchResultViewController::kHomeAlertTag);
    EXPECT_EQ(alert->title(), platform::localizedString("Warning"));
    EXPECT_EQ(alert->message(), platform::localizedString("hint71"));
    // Button 1 is No and button 0 is Yes. After No the alert must come again at the next tap, so
    // refusing once does not switch the question off.
    ASSERT_EQ(ScreenInput::chooseAlertButton(1), InputResult::Done);
    step(1);
    EXPECT_EQ(topClass(), kMap) << "No stays on the map";
    ASSERT_EQ(ScreenInput::tap("btn_top_home_"), InputResult::Done);
    ASSERT_EQ(ScreenInput::chooseAlertButton(0), InputResult::Done);
    step(1);
    EXPECT_EQ(topClass(), "DashBoardViewController");
}

// The map gets its single item from the job's ServiceInfo through the catalogue request, with no
// setServices or setLocations call.
TEST_F(MapScreenTest, AJobsMapShowsItsPlaceAndGoesHomeWithoutAsking) {
    auto job = storeJob("job-map-1");
    auto main = mainContext();
    auto info = main->insertNew<ServiceInfo>();
    info->setName("Front desk printer");
    info->setGeoLatitude(41.8781);
    info->setGeoLongitude(-87.6298);
    job->setServiceInfo(info);
    ASSERT_TRUE(main->save());
    nav()->pushViewController(std::make_shared<DetailsStandIn>("Between"), false);
    ScreenRequest request;
    request.job = job;
    map_ = ScreenCatalogue::shared().makeAs<RecordingMap>(kMap, request);
    ASSERT_TRUE(map_);
    push();
    EXPECT_FALSE(map_->showConfirmationForHomeButton());
    ASSERT_EQ(pins().size(), 1u);
    EXPECT_EQ(pins()[0]->title(), "Front desk printer");
    // The span for one item, so a job's map looks at the job's printer and not at the user.
    EXPECT_EQ(map_->mapView()->region().latitudinalMeters, 8000);
    ASSERT_EQ(ScreenInput::tap("btn_top_home_"), InputResult::Done);
    // Looked up before the step, so an alert that was shown would still be there to be found.
    EXPECT_FALSE(app().topAlert());
    step(1);
    EXPECT_EQ(topClass(), "DashBoardViewController");
    // The fixture's own clean-up fetches Service rows only, so the job and its ServiceInfo are
    // deleted here and saved, or they would remain in the shared store.
    main->deleteObject(job);
    main->deleteObject(info);
    ASSERT_TRUE(main->save());
}

}  // namespace
}  // namespace lumora::test
