#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/Geometry.h"

namespace platform {

class View;

// Physics of the screen layer. Nothing is simulated headless: a behaviour
// lands at once when it is added (a snap puts its item's centre on the
// point), and its parameters stay recorded for whoever checks them.

// Pulls an item's centre to a point, oscillating less as damping nears 1.
class SnapBehavior {
public:
    SnapBehavior(std::shared_ptr<View> item, Point snapPoint) : item_(item), snapPoint_(snapPoint) {}

    std::shared_ptr<View> item() const { return item_.lock(); }
    Point snapPoint() const { return snapPoint_; }
    double damping() const { return damping_; }
    void setDamping(double damping) { damping_ = damping; }

private:
    std::weak_ptr<View> item_;
    Point snapPoint_;
    double damping_ = 0.5;
};

// Runs behaviours in the coordinates of a reference view, which it does not
// own (the reference view usually owns what animates in it).
class DynamicAnimator {
public:
    explicit DynamicAnimator(const std::shared_ptr<View>& referenceView) : referenceView_(referenceView) {}

    std::shared_ptr<View> referenceView() const { return referenceView_.lock(); }
    void addBehavior(std::shared_ptr<SnapBehavior> behavior);
    void removeAllBehaviors() { behaviors_.clear(); }
    const std::vector<std::shared_ptr<SnapBehavior>>& behaviors() const { return behaviors_; }

private:
    std::weak_ptr<View> referenceView_;
    std::vector<std::shared_ptr<SnapBehavior>> behaviors_;
};

// Parameters of a spring animation (View::animate runs it; its changes land
// at once as every animation's).
struct SpringAnimation {
    double duration = 0;
    double delay = 0;
    double damping = 1;
    double initialVelocity = 0;
    friend bool operator==(const SpringAnimation&, const SpringAnimation&) = default;
};

// A tilt effect: how far a key path of a view follows the device's tilt
// along one axis (relative values, in points for a centre).
enum class MotionEffectAxis { TiltAlongHorizontalAxis, TiltAlongVerticalAxis };

struct InterpolatingMotionEffect {
    std::string keyPath;
    MotionEffectAxis axis = MotionEffectAxis::TiltAlongHorizontalAxis;
    double minimumRelativeValue = 0;
    double maximumRelativeValue = 0;
    friend bool operator==(const InterpolatingMotionEffect&, const InterpolatingMotionEffect&) = default;
};

using MotionEffectGroup = std::vector<InterpolatingMotionEffect>;

}  // namespace platform
