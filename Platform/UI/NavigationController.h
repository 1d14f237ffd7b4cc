#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/ViewController.h"

namespace platform {

// A stack of screens, the top one shown under a navigation bar. Transitions
// complete at once; while the navigation controller is on screen, the
// leaving and the arriving top screen get their appearance callbacks in the
// device's order (see ViewController). Pushing a screen that is already in
// a stack (this one or another) is a programming error and throws.
class NavigationController : public ViewController {
public:
    static constexpr double kBarHeight = 44;

    NavigationController() = default;
    static std::shared_ptr<NavigationController> withRootViewController(std::shared_ptr<ViewController> root);
    std::string className() const override { return "NavigationController"; }

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    std::shared_ptr<ViewController> topViewController() const {
        return stack_.empty() ? nullptr : stack_.back();
    }
    std::shared_ptr<ViewController> visibleChildViewController() const override {
        return topViewController();
    }
    // What the stack shows: the screen it presents, else its top screen.
    std::shared_ptr<ViewController> visibleViewController() const {
        auto presented = presentedViewController();
        return presented ? presented : topViewController();
    }

    void pushViewController(std::shared_ptr<ViewController> vc, bool animated);
    // The screen taken off, or nothing when only the root is left.
    std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
    // The screens taken off, bottom first.
    std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);
    // Nothing happens (and nothing is answered) when vc is not in the stack.
    std::vector<std::shared_ptr<ViewController>> popToViewController(
        const std::shared_ptr<ViewController>& vc, bool animated);
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated);

    bool isNavigationBarHidden() const { return barHidden_; }
    // The top screen's inset changes with the bar: it lays out again.
    void setNavigationBarHidden(bool hidden, bool animated = false);
    // Where the bar lies, in the stack's view's coordinates: 44 points
    // across its top, below the status bar where the view lies under it
    // (a view in a window); an empty rectangle while the bar is hidden.
    Rect navigationBarFrame() const;
    // A translucent bar (the default) lets the content show through.
    bool isNavigationBarTranslucent() const { return barTranslucent_; }
    void setNavigationBarTranslucent(bool on) { barTranslucent_ = on; }
    // Whether a touch on one bar button blocks touches on the others (two
    // fingers on the bar then reach only the first button).
    bool barButtonsExclusiveTouch() const { return barExclusiveTouch_; }
    void setBarButtonsExclusiveTouch(bool on) { barExclusiveTouch_ = on; }

    // The bar buttons the top screen shows: its left item, or else the back
    // button (when there is a screen below and the top does not hide it),
    // and its right item. The back button pops, animated.
    std::shared_ptr<BarButtonItem> leftBarItem() const;
    std::shared_ptr<BarButtonItem> rightBarItem() const;
    // `NavigationBar "title" left=... right=...`, or "" when the bar is
    // hidden; a title view shows as `title=<Class [label]>`, an opaque bar as
    // "(opaque)".
    std::string describeNavigationBar() const;

protected:
    void loadView() override;

private:
    void replaceStack(std::vector<std::shared_ptr<ViewController>> stack, bool animated);
    void adopt(const std::shared_ptr<ViewController>& vc);
    // Puts the top screen's view in the container, filling it.
    void placeTopView();
    // The top screen's view alone in the container.
    void showTopView();

    std::vector<std::shared_ptr<ViewController>> stack_;
    bool barHidden_ = false;
    bool barTranslucent_ = true;
    bool barExclusiveTouch_ = false;
};

}  // namespace platform
