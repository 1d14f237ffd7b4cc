#pragma once

#include <memory>
#include <string>

#include "Platform/UI/MapAnnotation.h"
#include "Platform/UI/View.h"

namespace platform {

class MapView;

// The view a map shows for one annotation: placed by the map so that its
// centre, moved by centerOffset, lies on the annotation's coordinate. While
// selected it may show a callout above it (canShowCallout, and the
// annotation has a title) with an accessory view at its right; a control
// there tells the map's delegate when it is tapped.
//
// A tap on a view that is not selected selects it on its map; a tap on a
// selected one does what its tap handler says (nothing without one). Main
// thread only.
class AnnotationView : public View {
public:
    AnnotationView(std::shared_ptr<MapAnnotation> annotation, std::string reuseIdentifier);
    std::string className() const override { return "AnnotationView"; }

    const std::shared_ptr<MapAnnotation>& annotation() const { return annotation_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }

    bool canShowCallout() const { return canShowCallout_; }
    void setCanShowCallout(bool on) { canShowCallout_ = on; }
    // Where the callout's arrow points, from the top centre of the view.
    Point calloutOffset() const { return calloutOffset_; }
    void setCalloutOffset(Point offset) { calloutOffset_ = offset; }
    // From the coordinate's point to the view's centre.
    Point centerOffset() const { return centerOffset_; }
    void setCenterOffset(Point offset) { centerOffset_ = offset; }
    std::shared_ptr<View> rightCalloutAccessoryView() const { return rightAccessory_; }
    void setRightCalloutAccessoryView(std::shared_ptr<View> accessory);

    bool isSelected() const { return selected_; }

    // The map it is shown on (its superview), if any.
    MapView* mapView() const;

    bool acceptsTap() const override { return true; }
    bool handleTap() override;

protected:
    std::string describeContent() const override;
    std::string defaultAccessibilityLabel() const override;

private:
    friend class MapView;
    void setSelected(bool on) { selected_ = on; }

    std::shared_ptr<MapAnnotation> annotation_;
    std::string reuseIdentifier_;
    bool canShowCallout_ = false;
    bool selected_ = false;
    Point calloutOffset_;
    Point centerOffset_;
    std::shared_ptr<View> rightAccessory_;
    // Whether the map has put its tap action on the accessory already.
    bool accessoryWired_ = false;
};

enum class PinAnnotationColor { Red, Green, Purple };

// A pin whose needle's tip stands on the coordinate. The view leaves a few
// clear points above the head, where a callout's arrow may reach.
class PinAnnotationView : public AnnotationView {
public:
    static constexpr double kWidth = 18;
    static constexpr double kHeight = 40;
    // The pin's round head, from its view's top left corner.
    static constexpr Point kHeadCenter{9, 14};
    static constexpr double kHeadRadius = 7;

    PinAnnotationView(std::shared_ptr<MapAnnotation> annotation, std::string reuseIdentifier);
    std::string className() const override { return "PinAnnotationView"; }
    void draw(DrawContext& context) const override;

    PinAnnotationColor pinColor() const { return pinColor_; }
    void setPinColor(PinAnnotationColor c) { pinColor_ = c; }
    // Whether the pin falls into place when the map first shows it.
    bool animatesDrop() const { return animatesDrop_; }
    void setAnimatesDrop(bool on) { animatesDrop_ = on; }

    static Color colorOf(PinAnnotationColor c);

private:
    PinAnnotationColor pinColor_ = PinAnnotationColor::Red;
    bool animatesDrop_ = false;
};

// The map's own view of the device's location: a blue dot in a white ring
// (its accuracy, when known, as a pale disc drawn by the map).
class UserLocationView : public AnnotationView {
public:
    static constexpr double kDiameter = 22;

    explicit UserLocationView(std::shared_ptr<MapAnnotation> annotation);
    std::string className() const override { return "UserLocationView"; }
    void draw(DrawContext& context) const override;
};

}  // namespace platform
