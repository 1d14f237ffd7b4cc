/*
 * Links an annotation's view to the map that directly holds it. The map is looked up through the
 * superview on each call, so without one a tap selects nothing and a changed accessory is reported
 * to nobody. Selection goes through the map, which alone can set the selected flag here. The pin
 * and location views add only their size, offset, colour or touch setting.
 */
#include "Platform/UI/AnnotationView.h"

#include "Platform/UI/MapView.h"

namespace platform {

AnnotationView::AnnotationView(std::shared_ptr<MapAnnotation> annotation, std::string reuseIdentifier)
    : annotation_(std::move(annotation)), reuseIdentifier_(std::move(reuseIdentifier)) {}

void AnnotationView::setRightCalloutAccessoryView(std::shared_ptr<View> accessory) {
    rightAccessory_ = std::move(accessory);
    // Cleared before the map is told, so the map finds the new accessory marked as still without
    // its tap action.
    accessoryWired_ = false;
    if (auto* map = mapView()) map->annotationViewChangedCallout(*this);
}

MapView* AnnotationView::mapView() const {
    return dynamic_cast<MapView*>(superview());
}

bool AnnotationView::handleTap() {
    if (!selected_) {
        auto* map = mapView();
        if (!map || !annotation_) return false;
        map->selectAnnotation(annotation_, true);
        return true;
    }
    return View::handleTap();
}

std::string AnnotationView::describeContent() const {
    std::string out;
    const auto title = annotation_ ? annotation_->title() : std::nullopt;
    if (title && !title->empty()) out += " " + quoteForDescription(*title);
    if (selected_) out += " (selected)";
    // The coordinate's point: the centre less the offset the map gave it.
    const Point at{center().x - centerOffset_.x, center().y - centerOffset_.y};
    // A pin centred at (50, 80) with offset (0, -20) is tested at (50, 100).
    if (const auto* map = mapView(); map && !map->bounds().contains(at)) out += " (off the map)";
    return out;
}

std::string AnnotationView::defaultAccessibilityLabel() const {
    const auto title = annotation_ ? annotation_->title() : std::nullopt;
    return title.value_or("");
}

PinAnnotationView::PinAnnotationView(std::shared_ptr<MapAnnotation> annotation, std::string reuseIdentifier)
    : AnnotationView(std::move(annotation), std::move(reuseIdentifier)) {
    // At 18 by 40 points, the offset below puts the centre 20 points above the coordinate.
    setFrame(Rect::make(0, 0, kWidth, kHeight));
    // The needle's tip, at the bottom centre, stands on the coordinate.
    setCenterOffset(Point{0, -kHeight / 2});
}

Color PinAnnotationView::colorOf(PinAnnotationColor c) {
    switch (c) {
        case PinAnnotationColor::Green:
            return Color{60, 170, 60, 255};
        case PinAnnotationColor::Purple:
            return Color{150, 70, 200, 255};
        case PinAnnotationColor::Red:
            break;
    }
    // Red breaks out to here, so a value outside the enum also gets red.
    return Color{214, 40, 40, 255};
}

UserLocationView::UserLocationView(std::shared_ptr<MapAnnotation> annotation)
    : AnnotationView(std::move(annotation), "userLocation") {
    setFrame(Rect::make(0, 0, kDiameter, kDiameter));
    setUserInteractionEnabled(false);
}

}  // namespace platform
