#pragma once

#include <memory>
#include <vector>

namespace platform {

class AlertView;
class PopoverController;
class View;
class ViewController;

// One part of what is on screen that stands in front of everything listed
// before it: the window's root screen, a sheet, a popover or an alert.
struct ScreenLayer {
    enum class Kind { Root, Sheet, Popover, Alert };
    Kind kind = Kind::Root;
    // Its screens, back to front: the outermost one (the window's root, the
    // sheet, the popover's content), then the children shown inside each (a
    // stack's top screen, a split view's panes). None for an alert.
    std::vector<std::shared_ptr<ViewController>> screens;
    // The screen at its top: from the outermost, each container's visible
    // child to the end (a split view, which shows two, stays itself).
    std::shared_ptr<ViewController> top;
    // A sheet's presenter.
    std::shared_ptr<ViewController> presenter;
    // A popover's own; for a sheet presented from a popover's screens (or
    // over such a sheet), the popover it stands in front of.
    std::shared_ptr<PopoverController> popover;
    std::shared_ptr<AlertView> alert;
    // What the layer has in the key window: the root screen's view; for a
    // sheet the dimming behind a tablet's sheet, then the sheet's view.
    std::vector<std::shared_ptr<View>> windowViews;
};

// One view the screen layer paints as a whole, with every subview: what a
// layer paints (ScreenOrder::paintedViews) or a window's overlay.
struct PaintedView {
    std::shared_ptr<View> view;
    // The layer that paints it; nothing for an overlay.
    const ScreenLayer* layer = nullptr;
};

// What is on screen, in the one order the screen layer keeps: the window's
// root screen and the children shown in it; the sheet its context presents
// in front of each layer (a sheet over a sheet in front of that one), each
// listed once; each popover, oldest first, in front of all of these, and a
// sheet presented from a popover's content in front of that popover; the
// alerts last, oldest first: the application's own, and a screen's
// (AlertView::setScreen) while its screen stands uncovered (isUncovered),
// so that a screen covered in its stack, behind a sheet, or gone takes its
// wait box, its questions and its failures out of sight and reach with it. The window's overlays (views of
// the window that belong to no layer: a popup's backdrop) stand in front of the layers, the alerts aside.
// Drawing walks it back to front; touches, the screen's description and its targets, rotations and the front
// screen go by it from the front, so what is drawn in front is what takes the touch. Main thread only.
class ScreenOrder {
public:
    ScreenOrder() = delete;

    static std::vector<ScreenLayer> layers();
    // Every screen of those layers, back to front.
    static std::vector<std::shared_ptr<ViewController>> screens();
    // The layer in front that takes the user's fingers, alerts aside: a
    // popover, a sheet or the root. Nothing without a root screen.
    static const ScreenLayer* frontLayer(const std::vector<ScreenLayer>& layers);
    // The front-most layer of the window's own (the root or a sheet): the
    // screen the user sees, around which popovers stand.
    static const ScreenLayer* frontWindowLayer(const std::vector<ScreenLayer>& layers);
    // The key window's subviews in front of the root's view that belong to
    // none of these layers, back to front: views laid over the screens (a
    // popup's backdrop). Never a screen's view or a sheet's dimming that no
    // layer holds (a screen left behind): that is logged, once, and left
    // out, so that it is neither painted in front of the screens nor taken
    // for a popup that takes every finger. Nor the cover of a phone's
    // action sheet whose screen is not uncovered: it stands with its screen.
    static std::vector<std::shared_ptr<View>> overlays(const std::vector<ScreenLayer>& layers);
    // Whether the screen is shown: one of the layers lists it. This is the
    // one answer to whether a screen is shown, for the screen layer's own
    // decisions (a presentation, a dismissal that uncovers its context) and
    // for the screens above it (ViewController::isShown). A screen its stack
    // covers, in a pane its split view hides, or in a stack whose sheet or
    // popover went is not shown; one behind a sheet its layer's context
    // presents is (its layer is listed, the sheet in front of it). The answer
    // changes with the container, before the screens hear their appearance
    // callbacks: a screen being pushed is shown when it hears will-appear,
    // one being covered or taken away is no longer shown when it hears
    // will-disappear.
    static bool isShown(const ViewController& screen);
    // Whether the screen is shown with nothing of the window's own in front
    // of it: a layer lists it and no sheet its layer presents stands over
    // that layer. What a screen puts in front of itself (its alerts, a
    // phone's action sheet) stands only while its screen does. A popover
    // covers nothing: it stands aside, in front of the window's layers.
    static bool isUncovered(const ViewController& screen);
    // Whether the screen stands in one of the layers, shown or not: the
    // outermost screen it hangs from (up its parents) heads one. A screen its
    // stack covers, or whose pane is hidden, stands there and may be shown
    // again; one popped from its stack, left in the stack of a sheet that was
    // dismissed or of a popover that went, does not.
    static bool holds(const ViewController& screen);
    // A screen and the children shown in it (a stack's top screen, a split
    // view's panes), outermost first, as a layer lists its screens.
    static std::vector<std::shared_ptr<ViewController>> shownIn(
        const std::shared_ptr<ViewController>& outermost);
    // The views the screen layer paints for a layer, back to front, each
    // with every subview: its window views, or a popover's content view (in
    // its bubble); none for an alert. Within a layer, touches, the screen's
    // description and the runner's targets walk these trees, front to back,
    // as the renderer paints them: a view a container lays over the screen
    // it shows (a banner on a stack's view) stands in front of that screen
    // and is found, listed and hit before it.
    static std::vector<std::shared_ptr<View>> paintedViews(const ScreenLayer& layer);
    // Everything the screen layer paints, back to front, the alerts aside:
    // what each of the layers paints, then the window's overlays. Drawing
    // paints these and nothing else of the window but its own background
    // and what lies beneath the root's view; the text, touches, the
    // runner's targets and the runner's wait for what a step shows go by
    // them too. Within each tree one rule says what is drawn: a view whose
    // every view up to the tree's root is visible (View::isVisible: not
    // hidden, not wholly transparent); what is not drawn is neither listed,
    // touched nor waited for.
    static std::vector<PaintedView> painted(const std::vector<ScreenLayer>& layers);

private:
    // A screen's view or a sheet's dimming: logged the first time it is met.
    static bool leftBehind(const View& view);
    // isUncovered, answered from layers already listed.
    static bool uncoveredIn(const ViewController& screen, const std::vector<ScreenLayer>& layers);
    static void appendLayer(ScreenLayer layer, const std::shared_ptr<ViewController>& outermost,
                            std::vector<ScreenLayer>& out, int depth);
};

}  // namespace platform
