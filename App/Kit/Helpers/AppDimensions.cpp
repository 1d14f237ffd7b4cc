/*
 * Works out the room a screen has for its layout from the screen bounds, the system version and
 * the status bar.
 */
#include "App/Kit/Helpers/AppDimensions.h"

#include <algorithm>

#include "Platform/Foundation/DeviceState.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/MainThreadCheck.h"

namespace lumora {

platform::Size AppDimensions::sizeInOrientation(platform::InterfaceOrientation orientation) {
    platform::assertMainThread();
    auto& app = platform::Application::sharedApplication();
    platform::Size size = app.screenBounds().size;
    // Before 8.0 the bounds stay portrait: 320 x 480 becomes 480 x 320 here, and a bar 20 high
    // then leaves 480 x 300.
    if (platform::isLandscape(orientation) &&
        platform::compareVersions(platform::DeviceState::current().profile.systemVersion, "8.0") < 0)
        std::swap(size.width, size.height);
    if (!app.isStatusBarHidden()) {
        const platform::Rect bar = app.statusBarFrame();
        // The bar's frame may be upright or turned; its smaller side is its thickness either way.
        size.height -= std::min(bar.width(), bar.height());
    }
    return size;
}

platform::Size AppDimensions::currentSize() {
    return sizeInOrientation(statusBarOrientation());
}

platform::InterfaceOrientation AppDimensions::statusBarOrientation() {
    platform::assertMainThread();
    return platform::Application::sharedApplication().interfaceOrientation();
}

}  // namespace lumora
