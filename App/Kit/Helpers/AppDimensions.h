#pragma once

#include <string>

#include "Platform/UI/Geometry.h"

namespace lumora {

// Orientations of the interface, numbered as the device numbers them.
enum class InterfaceOrientation : int {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};

// The screen's size as the screens lay themselves out, by orientation.
//
// The system version comes from the device state (platform::DeviceState),
// the one place that describes the device; the status bar's orientation
// (default portrait) is kept here. Main thread only.
class AppDimensions {
public:
    AppDimensions() = delete;

    // The main screen's bounds size; in landscape on a system before "8.0"
    // (numeric comparison) width and height are swapped; a shown status bar
    // takes the smaller side of its frame off the height.
    static platform::Size sizeInOrientation(InterfaceOrientation orientation);
    // sizeInOrientation of the status bar's orientation.
    static platform::Size currentSize();

    static InterfaceOrientation statusBarOrientation();
    static void setStatusBarOrientation(InterfaceOrientation orientation);
};

}  // namespace lumora
