#pragma once

#include <vector>

#include "Platform/Graphics/Color.h"
#include "Platform/UI/Geometry.h"

// Pieces of the renderer that are not views of their own: the bars the
// platform draws around the screens, the alert's box, and the colours the
// platform's controls share.
namespace platform {

class ActionSheet;
class AlertView;
class Application;
class BarButtonItem;
class DrawContext;
class NavigationController;

namespace render {

inline constexpr Color kTint{0, 122, 255, 255};  // system buttons, bar items, switches, progress
inline constexpr Color kSeparator{200, 199, 204, 255};
inline constexpr Color kBarBackground{247, 247, 247, 255};
inline constexpr Color kBarHairline{178, 178, 178, 255};
inline constexpr Color kSelection{217, 217, 217, 255};
inline constexpr Color kPlaceholderText{199, 199, 205, 255};
inline constexpr Color kDimming{0, 0, 0, 102};  // black at 0.4 behind an alert
inline constexpr Color kDestructive{255, 59, 48, 255};
inline constexpr Color kActionSheetTitle{143, 143, 143, 255};
inline constexpr double kActionSheetTitleSize = 13;
inline constexpr double kActionSheetButtonSize = 20;

// Where the top screen's title (or title view) stands in `bar`: centred on
// the bar when it fits there beside the items, else across the whole room
// between them.
Rect navigationTitleRoom(const NavigationController& nav, Rect bar);
// The navigation bar of the controller's top screen across `bar`.
void drawNavigationBar(const NavigationController& nav, Rect bar, DrawContext& context);
// The status bar at its frame: carrier, time of the runtime clock, battery.
void drawStatusBar(const Application& app, DrawContext& context);
// The box an alert shows in: its frame's width, and the height its texts,
// buttons and own subviews need (at least the frame's height).
Size alertBoxSize(const AlertView& alert);
// Its buttons in the box, in button order.
std::vector<Rect> alertButtonFrames(const AlertView& alert);
// A phone's action sheet at a width: its title, its buttons in button order
// (the cancel button in a panel of its own below the others), in the
// sheet's coordinates, and the height it all takes.
struct ActionSheetLayout {
    Rect title;
    Rect panel;
    Rect cancelPanel;
    std::vector<Rect> buttons;
    double height = 0;
};
// Without the cancel button (a tablet's popover) its rectangle is empty.
ActionSheetLayout actionSheetLayout(const ActionSheet& sheet, double width, bool showsCancel = true);

}  // namespace render
}  // namespace platform
