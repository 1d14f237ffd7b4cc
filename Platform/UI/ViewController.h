#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/UI/InterfaceBindings.h"
#include "Platform/UI/InterfaceOrientation.h"
#include "Platform/UI/NavigationItem.h"
#include "Platform/UI/View.h"

namespace platform {

class NavigationController;
class Storyboard;
class StoryboardSegue;

// Where a screen is in its appearance.
enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

// How a presented screen covers the one below: the whole window, or on a
// tablet a centred sheet (a form sheet is 540 x 620 points; on a phone
// every style covers the whole window).
enum class ModalPresentationStyle { FullScreen, PageSheet, FormSheet };

// What a tablet's sheet lays behind itself over the whole window: the
// screen below shows dimmed, as on the device, so that it does not look as
// if it took taps. It belongs to its sheet's layer (ScreenOrder), never to
// the views laid over the screens.
class SheetDimmingView : public View {
public:
    using View::View;
    std::string className() const override { return "DimmingView"; }
};

// A screen: it owns its view, made on first access, and is told when it
// appears and disappears. Screens are shared (make them with
// std::make_shared): containers and presenters hold the screens they show;
// the links back (parent, presenting screen) are not owned.
//
// The view comes from loadView: by default the interface file named at
// construction (Resources/Interfaces/<name>.json), with the outlets and
// actions that bindInterface registers, or a plain view of the screen's
// size when no file is named.
//
// A file that does not load leaves the screen inert rather than half made:
// the loader logs the error, interfaceError() keeps it, the view is
// InterfaceLoader::errorView (a label naming the file; a table screen keeps
// a table, with that label as its header), and none of the screen's own
// hooks run (viewDidLoad, prepareToAppear, the appearance, layout and
// rotation callbacks, didReceiveMemoryWarning), since each may reach
// outlets that stayed null. A storyboard's static cells that do not load
// make the screen inert the same way, over an empty table. The screen still
// goes through its container's transitions, so the screens around it keep
// their order.
//
// Appearance: viewWillAppear, then viewDidAppear (and the same for
// disappearing) with the animated flag of the transition. Transitions end
// at once here, but the callbacks keep the device's order: the leaving
// screen's will-disappear, the arriving screen's will-appear, the leaving
// screen's did-disappear, the arriving screen's did-appear. A container
// forwards each callback to its visible child after its own.
//
// Layout. The screen layer lays every screen out, so that no screen has to
// ask for it at the right moments itself: a laying out is
// viewWillLayoutSubviews, the view tree's layoutSubviews where needed (a
// superview before its subviews), then viewDidLayoutSubviews. It happens
//   - as the screen appears, after viewWillAppear, once the whole tree that
//     appears has heard will-appear, from the top down (so a container has
//     set its children's frames before the children lay out);
//   - at once while the screen is on screen (appeared) when its view's size
//     or place changes, or its top inset (topLayoutGuideLength) changes: a
//     rotation, a container giving the view a new frame, a navigation bar
//     shown or hidden, the status bar shown or hidden (there is no end of
//     the event to wait for here: whoever reads the frames next, a test or
//     a picture, finds them right);
//   - in every layout pass over a tree that holds its view (drawing, the
//     screen's description, rotations, device profile changes), for a
//     screen that has appeared at least once (one that is covered keeps up
//     with rotations too), when its view needs layout or its inset changed;
// and never again while nothing changed. A screen's view is never laid out
// through the screen before its first viewWillAppear: what a screen sets up
// there counts for its first layout. Containers (navigation and split
// views, popovers, presented sheets and the window) put a child's view in
// place, with its frame, before the child hears will-appear, so the first
// layout already sees where the view lies. A subview that belongs to
// another screen lays out with that screen, inside this screen's pass.
class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    ViewController();
    explicit ViewController(std::string interfaceName);
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    virtual std::string className() const { return "ViewController"; }

    // This screen as the class (or one of the interfaces) it is, for a
    // screen that hands itself on as a delegate or captures itself in a
    // later call. A screen is always made shared (std::make_shared), so
    // these never answer nothing for a class the screen derives from.
    template <class T>
    std::shared_ptr<T> selfAs() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }
    template <class T>
    std::weak_ptr<T> weakSelf() {
        return selfAs<T>();
    }
    const std::string& interfaceName() const { return interfaceName_; }

    std::shared_ptr<View> view();
    bool isViewLoaded() const { return static_cast<bool>(view_); }
    // The view, without loading it.
    std::shared_ptr<View> viewIfLoaded() const { return view_; }
    void setView(std::shared_ptr<View> view);
    const std::optional<Error>& interfaceError() const { return interfaceError_; }

    // Setting the title also titles the navigation item.
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    NavigationItem& navigationItem() { return navigationItem_; }
    const NavigationItem& navigationItem() const { return navigationItem_; }

    std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
    // The nearest navigation controller among the parents.
    std::shared_ptr<NavigationController> navigationController() const;

    // Modal screens. A sheet is presented by its presentation context: the
    // outermost screen of the asking screen's layer (the window's root, the
    // sheet the asking screen stands in, or a popover's content). So a push
    // that covers the asking screen, or a pop that takes it away, leaves the
    // sheet in front, and dismissing a sheet takes every sheet presented
    // from within it. A layer presents one sheet at a time: presenting while
    // its context already presents one is refused (answers false, and a
    // warning in the log says who refused what), as is presenting from a
    // screen that is not shown (covered in its stack, a hidden pane: decided
    // on the asking screen, before its context is looked at) and presenting
    // a screen that is shown elsewhere, so two sheets never stand side by
    // side. A sheet from a context on screen (a popover's content too) lies
    // in the window, in front of its context's layer (ScreenOrder).
    bool presentViewController(std::shared_ptr<ViewController> vc, bool animated,
                               std::function<void()> completion = {});
    // Removes the sheet this screen presents as a context, with every sheet
    // over it; on a screen that is not a context, the sheet it asked for
    // while that is up (never the sheet it stands in); else, on a screen
    // that stands in a sheet and asked for nothing, that sheet.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    // The sheet this screen presents as a context, or else the sheet it
    // asked its context for while that one is up; nothing on the other
    // screens of the layer.
    std::shared_ptr<ViewController> presentedViewController() const;
    // The context that presented this screen, or for a screen inside a
    // sheet the one that presented that sheet (the nearest parent that was
    // presented).
    std::shared_ptr<ViewController> presentingViewController() const;

    // The child a container shows (a navigation controller's top screen).
    virtual std::shared_ptr<ViewController> visibleChildViewController() const { return nullptr; }

    // Lays the view out (see above) when anything in its tree needs layout
    // or its top inset is not the one of the last laying out; the screens
    // inside it check theirs in the same pass.
    void layoutViewIfNeeded();
    // How far down the view the bars reach, in the view's coordinates: the
    // status bar where the view lies under it (a view in a window; a
    // tablet's form sheet lies clear of it, a popover outside the window)
    // and the navigation bar of each stack around the screen that shows
    // one. Screens lay their content out below it, since the screen layer
    // lays their views under the bars. A screen of a stack whose view is not
    // in the stack's view yet (one coming back) measures where the stack's
    // view lies, where it is going to be.
    double topLayoutGuideLength() const;

    // Which appearance callbacks the screen has heard: containers go by it
    // to tell their children in step. Whether the screen is shown is
    // isShown's answer: a screen a sheet covers has heard that it
    // disappeared, yet its layer stands behind the sheet.
    AppearanceState appearanceState() const { return appearance_; }
    // Drives the appearance callbacks of this screen and its visible child.
    // An appearing screen that has already appeared (or the reverse) is not
    // told twice.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    // Whether the screen is shown: what is on screen lists it
    // (ScreenOrder::isShown, the one answer). A screen covered in its stack,
    // in a hidden pane, or left in the stack of a sheet that was dismissed
    // is not.
    bool isShown() const;
    // Whether the screen hangs from what is on screen, shown or covered in
    // its containers (ScreenOrder::holds): false once it was popped, or its
    // sheet or popover went.
    bool isInWindowHierarchy() const;

    // Every child that shares the screen with its container (a split view's
    // two panes); by default the visible child. Appearance and rotation
    // callbacks go to each of them.
    virtual std::vector<std::shared_ptr<ViewController>> shownChildViewControllers() const;

    ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle style) { presentationStyle_ = style; }

    // Rotation. The application asks the screen at the top of the window
    // (the root, or the front-most full-screen presented one) whether it
    // turns: shouldAutorotate, and the orientation within
    // supportedInterfaceOrientations. The default turns to every orientation
    // on a tablet and to all but upside down on a phone.
    virtual bool shouldAutorotate() const { return true; }
    virtual InterfaceOrientationMask supportedInterfaceOrientations() const;
    // The application's interface orientation.
    InterfaceOrientation interfaceOrientation() const;

    // Storyboards: the storyboard that made this screen (nothing for a
    // screen made in code), and the segues of its scene.
    std::shared_ptr<const Storyboard> storyboard() const { return storyboard_; }
    const std::string& storyboardIdentifier() const { return sceneIdentifier_; }
    // Asked before a segue that a control or a cell starts; false stops it.
    virtual bool shouldPerformSegueWithIdentifier(const std::string& identifier, View* sender) {
        return true;
    }
    // The destination exists (its view not loaded yet) and is about to be
    // pushed or presented.
    virtual void prepareForSegue(StoryboardSegue& segue, View* sender) {}
    // Runs a segue of this screen's scene from code: instantiate, prepare,
    // push or present (a segue run from code is not asked about first).
    // False when the scene has no such segue or it could not be shown.
    bool performSegueWithIdentifier(const std::string& identifier, View* sender = nullptr);

protected:
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    // The outlets and actions offered to this screen's interface file.
    virtual void bindInterface(InterfaceBindings& bindings) {}
    // Run before viewWillAppear, for bases that must prepare a screen
    // whatever their subclasses override.
    virtual void prepareToAppear() {}

    // Rotation callbacks, in this order, on every screen that is shown:
    // will-rotate before the bounds change, will-animate with the new
    // bounds in place and every screen laid out for them (inside the
    // rotation animation), did-rotate after it
    // with the orientation that was left.
    virtual void willRotateToInterfaceOrientation(InterfaceOrientation to, double duration) {}
    virtual void willAnimateRotationToInterfaceOrientation(InterfaceOrientation to, double duration) {}
    virtual void didRotateFromInterfaceOrientation(InterfaceOrientation from) {}
    // The application received a memory warning (every screen in the window
    // hierarchy hears it).
    virtual void didReceiveMemoryWarning() {}
    // The sheet this screen is, or is shown in, was taken away for good: a
    // dismissal took it (its own, one from below it, or a popover's that
    // took it along). Told once, after the disappearance, to every screen
    // shown in every sheet the dismissal takes, the front one first, covered
    // ones too: a sheet another stood over heard its disappearance when it
    // was covered and hears nothing else as it goes. A screen that holds
    // something while it is up (a camera, a sign-in waiting for its answer)
    // lets it go here; did-disappear alone does not tell covered from gone.
    virtual void viewWasDismissed() {}

    void setInterfaceError(Error error) { interfaceError_ = std::move(error); }
    // Containers set their children's parent link.
    static void setParent(ViewController& child, const std::shared_ptr<ViewController>& parent) {
        child.parent_ = parent;
    }

private:
    friend class Application;
    friend class ScreenOrder;
    friend class Storyboard;
    friend class View;
    // The layout pass of a superview reached this screen's view: a screen
    // that never appeared waits for its appearance (its views still lay
    // out), the others lay out as layoutViewIfNeeded says.
    void layOutFromSuperview();
    // The view's size or place changed; a screen on screen lays out at once.
    void viewGeometryDidChange();
    // This screen's own rotation callbacks of one phase (0 will-rotate, 1
    // will-animate, 2 did-rotate); the application tells every screen on
    // screen (ScreenOrder).
    void rotationPhase(int phase, InterfaceOrientation orientation, double duration);
    // The outermost screen of this screen's layer, which presents the
    // sheets asked from within it: up the parents to the window's root, a
    // sheet or a popover's content.
    std::shared_ptr<ViewController> presentationContext();
    // Where this screen lies when presented over a window of these bounds:
    // the whole window, or on a tablet its sheet centred in it.
    Rect presentedFrameIn(Rect window) const;

    std::string interfaceName_;
    std::shared_ptr<View> view_;
    std::optional<Error> interfaceError_;
    std::string title_;
    NavigationItem navigationItem_;
    std::weak_ptr<ViewController> parent_;
    // On a context: the sheet it presents. On a sheet: its context and the
    // screen that asked for it. On an asking screen: the sheet it asked for.
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    std::weak_ptr<ViewController> asker_;
    std::weak_ptr<ViewController> asked_;
    // Behind a tablet's sheet.
    std::shared_ptr<SheetDimmingView> dimmingView_;
    AppearanceState appearance_ = AppearanceState::Disappeared;
    bool transitionAnimated_ = false;
    bool loadingView_ = false;
    ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::FullScreen;
    std::shared_ptr<const Storyboard> storyboard_;
    std::string sceneIdentifier_;
    // The top inset of the last laying out; nothing before the first.
    std::optional<double> laidOutTop_;
    bool layingOut_ = false;
    // viewWillAppear has been told at least once.
    bool hasAppeared_ = false;
};

}  // namespace platform
