#pragma once

#include "Platform/UI/Geometry.h"
#include "Platform/UI/InterfaceOrientation.h"

namespace lumora {

// The screen's size as the screens lay themselves out, by orientation.
//
// The system version comes from the device state (platform::DeviceState)
// and the status bar's orientation from the application, which turns it
// with the device (platform::Application::interfaceOrientation): the two
// places that describe the device. Main thread only.
class AppDimensions {
public:
    AppDimensions() = delete;

    // The main screen's bounds size; in landscape on a system before "8.0"
    // (numeric comparison) width and height are swapped; a shown status bar
    // takes the smaller side of its frame off the height.
    static platform::Size sizeInOrientation(platform::InterfaceOrientation orientation);
    // sizeInOrientation of the status bar's orientation.
    static platform::Size currentSize();

    static platform::InterfaceOrientation statusBarOrientation();
};

}  // namespace lumora
