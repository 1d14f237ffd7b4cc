/*
 * Keeps a view turned to match the device. Two paths lead to orientationChanged: the notification
 * observer set up in the constructor, and didMoveToSuperview when the view gets a parent. It asks
 * rotationForOrientation for an angle and, if there is one, animates the view's transform to it.
 * observing_ records that the constructor's begin call is still owed an end call, so removal
 * followed by destruction ends the notifications once.
 */
#include "App/Kit/Widgets/UIRotatingView.h"

#include <numbers>

namespace lumora {

UIRotatingView::UIRotatingView(platform::Rect frame) : View(frame) {
    platform::Device::currentDevice().beginGeneratingDeviceOrientationNotifications();
    observing_ = true;
    // The observer ends with this view (reset in the destructor or on
    // removal), so the raw pointer never outlives it.
    observer_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::Device::orientationDidChangeNotification, [this](const platform::Notification& n) {
            if (const auto* orientation = n.payload<platform::DeviceOrientation>()) {
                orientationChanged(*orientation);
            }
        });
}

UIRotatingView::~UIRotatingView() {
    observer_.reset();
    if (observing_) {
        platform::Device::currentDevice().endGeneratingDeviceOrientationNotifications();
    }
}

std::optional<double> UIRotatingView::rotationForOrientation(platform::DeviceOrientation orientation) {
    using platform::DeviceOrientation;
    switch (orientation) {
        case DeviceOrientation::Portrait:
            return 0.0;
        case DeviceOrientation::PortraitUpsideDown:
            return -std::numbers::pi;
        case DeviceOrientation::LandscapeLeft:
            return std::numbers::pi / 2;
        case DeviceOrientation::LandscapeRight:
            return -std::numbers::pi / 2;
        default:
            return std::nullopt;
    }
}

void UIRotatingView::didMoveToSuperview() {
    if (superview() == nullptr) {
        observer_.reset();
        if (observing_) {
            platform::Device::currentDevice().endGeneratingDeviceOrientationNotifications();
            observing_ = false;
        }
        return;
    }
    // A notification tells only of a change, so the orientation already in force is taken up here.
    orientationChanged(platform::Device::currentDevice().orientation());
}

void UIRotatingView::orientationChanged(platform::DeviceOrientation orientation) {
    // The flag is cleared before the angle is looked up, so a first call with face up also counts
    // as the first: a following turn to landscape takes 0.3, not 0.0.
    const bool first = firstRotation_;
    firstRotation_ = false;
    auto rotation = rotationForOrientation(orientation);
    if (!rotation) {
        return;
    }
    platform::AnimationOptions options{"rotation", first ? 0.0 : 0.3, 0.0,
                                       platform::AnimationCurve::EaseInOut};
    const double angle = *rotation;
    View::animate(options, [this, angle] {
        // Only the rotation is replaced, and with an absolute angle, so the same orientation
        // reported twice leaves the view where it is.
        auto t = transform();
        t.rotation = angle;
        setTransform(t);
    });
}

}  // namespace lumora
