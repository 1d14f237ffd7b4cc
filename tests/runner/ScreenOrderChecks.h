// What a person sees against what the order of what is on screen says: the
// screen's picture at a point against the front view drawn alone, a window
// view that is neither a layer's (the root's view, a listed sheet's dimming
// and view) nor an overlay of no screen, and a popup that takes every finger
// with nothing to tap.
#pragma once

#include <algorithm>
#include <string>

#include "Platform/UI/Application.h"
#include "Platform/UI/Render/Renderer.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/ScreenOrder.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "tests/render/RenderFixture.h"
#include "tests/ui/UiTestFixture.h"

namespace lumora::test {

// The window's subviews the order does not hold, one line each: a view
// outside every layer that belongs to a screen is a screen left behind.
inline std::string windowViewsOutsideTheOrder() {
    auto& app = platform::Application::sharedApplication();
    const auto layers = platform::ScreenOrder::layers();
    const auto overlays = platform::ScreenOrder::overlays(layers);
    std::string out;
    for (const auto& view : app.keyWindow()->subviews()) {
        const bool ofALayer = std::any_of(layers.begin(), layers.end(), [&](const auto& layer) {
            return std::find(layer.windowViews.begin(), layer.windowViews.end(), view) !=
                   layer.windowViews.end();
        });
        const bool overlay = std::find(overlays.begin(), overlays.end(), view) != overlays.end();
        const auto screen = view->enclosingViewController();
        if (ofALayer || (overlay && !screen)) continue;
        out += view->className() + (screen ? " of " + screen->className() : std::string()) + "\n";
    }
    return out;
}

// A view laid over the window that takes every finger and offers nothing to
// tap: a person is stuck under it.
inline bool popupWithoutTargets() {
    return platform::Application::sharedApplication().frontOverlay() &&
           platform::ScreenInput::overlayButtons().empty();
}

// Whether the screen's picture shows at `point` what `front` (a view in the
// window) draws there alone: nothing else is drawn over it there.
inline bool drawnThereBy(const platform::View& front, platform::Point point) {
    const auto picture = platform::renderScreenImage(platform::Application::sharedApplication());
    const auto place = frameInWindow(front);
    const auto alone = platform::renderViewImage(front, place.size, picture->scale());
    return near(pixelAt(*picture, point.x, point.y),
                pixelAt(*alone, point.x - place.minX(), point.y - place.minY()));
}

}  // namespace lumora::test
