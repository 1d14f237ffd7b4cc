#pragma once

#include <string>

#include "Platform/Foundation/DeviceState.h"

namespace platform {

// The device's physical orientation, kept in DeviceState with the rest of
// the device's description. Headless, it changes only when told
// (tests and the runner turn the device with setOrientation). While
// notifications are generated (a count of begin calls not yet ended), each
// change posts `orientationDidChangeNotification` through the default
// NotificationCenter. Main thread only.
class Device {
public:
    static constexpr const char* orientationDidChangeNotification = "DeviceOrientationDidChangeNotification";

    static Device& currentDevice();

    DeviceOrientation orientation() const { return DeviceState::current().orientation; }
    // The rest of the device's description, from its profile.
    std::string model() const { return DeviceState::current().profile.model; }
    std::string systemVersion() const { return DeviceState::current().profile.systemVersion; }
    UserInterfaceIdiom userInterfaceIdiom() const { return DeviceState::current().profile.idiom; }
    void setOrientation(DeviceOrientation orientation);

    void beginGeneratingDeviceOrientationNotifications() { ++generating_; }
    void endGeneratingDeviceOrientationNotifications() {
        if (generating_ > 0) --generating_;
    }
    bool isGeneratingDeviceOrientationNotifications() const { return generating_ > 0; }

    // Portrait, not generating (tests and the runner between sessions).
    void reset() {
        DeviceState::setOrientation(DeviceOrientation::Portrait);
        generating_ = 0;
    }

private:
    Device() = default;
    int generating_ = 0;
};

}  // namespace platform
