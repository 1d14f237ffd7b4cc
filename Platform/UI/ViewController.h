#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Error.h"
#include "Platform/UI/InterfaceBindings.h"
#include "Platform/UI/NavigationItem.h"
#include "Platform/UI/View.h"

namespace platform {

class NavigationController;

// Where a screen is in its appearance.
enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

// A screen: it owns its view, made on first access, and is told when it
// appears and disappears. Screens are shared (make them with
// std::make_shared): containers and presenters hold the screens they show;
// the links back (parent, presenting screen) are not owned.
//
// The view comes from loadView: by default the interface file named at
// construction (Resources/Interfaces/<name>.json), with the outlets and
// actions that bindInterface registers, or a plain view of the screen's
// size when no file is named. A file that does not load leaves an empty
// view and keeps the error in interfaceError().
//
// Appearance: viewWillAppear, then viewDidAppear (and the same for
// disappearing) with the animated flag of the transition. Transitions end
// at once here, but the callbacks keep the device's order: the leaving
// screen's will-disappear, the arriving screen's will-appear, the leaving
// screen's did-disappear, the arriving screen's did-appear. A container
// forwards each callback to its visible child after its own.
class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    ViewController();
    explicit ViewController(std::string interfaceName);
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    virtual std::string className() const { return "ViewController"; }
    const std::string& interfaceName() const { return interfaceName_; }

    std::shared_ptr<View> view();
    bool isViewLoaded() const { return static_cast<bool>(view_); }
    void setView(std::shared_ptr<View> view) { view_ = std::move(view); }
    const std::optional<Error>& interfaceError() const { return interfaceError_; }

    // Setting the title also titles the navigation item.
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    NavigationItem& navigationItem() { return navigationItem_; }
    const NavigationItem& navigationItem() const { return navigationItem_; }

    std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
    // The nearest navigation controller among the parents.
    std::shared_ptr<NavigationController> navigationController() const;

    // Modal screens. Presenting while this screen already presents one is
    // ignored (answers false), as is presenting a screen that is shown
    // elsewhere. Dismissing removes everything this screen presents (on a
    // presented screen with nothing of its own, it asks its presenter).
    bool presentViewController(std::shared_ptr<ViewController> vc, bool animated,
                               std::function<void()> completion = {});
    void dismissViewController(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
    // The screen that presented this one, or its container (the nearest
    // parent that was presented).
    std::shared_ptr<ViewController> presentingViewController() const;

    // The child a container shows (a navigation controller's top screen).
    virtual std::shared_ptr<ViewController> visibleChildViewController() const { return nullptr; }

    // Lays the view out when anything in it needs layout: viewWillLayout-
    // Subviews, the view tree's layoutIfNeeded, viewDidLayoutSubviews. Runs
    // as the screen appears (after viewWillAppear) and whenever the runner or
    // a test asks.
    void layoutViewIfNeeded();

    AppearanceState appearanceState() const { return appearance_; }
    // Drives the appearance callbacks of this screen and its visible child.
    // An appearing screen that has already appeared (or the reverse) is not
    // told twice.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    // Whether the screen hangs from the key window (its root, or presented
    // from something that does).
    bool isInWindowHierarchy() const;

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

    void setInterfaceError(Error error) { interfaceError_ = std::move(error); }
    // Containers set their children's parent link.
    static void setParent(ViewController& child, const std::shared_ptr<ViewController>& parent) {
        child.parent_ = parent;
    }

private:
    std::string interfaceName_;
    std::shared_ptr<View> view_;
    std::optional<Error> interfaceError_;
    std::string title_;
    NavigationItem navigationItem_;
    std::weak_ptr<ViewController> parent_;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    AppearanceState appearance_ = AppearanceState::Disappeared;
    bool transitionAnimated_ = false;
    bool loadingView_ = false;
};

}  // namespace platform
