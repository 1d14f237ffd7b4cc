#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/UI/AnnotationView.h"
#include "Platform/UI/MapAnnotation.h"
#include "Platform/UI/MapCalloutView.h"
#include "Platform/UI/MapGeometry.h"
#include "Platform/UI/View.h"

namespace platform {

class Control;
class LocationManager;
class MapLocationRelay;
class MapView;
class ViewClassRegistry;

// What a map tells the one who shows it; every member has a default. All
// calls arrive on the main thread.
class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;
    // The view for an annotation, asked once, when the map first lays it
    // out; nothing: the map's standard view (a red pin, or the blue dot of
    // the user's location).
    virtual std::shared_ptr<AnnotationView> mapViewViewForAnnotation(MapView&,
                                                                     const std::shared_ptr<MapAnnotation>&) {
        return nullptr;
    }
    // A new location of the device, while the map shows it.
    virtual void mapViewDidUpdateUserLocation(MapView&, const MapUserLocation&) {}
    // Locating the device cannot run (services off, use denied).
    virtual void mapViewDidFailToLocateUserWithError(MapView&, const Error&) {}
    virtual void mapViewDidSelectAnnotationView(MapView&, AnnotationView&) {}
    virtual void mapViewDidDeselectAnnotationView(MapView&, AnnotationView&) {}
    // A control in the selected view's callout was tapped.
    virtual void mapViewAnnotationViewCalloutAccessoryControlTapped(MapView&, AnnotationView&, Control&) {}
};

// A map without tiles: a plain canvas of the region around its centre in
// a local projection (MapProjection: a sphere's metres, longitude shortened
// by the cosine of the latitude, spans of at most 16 km), with a graticule,
// a scale bar, the annotations' views (pins) and their callouts, and the
// device's location as a blue dot when it shows it. Nothing is fetched: the
// platform's map widgets load tiles from the Internet, which this stand-in
// does not reach.
//
// Its description lists the region and, below it, a line per pin with its
// title (selected, off the map) and the callout's texts and accessory.
// While it shows the user's location it follows the location stand-in
// (Platform/Location) through a location manager of its own, so a location
// set anywhere reaches the delegate on the main thread. Main thread only.
class MapView : public View {
public:
    // The region of a map nobody has moved.
    static constexpr double kDefaultSpanMeters = MapProjection::kMaxSpanMeters;

    MapView();
    explicit MapView(Rect frame);
    ~MapView() override;
    std::string className() const override { return "MapView"; }
    // Makes files able to name the class and set its properties
    // ("showsUserLocation").
    static void registerInterfaceClass(ViewClassRegistry& registry);
    void draw(DrawContext& context) const override;
    void layoutSubviews() override;

    // The region shown. A centre that is no valid coordinate, or a span that
    // is not a finite number above 0, changes nothing; spans above 16 km are
    // cut to 16 km. The flag is kept: there is nothing to animate.
    void setRegion(CoordinateRegion region, bool animated);
    CoordinateRegion region() const { return region_; }
    bool lastRegionChangeAnimated() const { return regionAnimated_; }
    // How many times the region was set (the refused settings not counted).
    std::size_t regionChangeCount() const { return regionChanges_; }
    MapProjection projection() const { return MapProjection(region_, bounds().size); }
    Point convertCoordinateToPoint(LocationCoordinate2D coordinate) const;
    LocationCoordinate2D convertPointToCoordinate(Point point) const;

    // Annotations, in the order added; the same one twice is kept once.
    void addAnnotation(std::shared_ptr<MapAnnotation> annotation);
    void addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations);
    void removeAnnotation(const std::shared_ptr<MapAnnotation>& annotation);
    // Every annotation, the user's location last while it is shown.
    std::vector<std::shared_ptr<MapAnnotation>> annotations() const;
    // The view shown for an annotation; nothing before the map laid it out.
    std::shared_ptr<AnnotationView> viewForAnnotation(const MapAnnotation& annotation) const;

    // The device's location.
    bool showsUserLocation() const { return showsUserLocation_; }
    void setShowsUserLocation(bool on);
    const std::shared_ptr<MapUserLocation>& userLocation() const { return userLocation_; }
    // Shown and known, and inside the region.
    bool isUserLocationVisible() const;

    // Selection: one annotation at a time. Selecting shows its view's
    // callout (when it can show one and the annotation has a title) and
    // tells the delegate; selecting the selected one again does nothing.
    void selectAnnotation(const std::shared_ptr<MapAnnotation>& annotation, bool animated);
    void deselectAnnotation(const std::shared_ptr<MapAnnotation>& annotation, bool animated);
    std::vector<std::shared_ptr<MapAnnotation>> selectedAnnotations() const;
    const std::shared_ptr<MapCalloutView>& calloutView() const { return callout_; }

    void setDelegate(std::weak_ptr<MapViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<MapViewDelegate> delegate() const { return delegate_.lock(); }

    // A tap on the map itself closes the callout.
    bool acceptsTap() const override { return true; }
    bool handleTap() override;

    // An annotation view's accessory changed (AnnotationView).
    void annotationViewChangedCallout(AnnotationView& view);

protected:
    std::string describeContent() const override;

private:
    friend class MapLocationRelay;
    struct Entry {
        std::shared_ptr<MapAnnotation> annotation;
        std::shared_ptr<AnnotationView> view;
    };

    Entry* entryFor(const MapAnnotation* annotation);
    std::shared_ptr<AnnotationView> makeViewFor(const std::shared_ptr<MapAnnotation>& annotation);
    void place(AnnotationView& view) const;
    void showCallout(AnnotationView& view);
    void closeCallout();
    void placeCallout();
    void calloutAccessoryTapped(AnnotationView& view, Control& control);
    void startLocating();
    void stopLocating();
    void userLocationChanged(const Location& location);
    void locatingFailed(const Error& error);
    void locationPermissionChanged();

    CoordinateRegion region_{{}, kDefaultSpanMeters, kDefaultSpanMeters};
    bool regionAnimated_ = false;
    std::size_t regionChanges_ = 0;
    std::vector<Entry> entries_;
    std::shared_ptr<MapUserLocation> userLocation_ = std::make_shared<MapUserLocation>();
    std::shared_ptr<AnnotationView> userLocationView_;
    bool showsUserLocation_ = false;
    std::shared_ptr<MapAnnotation> selected_;
    std::shared_ptr<MapCalloutView> callout_;
    std::weak_ptr<MapViewDelegate> delegate_;
    std::shared_ptr<LocationManager> locationManager_;
    std::shared_ptr<MapLocationRelay> relay_;
};

}  // namespace platform
