/*
 * Gives plugin screens their rotation answers and holds the outcome of finished work until the
 * screen is in front. whenShown runs, holds or drops an outcome according to standing();
 * viewDidAppear releases a held one a turn later, while viewDidDisappear and the destructor drop
 * it once the screen is gone. At most one outcome is held at a time. The split controller wraps
 * two screens in navigation controllers and passes its delegate on to the plugin screens inside.
 */
#include "App/Kit/Screens/PluginViewController.h"

#include <utility>

#include "App/Kit/AppAdditions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Runtime/MainThread.h"
#include "Platform/UI/NavigationController.h"

namespace lumora {

bool PluginViewController::shouldAutorotate() const {
    return AppAdditions::shouldAutorotate();
}

platform::InterfaceOrientationMask PluginViewController::supportedInterfaceOrientations() const {
    return AppAdditions::supportedInterfaceOrientations();
}

bool PluginSplitViewController::shouldAutorotate() const {
    return AppAdditions::shouldAutorotate();
}

platform::InterfaceOrientationMask PluginSplitViewController::supportedInterfaceOrientations() const {
    return AppAdditions::supportedInterfaceOrientations();
}

void PluginViewController::viewWillAppear(bool animated) {
    // The headless bar's buttons are items, not views: two of them can never
    // be tapped at once, which is what making them exclusive-touch ensures
    // on the device.
    ViewController::viewWillAppear(animated);
}

// The dropped callback can run from here, when weak pointers to the screen no longer lock and the
// derived part is destroyed, so it must not use the screen.
PluginViewController::~PluginViewController() {
    dropHeld("the screen has gone");
}

PluginViewController::Standing PluginViewController::standing() const {
    if (!AppAdditions::isStillOnItsStack(*this)) return Standing::Gone;
    return isShown() ? Standing::Shown : Standing::Covered;
}

// An outcome held earlier is dropped even when the new one runs at once. A screen already gone
// stores the new one and drops it straight away, so logging and the dropped callback take the same
// path.
void PluginViewController::whenShown(std::function<void()> outcome, std::function<void()> dropped) {
    dropHeld("a newer one came");
    const auto now = standing();
    if (now == Standing::Shown) {
        outcome();
        return;
    }
    held_ = std::move(outcome);
    heldDropped_ = std::move(dropped);
    // Stored now because a virtual call made from the destructor no longer reaches the derived
    // class, and dropHeld logs the name from there.
    holder_ = className();
    if (now == Standing::Gone) dropHeld("the screen has gone");
}

void PluginViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    if (!held_) return;
    // Asked at the next turn, once whatever uncovered the screen has
    // settled: a second job's details push over it within the same turn.
    platform::dispatchAsyncMain([weak = weakSelf<PluginViewController>()] {
        if (auto self = weak.lock()) self->runHeldIfShown();
    });
}

void PluginViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    // A screen merely covered by another also disappears; it keeps its outcome for its next
    // appearance.
    if (standing() != Standing::Gone) return;
    dropHeld("the screen has gone");
    endWorkOfGoneScreen();
}

void PluginViewController::runHeldIfShown() {
    if (!held_ || standing() != Standing::Shown) return;
    heldDropped_ = nullptr;
    // Emptied before the call, so an outcome that calls whenShown again neither drops itself nor
    // loses the new one.
    std::exchange(held_, nullptr)();
}

void PluginViewController::dropHeld(const char* why) {
    if (!held_) return;
    held_ = nullptr;
    platform::Log::info(platform::LogCategory::App, holder_ + ": what its work came to is dropped, " + why);
    if (auto dropped = std::exchange(heldDropped_, nullptr)) dropped();
}

std::shared_ptr<PluginSplitViewController> PluginSplitViewController::splitControllerWithMasterAndDetail(
    std::shared_ptr<platform::ViewController> master, std::shared_ptr<platform::ViewController> detail) {
    auto split = std::make_shared<PluginSplitViewController>();
    split->setShowsMasterInPortrait(true);
    auto masterNav = AppNavigationController::withRoot(std::move(master));
    auto detailNav = AppNavigationController::withRoot(std::move(detail));
    masterNav->setNavigationBarTranslucent(false);
    detailNav->setNavigationBarTranslucent(false);
    split->setMasterViewController(masterNav);
    split->setDetailViewController(detailNav);
    // Comes after both panes are set, since setDelegate walks them.
    split->setDelegate({});
    return split;
}

// Reaches only the screens on the two stacks at the time of the call; one pushed later does not
// get the delegate from here.
void PluginSplitViewController::setDelegate(std::weak_ptr<platform::ViewController> delegate) {
    PluginScreen::setDelegate(delegate);
    for (const auto& pane : {masterViewController(), detailViewController()}) {
        auto nav = std::dynamic_pointer_cast<platform::NavigationController>(pane);
        if (!nav) continue;
        for (const auto& screen : nav->viewControllers()) {
            if (auto* plugin = dynamic_cast<PluginViewController*>(screen.get()))
                plugin->setDelegate(delegate);
        }
    }
}

PluginScreen* asPluginScreen(platform::ViewController* screen) {
    return dynamic_cast<PluginScreen*>(screen);
}

}  // namespace lumora
