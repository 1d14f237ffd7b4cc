#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/Geometry.h"
#include "Platform/UI/ScreenInput.h"
#include "tools/lumora-app/CommandTable.h"

namespace platform {
class BarButtonItem;
class NavigationController;
class View;
}  // namespace platform

namespace lumora::app {

// One element of the screen that takes input, numbered for the user.
struct Target {
    std::shared_ptr<platform::View> view;           // a view that reacts to taps
    std::shared_ptr<platform::BarButtonItem> item;  // or a bar button
    std::string line;                               // how it is listed
    int alertButton = -1;                           // or the front alert's button of this index
    int sheetButton = -1;                           // or the front action sheet's
};

// What takes the user's input now, and so what the description numbers: the
// front alert's buttons; else the front action sheet's buttons; else the
// buttons of a popup laid over the screen; else the bar buttons and the
// views of the front popover or the top screen. While an alert, a sheet or
// a popup is up, its buttons are the targets [1]..[n] and `alert N` (`sheet
// N`) chooses the same button as `tap N` (one count from 1, in the order
// the buttons are drawn: left to right, top to bottom).
enum class InputLayer { Screen, Alert, Sheet, Popup };
InputLayer inputLayer();
std::vector<Target> targetsOnScreen();

// The navigation stacks whose bars are on screen with what takes the
// fingers: the stacks of the front layer of what is on screen (ScreenOrder).
std::vector<std::shared_ptr<platform::NavigationController>> barsOnScreen();
// Whether that front layer is a popover (a click beside it closes it).
bool popoverInFront();
// The view under the user's fingers: a popup laid over the screen, else
// what that front layer paints (ScreenOrder::paintedViews: a popover's
// content, a sheet in front of it, the window's root), with every view its
// containers lay over the top screen (a banner on a stack's view), as the
// screen layer's input and description walk it.
std::shared_ptr<platform::View> inputRoot();
// The views from `root` down that take a tap or a finger's touches and
// that a finger can reach, in drawing order: drawn (nothing hidden or faded
// out above them), enough of them inside the screen and every ancestor that
// clips (as drawnOnScreen), and there not covered by a view drawn over them
// that takes taps or paints (a background, an image), or by a navigation
// bar or the status bar shown over them: at their middle, or else over at least half of what
// shows of them (counted over a grid of points across it). A view more than
// half covered, its middle too, is out of reach (a button under a banner but
// for a strip, its words hidden): a person waits for the cover to go.
std::vector<std::shared_ptr<platform::View>> reachableViews(const std::shared_ptr<platform::View>& root);
// What keeps a finger from a view drawn under `root`, by the rule of
// reachableViews: nothing when a finger lands on the view at its middle, or
// over at least half of it, where the front-most view drawn there that
// takes taps or paints is the view itself, one inside it or one drawn before
// it (what it lies in), or there is none; else what is drawn over it at its
// middle, as a finger there reaches it: the nearest view that takes taps,
// else the one it lands on, named by the nearest view up from there that
// carries a name (the banner, not the picture it is drawn with), or the
// navigation bar drawn over it there (a stack's bar is painted over the
// stack's view, and takes the finger where it lies), or the status bar. Nothing either for a
// view not drawn under `root`.
struct Cover {
    std::shared_ptr<platform::View> view;
    platform::Point at;
    // The stack whose bar covers it (`view` is then the stack's view), or the
    // status bar.
    std::shared_ptr<platform::NavigationController> bar = nullptr;
    bool statusBar = false;
};
std::optional<Cover> coverOver(const std::shared_ptr<platform::View>& root, const platform::View& view);
// The view a finger landing at the point (on the screen) reaches: the
// front-most view drawn there that takes taps or paints, or the nearest one
// above it that takes taps; none when nothing there does.
std::shared_ptr<platform::View> viewTakingFingerAt(const std::shared_ptr<platform::View>& root,
                                                   platform::Point point);
// Where the user sees a view on the screen (a popover's content where its
// bubble is drawn).
platform::Rect windowFrame(const platform::View& view);
// Whether a person sees the view drawn: it and every view above it shown
// (not hidden, faded out or scaled to nothing), and enough of its frame
// inside the screen and inside every ancestor that clips (10 points each
// way, or all of it where it is smaller). A group of no height (a table's
// empty section's head), or a bar below the screen's edge or but a sliver
// above it, is not.
bool drawnOnScreen(const platform::View& view);
// The navigation bar of the stack on the screen, cut by the screen's edges;
// nothing while it is hidden or off the screen.
std::optional<platform::Rect> barFrameOnScreen(platform::NavigationController& nav);
// Where a click takes the bar's left or right button: that third of the bar
// on the screen; nothing when the button is not on the bar shown.
std::optional<platform::Rect> barButtonFrameOnScreen(platform::NavigationController& nav,
                                                     const platform::BarButtonItem& item);

// How the description lists a view: its class, its label, a field's text
// and its tag.
std::string viewLine(const platform::View& view);
// Taps a target: one of the last description's, or else the label or tag
// the word names.
platform::InputResult tapTarget(const Target& target, const std::string& word);
// The tag a command's target word stands for: the numbered view's, or
// "#N"'s; 0 for none.
int targetTag(const std::optional<Target>& target, const std::string& word);
// A command's answer to the screen's reaction.
CommandAnswer inputAnswer(platform::InputResult result);

}  // namespace lumora::app
