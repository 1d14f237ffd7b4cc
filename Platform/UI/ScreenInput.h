#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/DeviceState.h"
#include "Platform/UI/IndexPath.h"
#include "Platform/UI/LocalNotification.h"
#include "Platform/UI/SwipeDirection.h"

namespace platform {

class BarButtonItem;
class View;

enum class InputResult {
    Done,
    NotFound,          // nothing on screen answers to that label or tag
    Blocked,           // an alert, or a view laid over the window, is up: only its buttons take input
    NotInteractive,    // found, but it or a view above it takes no touches, or it is disabled
    NoEffect,          // found, but nothing there reacts to a tap
    NoFirstResponder,  // typing with no text field being edited
    PopoverOpen,       // a popover is open and the target is not in it: tap outside it first
};

// One step of a touch on a control (ScreenInput::touch).
enum class TouchStep { Down, DragOutside, DragInside, Up, Cancel };

// The user's hands, for tests and the terminal runner: taps on what the top
// screen shows, keys into the text field being edited, and choices in the
// front alert. Main thread only.
//
// What takes the fingers is the front layer of what is on screen, alerts
// aside (ScreenOrder): a popover, a sheet in front of it that its screen
// presented, or the window's front sheet or root. A tap finds the
// front-most shown view (of what that layer paints, ScreenOrder::
// paintedViews: the top screen's view with what its containers lay over it,
// a banner on a stack's view; then the bar buttons of its stacks) whose
// accessibility label or tag matches, and
// gives the tap to the nearest view from there upwards that reacts to taps
// (a control, a cell, a text field, a view with a tap handler), as a touch
// would reach it. Geometry plays no part: a view counts as shown when it
// and all its superviews are visible, wherever its frame lies (a table's
// rows out of view are not views at all, so they are not found). While a
// popover is in front, only its content takes input; tapOutsidePopover
// closes it. While a view is laid over the whole window (a popup's backdrop, a
// phone's action sheet's cover: Application::frontOverlay) only what is in
// it takes input. A split view's
// two panes and their navigation bars are both reachable.
class ScreenInput {
public:
    ScreenInput() = delete;

    static InputResult tap(std::string_view accessibilityLabel);
    static InputResult tapTag(int tag);
    // A tap on this very button of a navigation bar shown with the screen
    // that takes input (the runner's numbered targets and clicks: a button
    // with an image alone has no title, and a view may share its label).
    static InputResult tapBarButton(const std::shared_ptr<BarButtonItem>& item);
    static InputResult typeText(const std::string& text);
    static InputResult deleteBackward();
    static InputResult pressReturn();
    // A button of the front alert by index or title; with no alert, of the
    // view laid over the window: its views that take a tap, in drawing
    // order (overlayButtons), by index or accessibility label.
    static InputResult chooseAlertButton(int index);
    static InputResult chooseAlertButton(const std::string& title);
    static std::vector<std::shared_ptr<View>> overlayButtons();

    // A touch on the control found by label, step by step (a drag out and
    // back in, a release outside, a cancel).
    static InputResult touch(std::string_view accessibilityLabel, const std::vector<TouchStep>& steps);
    // A finger on the front-most shown view found by label (or tag) that
    // handles touches or carries a gesture recogniser, step by step: down,
    // a move, up. Between down and up the caller lets the clock run (a
    // held finger fires a long press after its duration). One finger at a
    // time: a second down before the up is refused (Blocked).
    // A move or an up with no finger down answers NotFound. A touch a long
    // press took is not ended on the view (it heard touchesCancelled).
    static InputResult touchDown(std::string_view accessibilityLabel);
    static InputResult touchDownTag(int tag);
    static InputResult touchMove();
    static InputResult touchUp();
    // A tap on this very view, as a finger that landed on it gives it: to
    // the nearest view from it upwards that takes taps or touches (the
    // runner's numbered targets and clicks).
    static InputResult tapOnView(View& view);
    // Forgets a finger left down, telling nobody (Application::reset).
    static void forgetTouch();
    // The front action sheet's button by index or title (ActionSheet), or
    // a tap outside it: on a tablet, where it is a popover, it goes away
    // with index -1; on a phone nothing outside takes the tap (NoEffect).
    static InputResult chooseSheetButton(int index);
    static InputResult chooseSheetButton(const std::string& title);
    static InputResult tapOutsideSheet();
    // A pinch on the scroll view with the tag, by a factor of its zoom.
    static InputResult pinch(int tag, double factor);
    // Two fingers at once: both views (or bar buttons) take the tap unless
    // one of them is exclusive-touch, then only the first does. The buttons
    // of a bar whose buttons are exclusive-touch count as exclusive.
    static InputResult tapTogether(std::string_view first, std::string_view second);
    // A drag of the scroll view with the tag, by (dx, dy) points.
    static InputResult scroll(int tag, double dx, double dy);
    // The segment at index of the segmented control with the tag; a
    // segment disabled on its own is NotInteractive, one out of range
    // NoEffect.
    static InputResult selectSegment(int tag, int index);
    // The row of the front-most shown table (or of the table with the tag),
    // scrolled into view first as a user would.
    static InputResult selectRow(const IndexPath& ip, int tableTag = 0);
    // The button at the right end of that row (its accessory view: a detail
    // button), scrolled into view first; NoEffect when the row has none
    // shown.
    static InputResult tapRowAccessory(const IndexPath& ip, int tableTag = 0);
    // A finger swept across the row found by label (a cell, or a view in
    // one): to the left on a row that can be edited shows its "Delete"
    // button, to the right hides it.
    static InputResult swipe(std::string_view accessibilityLabel, SwipeDirection direction);
    // The same on a row of the front-most shown table (or of the table with
    // the tag), scrolled into view first.
    static InputResult swipeRow(const IndexPath& ip, SwipeDirection direction, int tableTag = 0);
    // The link of a shown text view that detects links.
    static InputResult tapLink(const std::string& url);
    static InputResult tapOutsidePopover();
    // The device turns (Application::rotateToDeviceOrientation); NoEffect
    // when the interface did not turn.
    static InputResult rotate(DeviceOrientation orientation);
    // Life-cycle events of the process.
    static InputResult pressHomeButton();    // to the background
    static InputResult reopenApplication();  // back to the foreground, active
    static InputResult memoryWarning();
    static InputResult tapNotification(const LocalNotification& n);

    static const char* describeResult(InputResult result);
};

}  // namespace platform
