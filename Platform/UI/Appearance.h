#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "Platform/Graphics/Color.h"
#include "Platform/UI/Geometry.h"

namespace platform {

// How a bar's or an item's title text looks.
struct TextAttributes {
    std::optional<Color> textColor;
    std::optional<Color> textShadowColor;
    std::optional<Size> textShadowOffset;
    bool operator==(const TextAttributes&) const = default;
};

// The appearance proxies: values the start-up sets once for every bar and
// item of a kind. Headless, they are recorded for tests and the runner to
// read (nothing draws them). Main thread only.
class Appearance {
public:
    Appearance() = delete;

    struct NavigationBar {
        std::optional<TextAttributes> titleTextAttributes;
        // The bar's background tint: only systems from "7.0" on offer it.
        std::optional<Color> barTintColor;
        // The tint of the bar's items.
        std::optional<Color> tintColor;
    };
    struct TabBarItem {
        // By control state (ControlState bits).
        std::map<std::uint32_t, TextAttributes> titleTextAttributes;
    };

    static NavigationBar& navigationBar();
    static TabBarItem& tabBarItem();
    // Whether the system offers a bar tint colour (version "7.0" or later
    // of the device's system).
    static bool navigationBarOffersBarTintColor();
    // Nothing recorded (Application::reset).
    static void reset();
};

}  // namespace platform
