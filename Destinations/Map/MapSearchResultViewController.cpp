/*
 * Pins a list of printers or plain locations on a map and opens the details screen of a chosen
 * printer. An item's position in serviceArray_ is the thread through the code: addPins stores it
 * in the annotation, the pin view takes it over, and a tap puts it in selectedTagIndex_ for
 * pushServiceDetailsView. Items may be set before or after the view loads; either way the pins are
 * built from the current list. A print content list decides whether pins lead anywhere. Stored
 * objects are read under appMergeLock, and the lock is released before the map or the next screen
 * is touched.
 */
#include "Destinations/Map/MapSearchResultViewController.h"

#include <mutex>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Screens/PendingPrint.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Screens/ServiceAccess.h"
#include "Destinations/Map/ServiceAnnotation.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Location/LocationManager.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/InterfaceBindings.h"
#include "Platform/UI/NavigationController.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/ServiceInfo.h"

namespace lumora {

namespace {

// What a pin shows of an item.
struct MapPinFacts {
    // Empty means the item gets no pin at all; the texts then go unused.
    std::optional<platform::LocationCoordinate2D> coordinate;
    std::optional<std::string> title;
    std::string subtitle;
};

// A place to pin: both numbers there, neither 0 (the services send 0 for
// "unknown"), finite and on the globe.
std::optional<platform::LocationCoordinate2D> pinCoordinate(std::optional<double> latitude,
                                                            std::optional<double> longitude) {
    // Either number being 0 is enough: 48.1 with 0 ends here. A pair such as 95 and 10 gets past
    // this line and fails the next test, as no latitude exceeds 90.
    if (!latitude || !longitude || *latitude == 0 || *longitude == 0) return std::nullopt;
    const platform::LocationCoordinate2D coordinate{*latitude, *longitude};
    if (!platform::isValidCoordinate(coordinate)) return std::nullopt;
    return coordinate;
}

// The name, else the line that describes the place: a pin always says
// what it stands for when the item says anything.
std::optional<std::string> pinTitle(const std::optional<std::string>& name,
                                    const std::optional<std::string>& display) {
    // An empty name counts as no name: with "" and "Lobby" the pin reads "Lobby". When both are
    // absent or empty the pin has no title.
    if (name && !name->empty()) return name;
    if (display && !display->empty()) return display;
    return std::nullopt;
}

// Read under the merge lock: a printer is a stored object.
MapPinFacts pinFactsOf(const MapSearchResultViewController::Item& item) {
    MapPinFacts facts;
    if (item.service) {
        const Service& service = *item.service;
        // A deleted printer is recognised before its fields are read, and the empty facts mean no
        // pin is made for it.
        if (service.isDeleted()) return facts;
        facts.coordinate = pinCoordinate(service.GeoLatitude(), service.GeoLongitude());
        facts.title = pinTitle(service.Name(), service.Display());
        facts.subtitle = service.CompanyName().value_or("");
    } else if (item.location) {
        facts.coordinate = pinCoordinate(item.location->GeoLatitude, item.location->GeoLongitude);
        facts.title = pinTitle(item.location->Name, item.location->Display);
    }
    return facts;
}

}  // namespace

MapSearchResultViewController::MapSearchResultViewController() : platform::ViewController(kInterfaceName) {}

MapSearchResultViewController::MapSearchResultViewController(const std::shared_ptr<JobInfo>& job)
    : MapSearchResultViewController() {
    // The job's map goes home without asking first.
    showConfirmationForHomeButton_ = false;
    if (!job) return;
    // The lock covers reading the job's stored place into a local item. That item has no service,
    // so its pin can't open details. A job without a place leaves the list empty.
    std::lock_guard lock(appMergeLock());
    if (const auto info = job->ServiceInfo())
        serviceArray_.push_back(Item{nullptr, ServiceInfoLocal::initWithServiceInfo(*info)});
}

void MapSearchResultViewController::setLocations(std::vector<ServiceInfoLocal> locations) {
    serviceArray_.clear();
    for (auto& location : locations) serviceArray_.push_back(Item{nullptr, std::move(location)});
    // Before the view has loaded there is no map to pin on, and viewDidLoad does this step
    // instead.
    if (isViewLoaded()) addPins();
}

void MapSearchResultViewController::setServices(
    std::vector<std::shared_ptr<Service>> services,
    std::optional<std::vector<std::shared_ptr<PrintableContent>>> printContent) {
    serviceArray_.clear();
    // Null entries are dropped before positions are given: from A, null, B the list holds A at 0
    // and B at 1.
    for (auto& service : services)
        if (service) serviceArray_.push_back(Item{std::move(service), std::nullopt});
    // The content has to be in place before the pins are added, because mapViewViewForAnnotation
    // reads it to decide whether a pin gets its button.
    printContent_ = std::move(printContent);
    if (isViewLoaded()) addPins();
}

void MapSearchResultViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("mapView", &mapView_);
}

void MapSearchResultViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    AppAdditions::setBackButton(*this, [this] { back(); });
    navigationItem().rightBarButtonItem = InterfaceHelper::barButtonWithImageAndActionForTarget(
        "btn_top_home_", [this](platform::BarButtonItem&) { home(); });
    setTitle(platform::localizedString("Map"));
    if (!mapView_) return;
    // The pins come first since the single-item case below takes its centre from them.
    addPins();
    if (serviceArray_.size() == 1) {
        // An item without a place leaves the map where it is rather than at
        // 0,0 in the ocean.
        if (!pins_.empty()) {
            mapView_->setRegion(platform::coordinateRegionMakeWithDistance(pins_.front()->coordinate(),
                                                                           kItemSpanMeters, kItemSpanMeters),
                                true);
        }
    } else {
        // An empty list comes this way too, so a map without items shows the user's surroundings.
        updateLocation(*mapView_->userLocation());
    }
}

void MapSearchResultViewController::addPins() {
    if (!mapView_) return;
    // The old pins are taken off before pins_ is cleared, as it is the record of what to remove.
    // Without this a second call would leave the former list's pins on the map.
    for (const auto& pin : pins_) mapView_->removeAnnotation(pin);
    pins_.clear();
    {
        std::lock_guard lock(appMergeLock());
        for (std::size_t i = 0; i < serviceArray_.size(); ++i) {
            const MapPinFacts facts = pinFactsOf(serviceArray_[i]);
            // An item without a place still counts: the indexes stay those
            // of the list.
            if (!facts.coordinate) continue;
            auto annotation = std::make_shared<ServiceAnnotation>(*facts.coordinate);
            annotation->setTitle(facts.title);
            annotation->setSubtitle(facts.subtitle);
            // The index is the place in the list, not in pins_: when the second of three items has
            // no place, the two pins carry 0 and 2.
            annotation->setServiceIndex(i);
            pins_.push_back(std::move(annotation));
        }
    }
    mapView_->addAnnotations(pins_);
}

void MapSearchResultViewController::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
    // The map reports to this screen only between viewWillAppear and viewWillDisappear, so
    // location updates don't move the map while another screen covers it. The reference is weak,
    // so the map doesn't keep its screen alive.
    if (mapView_) mapView_->setDelegate(weakSelf<platform::MapViewDelegate>());
}

void MapSearchResultViewController::viewDidAppear(bool animated) {
    platform::ViewController::viewDidAppear(animated);
    // Details may be opened again once the map is back on screen.
    didSelectRow_ = false;
}

void MapSearchResultViewController::viewWillDisappear(bool animated) {
    platform::ViewController::viewWillDisappear(animated);
    if (mapView_) mapView_->setDelegate({});
}

void MapSearchResultViewController::viewWillLayoutSubviews() {
    platform::ViewController::viewWillLayoutSubviews();
    if (!mapView_) return;
    const auto bounds = view()->bounds();
    const double top = topLayoutGuideLength();
    mapView_->setFrame(platform::Rect::make(0, top, bounds.width(), std::max(0.0, bounds.height() - top)));
}

// Following the user.

void MapSearchResultViewController::updateLocation(const platform::MapUserLocation& userLocation) {
    // Nothing to centre on before the first location arrives.
    if (!mapView_ || !platform::LocationManager::locationServicesEnabled() || !userLocation.location())
        return;
    // Each update sets the region afresh, so a map the user has dragged away returns to the user's
    // place with the next one.
    mapView_->setRegion(platform::coordinateRegionMakeWithDistance(userLocation.coordinate(), kUserSpanMeters,
                                                                   kUserSpanMeters),
                        true);
}

void MapSearchResultViewController::mapViewDidUpdateUserLocation(platform::MapView&,
                                                                 const platform::MapUserLocation& user) {
    // With a single item the map stays on that item; following the user would pull it away.
    if (serviceArray_.size() != 1) updateLocation(user);
}

// Pins.

std::shared_ptr<platform::AnnotationView> MapSearchResultViewController::mapViewViewForAnnotation(
    platform::MapView&, const std::shared_ptr<platform::MapAnnotation>& annotation) {
    // The user's own place keeps the map's blue dot.
    if (dynamic_cast<const platform::MapUserLocation*>(annotation.get())) return nullptr;
    auto pin = std::make_shared<ServicePinAnnotationView>(annotation, kPinReuseIdentifier);
    pin->setAnimatesDrop(true);
    pin->setCanShowCallout(true);
    pin->setCalloutOffset(kCalloutOffset);
    const auto* service = dynamic_cast<const ServiceAnnotation*>(annotation.get());
    // The button and the index go together: without print content the pin still shows its callout,
    // but selecting it leads no further. The test is whether a list was given, so an empty one
    // counts.
    if (printContent_ && service) {
        pin->setServiceIndex(service->index());
        auto button =
            std::make_shared<platform::Button>(platform::Rect::make(0, 0, kAccessorySide, kAccessorySide));
        button->setImageForState(platform::ResizableImage::named(kAccessoryImage),
                                 platform::ControlStateNormal);
        pin->setRightCalloutAccessoryView(std::move(button));
    }
    return pin;
}

void MapSearchResultViewController::mapViewDidSelectAnnotationView(platform::MapView&,
                                                                   platform::AnnotationView& view) {
    auto* pin = dynamic_cast<ServicePinAnnotationView*>(&view);
    // Views without an index, such as pins made without print content, are ignored.
    if (!pin || !pin->serviceIndex()) return;
    const std::size_t index = *pin->serviceIndex();
    selectedTagIndex_ = index;
    // The pin's tap handler is set, not added, at each selection: one tap
    // opens one details screen however often the pin was selected.
    auto weak = weakSelf<MapSearchResultViewController>();
    // The handler captures the index by value and writes it back at the tap, since another pin may
    // have been selected in between. The weak reference covers a pin that outlives the screen.
    pin->setTapHandler([weak, index] {
        auto self = weak.lock();
        if (!self) return;
        self->selectedTagIndex_ = index;
        self->pushServiceDetailsView();
    });
}

void MapSearchResultViewController::mapViewAnnotationViewCalloutAccessoryControlTapped(
    platform::MapView&, platform::AnnotationView& view, platform::Control&) {
    auto* pin = dynamic_cast<ServicePinAnnotationView*>(&view);
    if (!pin || !pin->serviceIndex()) return;
    // The callout's button sets the index itself, so it doesn't depend on the tap handler of the
    // pin.
    selectedTagIndex_ = *pin->serviceIndex();
    pushServiceDetailsView();
}

void MapSearchResultViewController::pushServiceDetailsView() {
    // The bound matters because the list may have been replaced by a shorter one since the pin was
    // selected.
    if (didSelectRow_ || !printContent_ || selectedTagIndex_ >= serviceArray_.size()) return;
    // A copy of the pointer, so the printer stays alive here whatever happens to the list.
    const auto service = serviceArray_[selectedTagIndex_].service;
    if (!service) return;
    bool wifi = false;
    {
        std::lock_guard lock(appMergeLock());
        // Checked again because the printer may have been deleted after its pin was made.
        if (service->isDeleted()) return;
        const auto directory = service->Directory();
        // A printer without a directory counts as not Wi-Fi and gets the ordinary details screen.
        wifi = directory && directory->isWIFI();
    }
    const auto nav = navigationController();
    if (!nav) return;
    // A Wi-Fi printer prints through the system's dialog, as its row in the
    // lists opens it: the cloud's details screen would record a job for it.
    auto details = ScreenCatalogue::shared().make(wifi ? "WiFiPrinterDetailsViewController"
                                                       : "ServiceDetailsViewController");
    if (auto* taker = dynamic_cast<PendingPrint*>(details.get()))
        taker->setPendingPrint(*printContent_, service, false);
    // Set after the last early return. Set sooner, a call that pushed nothing would leave the map
    // deaf to taps until it next appeared.
    didSelectRow_ = true;
    nav->pushViewController(std::move(details), true);
}

// Leaving.

void MapSearchResultViewController::back() {
    const auto nav = navigationController();
    if (!nav) return;
    if (!flipOnBack_) {
        nav->popViewControllerAnimated(true);
        return;
    }
    // The screen layer has no flip transition: the view under the map shows
    // again at once, as the panel that opened the map put it away.
    nav->popViewControllerAnimated(false);
    previousView_.reset();
}

void MapSearchResultViewController::home() {
    // With confirmation on, leaving waits for the alert's answer, which arrives in
    // alertViewClickedButtonAtIndex; otherwise the stack goes back to its root at once.
    if (showConfirmationForHomeButton_) {
        InterfaceHelper::showHomeButtonAlertWithTag(weakSelf<platform::AlertViewDelegate>(), kHomeAlertTag);
        return;
    }
    if (const auto nav = navigationController()) nav->popToRootViewControllerAnimated(true);
}

void MapSearchResultViewController::alertViewClickedButtonAtIndex(platform::AlertView& alert,
                                                                  int buttonIndex) {
    // Button 0 of the home alert is the one that leaves; other answers change nothing.
    if (alert.tag() == kHomeAlertTag && buttonIndex == 0) AppAdditions::forceHome(*this);
}

}  // namespace lumora
