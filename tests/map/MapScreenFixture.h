// The map screen over the shell on a phone: printers stored in the main
// data context, the details screens it opens stood in by recorders, and
// the device's place set through the location stand-in.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Screens/PendingPrint.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "Destinations/Map/MapSearchResultViewController.h"
#include "Destinations/Map/ServiceAnnotation.h"
#include "Platform/Location/LocationManager.h"
#include "Platform/Store/FetchRequest.h"
#include "Platform/UI/NavigationController.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "Sources/Model/PrintableContent.h"
#include "tests/shell/ShellFixture.h"

namespace lumora::test {

// Stands in for a details screen: keeps what the map handed over.
class DetailsStandIn : public platform::ViewController, public PendingPrint {
public:
    explicit DetailsStandIn(std::string name) : name_(std::move(name)) {}
    std::string className() const override { return name_; }
    // The vector and the pointer are stored as they come, so a test can compare them with what it
    // gave the map: the same content objects in the same order, and the same printer object.
    void setPendingPrint(std::vector<std::shared_ptr<PrintableContent>> handed,
                         std::shared_ptr<Service> printer, bool showSwitchPrinterButton) override {
        items = std::move(handed);
        service = std::move(printer);
        switchButton = showSwitchPrinterButton;
    }
    std::vector<std::shared_ptr<PrintableContent>> items;
    std::shared_ptr<Service> service;
    // Starts as true, so a test that expects false proves that the map handed over false and did
    // not merely leave the field alone.
    bool switchButton = true;

private:
    std::string name_;
};

// The map as the catalogue makes it, noting how it was left.
class RecordingMap : public MapSearchResultViewController {
public:
    using MapSearchResultViewController::MapSearchResultViewController;
    // Empty until the map first leaves the screen, which keeps "never left" apart from "left
    // without animation" (false).
    std::optional<bool> leftAnimated;

protected:
    void viewWillDisappear(bool animated) override {
        // The real screen does its own leaving work first; the note is an addition and must not
        // replace it, since tests also check what the map does when it goes off screen.
        MapSearchResultViewController::viewWillDisappear(animated);
        leftAnimated = animated;
    }
};

// SetUp swaps three factories in the shared catalogue and TearDown puts them back, so a test must
// get its map through the catalogue to receive a RecordingMap. The open helpers do that, then hand
// over the data, then push.
class MapScreenTest : public ShellTest {
protected:
    static constexpr const char* kMap = "MapSearchResultViewController";
    static constexpr const char* kDetails = "ServiceDetailsViewController";
    static constexpr const char* kWifiDetails = "WiFiPrinterDetailsViewController";
    // Lies apart from the desk at 41.8781, -87.6298 that many tests use, so a region centred on
    // the user cannot be mistaken for one centred on that desk.
    static constexpr platform::LocationCoordinate2D kUser{41.8720, -87.6340};

    void SetUp() override {
        ShellTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the rest would run on a shell that was not set up.
        if (HasFatalFailure()) return;
        platform::LocationServices::reset();
        platform::LocationServices::setCurrentLocation(
            platform::Location{kUser.latitude, kUser.longitude, 10.0});
        // The data context is shared, so printers left in it would otherwise still be stored when
        // this test starts.
        removeStoredServices();
        auto& catalogue = ScreenCatalogue::shared();
        for (const char* name : {kDetails, kWifiDetails}) {
            // What replace() returns is the factory that was there before; it is kept under its
            // name for TearDown. The lambda copies the pointer to a constant string, which
            // outlives the loop.
            saved_.emplace_back(name, catalogue.replace(name, [name](const ScreenRequest&) {
                return std::make_shared<DetailsStandIn>(name);
            }));
        }
        // A request with a job goes to the constructor that takes one, any other to the plain
        // constructor. Both make a RecordingMap, which makeAs<RecordingMap> in the helpers relies
        // on.
        saved_.emplace_back(kMap, catalogue.replace(kMap, [](const ScreenRequest& request) {
            return request.job ? std::make_shared<RecordingMap>(request.job)
                               : std::make_shared<RecordingMap>();
        }));
        useProfile("phone480");
        launch();
        dismissTerms();
        step(0.5);
    }
    void TearDown() override {
        map_.reset();
        for (auto& [name, factory] : saved_) ScreenCatalogue::shared().replace(name, std::move(factory));
        ShellTest::TearDown();
        removeStoredServices();
        platform::LocationServices::reset();
        platform::LocationManager::reset();
    }

    static std::shared_ptr<LMManagedObjectContext> mainContext() {
        return DataModelService::sharedDataModelService().managedObjectContext();
    }
    static void removeStoredServices() {
        auto main = mainContext();
        for (const auto& row : main->executeFetchRequest(platform::FetchRequest(Service::kEntityName)))
            main->deleteObject(row);
        ASSERT_TRUE(main->save());
    }
    // A printer of the directory of that type, stored.
    static std::shared_ptr<Service> storeService(const std::string& name, double latitude, double longitude,
                                                 const std::string& directoryType = "PPL",
                                                 const std::string& company = "") {
        auto main = mainContext();
        auto service = main->insertNew<Service>();
        service->setName(name);
        service->setGeoLatitude(latitude);
        service->setGeoLongitude(longitude);
        // With no company the field is left unset instead of being stored as an empty text.
        if (!company.empty()) service->setCompanyName(company);
        // The directory's type is what the details tests vary: "WIFI" leads to the WiFi details
        // screen, the default "PPL" to the service details.
        service->setDirectory(DataAccessHelper::getDirectoryOfTypeOnContext(directoryType, main));
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that
        // returns nothing, and this one returns the printer.
        EXPECT_TRUE(main->save());
        return service;
    }
    // Carries no data and a path under /nonexistent, and is not to be rendered: the map tests only
    // follow which objects are passed on, so no file has to exist.
    static std::shared_ptr<PrintableContent> pending(const std::string& name) {
        return PrintableContent::contentWithDataFileNameUrlShouldRender(std::nullopt, name,
                                                                        "/nonexistent/" + name, false);
    }

    std::shared_ptr<platform::NavigationController> nav() const { return shell->navControl(); }

    // The map made by the catalogue, given the printers and content, pushed
    // on the main navigation.
    void openWithServices(std::vector<std::shared_ptr<Service>> services,
                          std::optional<std::vector<std::shared_ptr<PrintableContent>>> content) {
        map_ = ScreenCatalogue::shared().makeAs<RecordingMap>(kMap);
        ASSERT_TRUE(map_);
        // The data goes in before the push, so the map has its items and content by the time it
        // comes on screen.
        map_->setServices(std::move(services), std::move(content));
        push();
    }
    // The same path for plain locations, which come without content; pins made this way therefore
    // have nothing to print.
    void openWithLocations(std::vector<ServiceInfoLocal> locations) {
        map_ = ScreenCatalogue::shared().makeAs<RecordingMap>(kMap);
        ASSERT_TRUE(map_);
        map_->setLocations(std::move(locations));
        push();
    }
    void push(bool animated = true) {
        nav()->pushViewController(map_, animated);
        // Gives the transition a second to end before the top screen is checked; a tap sent during
        // it could meet the wrong screen.
        step(1);
        ASSERT_EQ(topClass(), kMap);
    }

    // The pins on the map, in the order of the list.
    std::vector<std::shared_ptr<ServiceAnnotation>> pins() const {
        // The map's annotations can also hold the user's own place, so only those that are a
        // ServiceAnnotation are taken.
        std::vector<std::shared_ptr<ServiceAnnotation>> out;
        for (const auto& annotation : map_->mapView()->annotations())
            if (auto pin = std::dynamic_pointer_cast<ServiceAnnotation>(annotation)) out.push_back(pin);
        return out;
    }
    // Here n counts pins, not list items. If the second of three items has no pin, pinView(1)
    // belongs to item 2. Past the last pin the result is null.
    std::shared_ptr<platform::AnnotationView> pinView(std::size_t n) const {
        const auto all = pins();
        return n < all.size() ? map_->mapView()->viewForAnnotation(*all[n]) : nullptr;
    }
    std::shared_ptr<DetailsStandIn> detailsOnTop() const {
        return std::dynamic_pointer_cast<DetailsStandIn>(nav()->topViewController());
    }

    std::shared_ptr<RecordingMap> map_;
    std::vector<std::pair<std::string, ScreenCatalogue::Factory>> saved_;
};

// Each coordinate can be absent, which is a different input from 0, so tests can try both.
inline ServiceInfoLocal placedLocation(std::optional<std::string> name, std::optional<double> latitude,
                                       std::optional<double> longitude,
                                       std::optional<std::string> display = {}) {
    ServiceInfoLocal location;
    location.Name = std::move(name);
    location.Display = std::move(display);
    location.GeoLatitude = latitude;
    location.GeoLongitude = longitude;
    return location;
}

}  // namespace lumora::test
