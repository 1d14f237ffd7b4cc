#pragma once

#include <cstdint>
#include <optional>

#include "Platform/Foundation/DeviceState.h"

namespace platform {

// The interface's orientation, numbered as the device numbers it: the
// interface turns the other way round from the device in landscape (a device
// held landscape-left shows a landscape-right interface).
enum class InterfaceOrientation : int {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};

// Masks of orientations: bit n for orientation n.
using InterfaceOrientationMask = std::uint32_t;
inline constexpr InterfaceOrientationMask InterfaceOrientationMaskPortrait = 1u << 1;
inline constexpr InterfaceOrientationMask InterfaceOrientationMaskPortraitUpsideDown = 1u << 2;
inline constexpr InterfaceOrientationMask InterfaceOrientationMaskLandscapeRight = 1u << 3;
inline constexpr InterfaceOrientationMask InterfaceOrientationMaskLandscapeLeft = 1u << 4;
inline constexpr InterfaceOrientationMask InterfaceOrientationMaskLandscape =
    InterfaceOrientationMaskLandscapeLeft | InterfaceOrientationMaskLandscapeRight;
inline constexpr InterfaceOrientationMask InterfaceOrientationMaskAll =
    InterfaceOrientationMaskPortrait | InterfaceOrientationMaskPortraitUpsideDown |
    InterfaceOrientationMaskLandscape;
inline constexpr InterfaceOrientationMask InterfaceOrientationMaskAllButUpsideDown =
    InterfaceOrientationMaskAll & ~InterfaceOrientationMaskPortraitUpsideDown;

constexpr InterfaceOrientationMask maskOf(InterfaceOrientation o) {
    return 1u << static_cast<int>(o);
}
constexpr bool isLandscape(InterfaceOrientation o) {
    return o == InterfaceOrientation::LandscapeLeft || o == InterfaceOrientation::LandscapeRight;
}

// The interface orientation a device orientation asks for; nothing for the
// orientations that say nothing about it (face up, face down, unknown).
constexpr std::optional<InterfaceOrientation> interfaceOrientationFor(DeviceOrientation d) {
    switch (d) {
        case DeviceOrientation::Portrait:
            return InterfaceOrientation::Portrait;
        case DeviceOrientation::PortraitUpsideDown:
            return InterfaceOrientation::PortraitUpsideDown;
        case DeviceOrientation::LandscapeLeft:
            return InterfaceOrientation::LandscapeRight;
        case DeviceOrientation::LandscapeRight:
            return InterfaceOrientation::LandscapeLeft;
        default:
            return std::nullopt;
    }
}

}  // namespace platform
