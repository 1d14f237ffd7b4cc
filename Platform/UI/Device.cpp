/*
 * Holds the one device object of the process and announces its turns to observers while
 * notifications are being generated.
 */
#include "Platform/UI/Device.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/MainThreadCheck.h"

namespace platform {

Device& Device::currentDevice() {
    static Device device;
    return device;
}

void Device::setOrientation(DeviceOrientation orientation) {
    assertMainThread();
    DeviceState::setOrientation(orientation);
    // The orientation is already stored, so an observer can read it back.
    if (isGeneratingDeviceOrientationNotifications()) {
        NotificationCenter::defaultCenter().postNotificationName(orientationDidChangeNotification,
                                                                 orientation);
    }
}

}  // namespace platform
