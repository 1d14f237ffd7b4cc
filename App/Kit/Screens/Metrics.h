#pragma once

// The measures screens share, in points, so that a button, a field or a
// bar is the same height on every screen and a screen's margins match its
// neighbours'.
namespace lumora::metrics {

// A screen's content keeps this far from the window's sides.
inline constexpr double kScreenMargin = 20;
// A table-like screen (terms, a list) keeps its text this far in.
inline constexpr double kListMargin = 15;
// Between a control and the next one below it.
inline constexpr double kGap = 10;
inline constexpr double kButtonHeight = 44;
inline constexpr double kFieldHeight = 36;
inline constexpr double kLabelHeight = 21;
inline constexpr double kNavigationBarHeight = 44;
// A switch as the platform draws it.
inline constexpr double kSwitchWidth = 51;
inline constexpr double kSwitchHeight = 31;
// A form never grows wider than this on a tablet.
inline constexpr double kFormMaxWidth = 400;

}  // namespace lumora::metrics
