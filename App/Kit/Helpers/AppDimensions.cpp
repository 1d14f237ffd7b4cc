#include "App/Kit/Helpers/AppDimensions.h"

#include <algorithm>

#include "Platform/Foundation/DeviceState.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/MainThreadCheck.h"

namespace lumora {

namespace {

InterfaceOrientation& orientationSetting() {
    static InterfaceOrientation orientation = InterfaceOrientation::Portrait;
    return orientation;
}

}  // namespace

platform::Size AppDimensions::sizeInOrientation(InterfaceOrientation orientation) {
    platform::assertMainThread();
    auto& app = platform::Application::sharedApplication();
    platform::Size size = app.screenBounds().size;
    const bool landscape = orientation == InterfaceOrientation::LandscapeLeft ||
                           orientation == InterfaceOrientation::LandscapeRight;
    if (landscape &&
        platform::compareVersions(platform::DeviceState::current().profile.systemVersion, "8.0") < 0)
        std::swap(size.width, size.height);
    if (!app.isStatusBarHidden()) {
        const platform::Rect bar = app.statusBarFrame();
        size.height -= std::min(bar.width(), bar.height());
    }
    return size;
}

platform::Size AppDimensions::currentSize() {
    return sizeInOrientation(statusBarOrientation());
}

InterfaceOrientation AppDimensions::statusBarOrientation() {
    return orientationSetting();
}

void AppDimensions::setStatusBarOrientation(InterfaceOrientation orientation) {
    orientationSetting() = orientation;
}

}  // namespace lumora
