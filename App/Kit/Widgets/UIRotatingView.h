#pragma once

#include <optional>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/View.h"

namespace lumora {

// A container that turns its content with the device. It lives outside any
// screen controller (the popup sits straight in the first window), so no
// controller turns it. Main thread only.
class UIRotatingView : public platform::View {
public:
    explicit UIRotatingView(platform::Rect frame);
    ~UIRotatingView() override;
    std::string className() const override { return "UIRotatingView"; }

    // YES until the first orientation change has been handled.
    bool firstRotation() const { return firstRotation_; }

    // The rotation for an orientation: 0 portrait, -pi upside down, +pi/2
    // landscape left, -pi/2 landscape right; nothing for face up, face down
    // and unknown, which leave the view as it is.
    static std::optional<double> rotationForOrientation(platform::DeviceOrientation orientation);

protected:
    void didMoveToSuperview() override;

private:
    void orientationChanged(platform::DeviceOrientation orientation);

    platform::NotificationObserver observer_;
    bool observing_ = false;
    bool firstRotation_ = true;
};

}  // namespace lumora
