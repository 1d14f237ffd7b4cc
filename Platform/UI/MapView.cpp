/*
 * Keeps the annotations with their views, the region and the selection, and turns them into frames
 * during layout. Changes to the region or the annotations mostly just store state and ask for
 * layout; layoutSubviews then creates views not yet made, places them through the projection and
 * puts the callout on top. Location news comes from the map's own manager through a relay and ends
 * in userLocation_, which is handled beside the entries, not among them. Selection goes through
 * selected_, which must be set before a callout can be placed.
 */
#include "Platform/UI/MapView.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "Platform/Location/LocationManager.h"
#include "Platform/UI/Control.h"
#include "Platform/UI/ViewClassBuilder.h"

namespace platform {

// Hands the map's location manager's news to the map while the map lives
// (the map clears the pointer when it goes; both on the main thread).
class MapLocationRelay : public LocationManagerDelegate {
public:
    // Holds a plain pointer, so the relay does not keep the map alive; forget() must run before
    // the map is gone.
    explicit MapLocationRelay(MapView* map) : map_(map) {}
    void forget() { map_ = nullptr; }

    void locationManagerDidUpdateToLocation(LocationManager&, const Location& newLocation,
                                            const std::optional<Location>&) override {
        if (map_) map_->userLocationChanged(newLocation);
    }
    void locationManagerDidChangeAuthorizationStatus(LocationManager&, LocationAuthorizationStatus) override {
        if (map_) map_->locationPermissionChanged();
    }
    void locationManagerDidFailWithError(LocationManager&, const Error& error) override {
        if (map_) map_->locatingFailed(error);
    }

private:
    MapView* map_;
};

namespace {

constexpr const char* kPinDropAnimation = "pinDrop";
constexpr double kPinDropSeconds = 0.3;

std::string coordinateText(LocationCoordinate2D c) {
    return fmt::format("{:.6f},{:.6f}", c.latitude, c.longitude);
}

// NaN and infinity fail the first test, so neither reaches the std::min calls in setRegion or the
// stored region.
bool usableSpan(double meters) {
    return std::isfinite(meters) && meters > 0;
}

}  // namespace

MapView::MapView() {
    setClipsToBounds(true);
}

MapView::MapView(Rect frame) : View(frame) {
    setClipsToBounds(true);
}

MapView::~MapView() {
    // The relay is cut off first, so that nothing the manager reports while stopping, or later,
    // reaches a map being destroyed.
    if (relay_) relay_->forget();
    if (locationManager_) locationManager_->stopUpdatingLocation();
}

void MapView::registerInterfaceClass(ViewClassRegistry& registry) {
    ViewClassBuilder<MapView>("MapView", "View")
        .boolean("showsUserLocation", [](MapView& map, bool on) { map.setShowsUserLocation(on); })
        .registerIn(registry);
}

// Region.

void MapView::setRegion(CoordinateRegion region, bool animated) {
    if (!isValidCoordinate(region.center) || !usableSpan(region.latitudinalMeters) ||
        !usableSpan(region.longitudinalMeters))
        return;
    region.latitudinalMeters = std::min(region.latitudinalMeters, MapProjection::kMaxSpanMeters);
    region.longitudinalMeters = std::min(region.longitudinalMeters, MapProjection::kMaxSpanMeters);
    region_ = region;
    regionAnimated_ = animated;
    ++regionChanges_;
    setNeedsLayout();
}

Point MapView::convertCoordinateToPoint(LocationCoordinate2D coordinate) const {
    return projection().pointForCoordinate(coordinate);
}

LocationCoordinate2D MapView::convertPointToCoordinate(Point point) const {
    return projection().coordinateForPoint(point);
}

// Annotations.

MapView::Entry* MapView::entryFor(const MapAnnotation* annotation) {
    // Compares identity, not coordinates: two annotations at one place are two entries. The
    // pointer returned leads into the vector, so it is good only until an entry is added or
    // erased.
    for (auto& entry : entries_)
        if (entry.annotation.get() == annotation) return &entry;
    return nullptr;
}

void MapView::addAnnotation(std::shared_ptr<MapAnnotation> annotation) {
    // The user's location is refused because it has its own view and its own place in
    // annotations(); an entry would show it twice.
    if (!annotation || entryFor(annotation.get()) || annotation == userLocation_) return;
    entries_.push_back(Entry{std::move(annotation), nullptr});
    setNeedsLayout();
}

void MapView::addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations) {
    for (const auto& annotation : annotations) addAnnotation(annotation);
}

void MapView::removeAnnotation(const std::shared_ptr<MapAnnotation>& annotation) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.annotation == annotation; });
    if (it == entries_.end()) return;
    // Removing the selected annotation clears the selection without telling the delegate, unlike
    // deselectAnnotation. This comes before the erase because the entry still supplies the view.
    if (selected_ == annotation) {
        if (it->view) it->view->setSelected(false);
        selected_.reset();
        closeCallout();
    }
    if (it->view) it->view->removeFromSuperview();
    entries_.erase(it);
    setNeedsLayout();
}

std::vector<std::shared_ptr<MapAnnotation>> MapView::annotations() const {
    std::vector<std::shared_ptr<MapAnnotation>> out;
    for (const auto& entry : entries_) out.push_back(entry.annotation);
    if (showsUserLocation_ && userLocation_->location()) out.push_back(userLocation_);
    return out;
}

std::shared_ptr<AnnotationView> MapView::viewForAnnotation(const MapAnnotation& annotation) const {
    if (&annotation == userLocation_.get()) return userLocationView_;
    for (const auto& entry : entries_)
        if (entry.annotation.get() == &annotation) return entry.view;
    return nullptr;
}

std::shared_ptr<AnnotationView> MapView::makeViewFor(const std::shared_ptr<MapAnnotation>& annotation) {
    std::shared_ptr<AnnotationView> view;
    // The delegate is asked first for the user's location as well as for pins; the standard views
    // are used when there is no delegate or it returns nothing.
    if (auto d = delegate()) view = d->mapViewViewForAnnotation(*this, annotation);
    if (!view) {
        if (annotation == userLocation_)
            view = std::make_shared<UserLocationView>(annotation);
        else
            view = std::make_shared<PinAnnotationView>(annotation, "pin");
    }
    return view;
}

void MapView::place(AnnotationView& view) const {
    if (!view.annotation()) return;
    const Point at = convertCoordinateToPoint(view.annotation()->coordinate());
    const Size size = view.frame().size;
    // The view's centre, moved by centerOffset, lands on the coordinate. For a point at (100,
    // 200), a view of 32 by 40 and an offset of (0, -20), the origin is (84, 160), so the bottom
    // edge's middle touches the point.
    view.setFrame(Rect::make(at.x + view.centerOffset().x - size.width / 2,
                             at.y + view.centerOffset().y - size.height / 2, size.width, size.height));
}

void MapView::layoutSubviews() {
    // The views are asked for when the map first lays their annotations
    // out: by then the screen showing the map has set itself as delegate.
    std::vector<std::shared_ptr<AnnotationView>> dropping;
    for (auto& entry : entries_) {
        // An entry that has a view keeps it, so a pin drops at most once. One whose view
        // selectAnnotation had to make earlier does not drop at all.
        if (entry.view) continue;
        entry.view = makeViewFor(entry.annotation);
        if (auto* pin = dynamic_cast<PinAnnotationView*>(entry.view.get()); pin && pin->animatesDrop())
            dropping.push_back(entry.view);
    }
    const bool showUser = showsUserLocation_ && userLocation_->location().has_value();
    if (showUser && !userLocationView_) userLocationView_ = makeViewFor(userLocation_);
    // The view is thrown away, not hidden, so showing the location again asks the delegate for a
    // new one.
    if (!showUser && userLocationView_) {
        userLocationView_->removeFromSuperview();
        userLocationView_.reset();
    }
    // Back to front: the user's dot, the pins in the order added, the
    // callout.
    if (userLocationView_) {
        addSubview(userLocationView_);
        place(*userLocationView_);
    }
    for (auto& entry : entries_) {
        addSubview(entry.view);
        place(*entry.view);
    }
    for (const auto& pin : dropping) {
        // The pin falls from above onto its place.
        const Rect to = pin->frame();
        // Runs after place(), whose result is the end of the fall. In a map 480 high, a pin due at
        // y 160 starts at -320.
        pin->setFrame(to.offsetBy(0, -bounds().height()));
        AnimationOptions drop;
        drop.name = kPinDropAnimation;
        drop.duration = kPinDropSeconds;
        drop.curve = AnimationCurve::EaseIn;
        View::animate(drop, [pin, to] { pin->setFrame(to); });
    }
    // Comes after the views are placed, since placeCallout reads the selected view's frame.
    if (callout_) {
        addSubview(callout_);
        placeCallout();
    }
}

// User location.

void MapView::setShowsUserLocation(bool on) {
    if (on == showsUserLocation_) return;
    showsUserLocation_ = on;
    if (on)
        startLocating();
    else
        stopLocating();
    setNeedsLayout();
}

bool MapView::isUserLocationVisible() const {
    if (!showsUserLocation_ || !userLocation_->location()) return false;
    return bounds().contains(convertCoordinateToPoint(userLocation_->coordinate()));
}

void MapView::startLocating() {
    // Manager and relay are made the first time the location is shown and reused after a stop. The
    // delegate is set before the start, so news the start brings at once is not lost.
    if (!locationManager_) {
        locationManager_ = std::make_shared<LocationManager>();
        relay_ = std::make_shared<MapLocationRelay>(this);
        locationManager_->setDelegate(relay_);
    }
    locationManager_->startUpdatingLocation();
    // Asks the manager instead of assuming success, as the start may have been refused.
    userLocation_->setUpdating(locationManager_->isUpdatingLocation());
}

void MapView::stopLocating() {
    if (locationManager_) locationManager_->stopUpdatingLocation();
    userLocation_->setUpdating(false);
    userLocation_->setLocation(std::nullopt);
    // The dot's view stays until the next layout, so deselectAnnotation can still find it and tell
    // the delegate.
    if (selected_ == userLocation_) deselectAnnotation(userLocation_, false);
}

void MapView::userLocationChanged(const Location& location) {
    // Drops a location that arrives after showing was turned off; it would otherwise undo the
    // clearing in stopLocating.
    if (!showsUserLocation_) return;
    userLocation_->setLocation(location);
    userLocation_->setUpdating(true);
    setNeedsLayout();
    if (auto d = delegate()) d->mapViewDidUpdateUserLocation(*this, *userLocation_);
}

void MapView::locatingFailed(const Error& error) {
    // The last known location is kept, so a dot already shown stays where it was.
    userLocation_->setUpdating(false);
    if (auto d = delegate()) d->mapViewDidFailToLocateUserWithError(*this, error);
}

void MapView::locationPermissionChanged() {
    // Allowed again: the map picks the location up where it left off.
    if (showsUserLocation_ && locationManager_ && !locationManager_->isUpdatingLocation()) startLocating();
}

// Selection and callouts.

void MapView::selectAnnotation(const std::shared_ptr<MapAnnotation>& annotation, bool) {
    if (!annotation || selected_ == annotation) return;
    std::shared_ptr<AnnotationView> view;
    if (annotation == userLocation_) {
        if (!showsUserLocation_ || !userLocation_->location()) return;
        // Selection can come before the first layout. The view made here has no place yet; the
        // requested layout adds it, places it and then moves the callout to it.
        if (!userLocationView_) {
            userLocationView_ = makeViewFor(userLocation_);
            setNeedsLayout();
        }
        view = userLocationView_;
    } else {
        Entry* entry = entryFor(annotation.get());
        if (!entry) return;
        if (!entry->view) {
            entry->view = makeViewFor(entry->annotation);
            setNeedsLayout();
        }
        view = entry->view;
    }
    // All refusals lie above, so a failed selection leaves the old one standing. The delegate
    // hears of the old view's deselection before the new selection.
    if (selected_) deselectAnnotation(selected_, false);
    // Must precede showCallout, because placeCallout does nothing while selected_ is empty.
    selected_ = annotation;
    view->setSelected(true);
    showCallout(*view);
    if (auto d = delegate()) d->mapViewDidSelectAnnotationView(*this, *view);
}

void MapView::deselectAnnotation(const std::shared_ptr<MapAnnotation>& annotation, bool) {
    if (!annotation || selected_ != annotation) return;
    // Looked up before the reset: callers in this class pass selected_ itself by reference, so
    // resetting it empties annotation too.
    auto view = viewForAnnotation(*annotation);
    selected_.reset();
    closeCallout();
    if (!view) return;
    view->setSelected(false);
    if (auto d = delegate()) d->mapViewDidDeselectAnnotationView(*this, *view);
}

std::vector<std::shared_ptr<MapAnnotation>> MapView::selectedAnnotations() const {
    if (!selected_) return {};
    return {selected_};
}

bool MapView::handleTap() {
    if (!selected_) return false;
    deselectAnnotation(selected_, true);
    return true;
}

void MapView::showCallout(AnnotationView& view) {
    closeCallout();
    const auto& annotation = view.annotation();
    const auto title = annotation ? annotation->title() : std::nullopt;
    // Without a title there is no bubble, but the annotation stays selected and the delegate is
    // still told.
    if (!view.canShowCallout() || !title || title->empty()) return;
    auto accessory = view.rightCalloutAccessoryView();
    // The action stays on the control when a callout closes, so it is added once per view; adding
    // it at each showing would report one tap several times.
    if (auto* control = dynamic_cast<Control*>(accessory.get()); control && !view.accessoryWired_) {
        view.accessoryWired_ = true;
        // Weak, because the map holds the callout, which holds the control and its action; a
        // strong pointer to the map would close that circle and keep all of them alive.
        std::weak_ptr<View> weakMap = weak_from_this();
        std::weak_ptr<View> weakView = view.weak_from_this();
        control->addAction(ControlEventTouchUpInside, [weakMap, weakView](Control& sender) {
            auto map = std::static_pointer_cast<MapView>(weakMap.lock());
            auto shown = std::static_pointer_cast<AnnotationView>(weakView.lock());
            if (map && shown) map->calloutAccessoryTapped(*shown, sender);
        });
    }
    callout_ =
        std::make_shared<MapCalloutView>(*title, annotation->subtitle().value_or(""), std::move(accessory));
    addSubview(callout_);
    placeCallout();
}

void MapView::closeCallout() {
    if (!callout_) return;
    callout_->removeFromSuperview();
    callout_.reset();
}

void MapView::placeCallout() {
    if (!callout_ || !selected_) return;
    auto view = viewForAnnotation(*selected_);
    if (!view) return;
    const Rect f = view->frame();
    // The anchor is the middle of the view's top edge plus calloutOffset. A frame at (84, 160) of
    // 32 by 40 with no offset gives (100, 160).
    callout_->placeAt(Point{f.midX() + view->calloutOffset().x, f.minY() + view->calloutOffset().y},
                      bounds());
}

void MapView::annotationViewChangedCallout(AnnotationView& view) {
    // Rebuilds the open callout with the new accessory. An unselected view needs nothing, as its
    // accessory is read when it is next selected.
    if (view.isSelected()) showCallout(view);
}

void MapView::calloutAccessoryTapped(AnnotationView& view, Control& control) {
    // The action outlives the callout it was wired for, so a tap counts only while the view is
    // selected and still belongs to this map.
    if (view.mapView() != this || !view.isSelected()) return;
    if (auto d = delegate()) d->mapViewAnnotationViewCalloutAccessoryControlTapped(*this, view, control);
}

std::string MapView::describeContent() const {
    return fmt::format(" region {} {:.0f} x {:.0f} m", coordinateText(region_.center),
                       region_.latitudinalMeters, region_.longitudinalMeters);
}

}  // namespace platform
