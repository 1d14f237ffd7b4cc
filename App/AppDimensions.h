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
// The headless screen layer has no operating-system version and does not
// rotate, so the two device facts this needs are kept here: the system
// version (default "8.0", from which the screen's bounds follow the
// orientation by themselves) and the status bar's orientation (default
// portrait). Tests and the runner set them. Main thread only.
class AppDimensions {
public:
    AppDimensions() = delete;

    // The main screen's bounds size; in landscape on a system before "8.0"
    // (numeric comparison) width and height are swapped; a shown status bar
    // takes the smaller side of its frame off the height.
    static platform::Size sizeInOrientation(InterfaceOrientation orientation);
    // sizeInOrientation of the status bar's orientation.
    static platform::Size currentSize();

    static const std::string& systemVersion();
    static void setSystemVersion(std::string version);
    static InterfaceOrientation statusBarOrientation();
    static void setStatusBarOrientation(InterfaceOrientation orientation);

    // Compares dotted version texts part by part as numbers ("10.0" after
    // "8.0"; a missing part counts as 0): negative, 0 or positive.
    static int compareVersions(const std::string& a, const std::string& b);
};

}  // namespace lumora
