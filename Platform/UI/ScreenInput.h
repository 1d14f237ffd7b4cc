#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class InputResult {
    Done,
    NotFound,          // nothing on screen answers to that label or tag
    Blocked,           // an alert is on screen: only its buttons take input
    NotInteractive,    // found, but it or a view above it takes no touches, or it is disabled
    NoEffect,          // found, but nothing there reacts to a tap
    NoFirstResponder,  // typing with no text field being edited
};

// The user's hands, for tests and the terminal runner: taps on what the top
// screen shows, keys into the text field being edited, and choices in the
// front alert. Main thread only.
//
// A tap finds the front-most shown view (of the top screen's view, then the
// navigation bar's buttons) whose accessibility label or tag matches, and
// gives the tap to the nearest view from there upwards that reacts to taps
// (a control, a cell, a text field, a view with a tap handler), as a touch
// would reach it. Geometry plays no part: a view counts as shown when it
// and all its superviews are visible, wherever its frame lies.
class ScreenInput {
public:
    ScreenInput() = delete;

    static InputResult tap(std::string_view accessibilityLabel);
    static InputResult tapTag(int tag);
    static InputResult typeText(const std::string& text);
    static InputResult deleteBackward();
    static InputResult pressReturn();
    static InputResult chooseAlertButton(int index);
    static InputResult chooseAlertButton(const std::string& title);

    static const char* describeResult(InputResult result);
};

}  // namespace platform
