/*
 * Places a master and a detail controller in one container view and decides when the master is
 * visible. Replacing a pane, changing the portrait setting and a layout pass lead to layOutPanes,
 * which asks masterShownIn about the current orientation, moves the views and stores the answer in
 * masterShown_. Other methods read that stored answer, so it describes the last layout and not an
 * orientation still to come. Before a rotation, willRotateToInterfaceOrientation compares the two
 * and tells the delegate, with a popover button when the master is to go.
 */
#include "Platform/UI/SplitViewController.h"

#include <algorithm>

#include "Platform/UI/Application.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PopoverController.h"

namespace platform {

void SplitViewController::setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs) {
    if (vcs.size() != 2) return;
    // Each call runs its own layout and callbacks, so for a moment the new master stands beside
    // the old detail.
    setMasterViewController(vcs[0]);
    setDetailViewController(vcs[1]);
}

std::vector<std::shared_ptr<ViewController>> SplitViewController::viewControllers() const {
    std::vector<std::shared_ptr<ViewController>> out;
    if (master_) out.push_back(master_);
    if (detail_) out.push_back(detail_);
    return out;
}

void SplitViewController::replace(std::shared_ptr<ViewController>& slot, std::shared_ptr<ViewController> vc) {
    assertMainThread();
    if (slot == vc) return;
    auto self = shared_from_this();
    bool appeared = appearanceState() == AppearanceState::Appeared;
    // The slot is a reference to master_ or detail_ and is overwritten below; this copy keeps the
    // old controller alive until its callbacks are done.
    auto old = slot;
    if (old) {
        if (appeared) old->beginAppearanceTransition(false, false);
        if (old->isViewLoaded() && old->view()->superview() == view().get())
            old->view()->removeFromSuperview();
        setParent(*old, nullptr);
        if (appeared) old->endAppearanceTransition();
    }
    slot = std::move(vc);
    if (slot) setParent(*slot, self);
    // The layout comes before the list of shown panes is read, since it refreshes masterShown_,
    // and it puts the new view in the container before its controller hears will-appear.
    if (isViewLoaded()) layOutPanes();
    // A pane that arrives while the split view is on screen appears.
    auto shown = shownChildViewControllers();
    if (slot && appeared && std::find(shown.begin(), shown.end(), slot) != shown.end()) {
        slot->beginAppearanceTransition(true, false);
        slot->endAppearanceTransition();
    }
}

void SplitViewController::setMasterViewController(std::shared_ptr<ViewController> vc) {
    replace(master_, std::move(vc));
}

void SplitViewController::setDetailViewController(std::shared_ptr<ViewController> vc) {
    replace(detail_, std::move(vc));
}

void SplitViewController::setShowsMasterInPortrait(bool on) {
    showsMasterInPortrait_ = on;
    if (isViewLoaded()) layOutPanes();
}

bool SplitViewController::masterShownIn(InterfaceOrientation o) const {
    if (!DeviceState::current().isPad()) return true;
    auto self = std::const_pointer_cast<SplitViewController>(
        std::static_pointer_cast<const SplitViewController>(shared_from_this()));
    if (auto d = splitDelegate(); d && master_) {
        // The delegate answers whether to hide, so the value is negated: true means not shown.
        // With no value the rule below decides.
        if (auto hide = d->splitViewControllerShouldHideViewController(*self, *master_, o)) return !*hide;
    }
    return isLandscape(o) || showsMasterInPortrait_;
}

std::vector<std::shared_ptr<NavigationController>> SplitViewController::paneNavigationControllers() const {
    std::vector<std::shared_ptr<NavigationController>> out;
    // On a phone the detail is not among the shown children, so the result has at most the
    // master's controller.
    for (const auto& vc : shownChildViewControllers()) {
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(vc)) out.push_back(nav);
    }
    return out;
}

std::vector<std::shared_ptr<ViewController>> SplitViewController::shownChildViewControllers() const {
    std::vector<std::shared_ptr<ViewController>> out;
    bool pad = DeviceState::current().isPad();
    if (master_ && masterShown_) out.push_back(master_);
    if (detail_ && pad) out.push_back(detail_);
    return out;
}

void SplitViewController::loadView() {
    setView(std::make_shared<View>(Application::sharedApplication().screenBounds()));
    // Set before the first layout so that layOutPanes sees no change and sends the master no
    // appearance callbacks for it.
    masterShown_ = masterShownIn(interfaceOrientation());
    layOutPanes();
}

void SplitViewController::viewWillLayoutSubviews() {
    layOutPanes();
}

void SplitViewController::layOutPanes() {
    auto container = view();
    const Rect bounds = container->bounds();
    const bool pad = DeviceState::current().isPad();
    const bool shown = masterShownIn(interfaceOrientation());
    const bool appeared = appearanceState() == AppearanceState::Appeared;
    auto self = shared_from_this();
    const bool changed = shown != masterShown_;
    masterShown_ = shown;
    // An arriving master is in place before it hears will-appear; a leaving
    // one goes after it heard will-disappear.
    const auto mv = master_ ? master_->view() : nullptr;
    if (mv && shown) {
        mv->setFrame(pad ? Rect::make(0, 0, kMasterWidth, bounds.height()) : bounds);
        if (mv->superview() != container.get()) container->addSubview(mv);
    }
    if (master_ && changed && appeared) master_->beginAppearanceTransition(shown, false);
    if (mv && !shown && mv->superview() == container.get()) mv->removeFromSuperview();
    if (detail_) {
        auto dv = detail_->view();
        if (pad) {
            // The extra point is the divider. In a container 1024 points wide with the master
            // shown, the detail starts at 321 and is 703 wide; with the master hidden or absent it
            // starts at 0 and takes the full width.
            double x = shown && master_ ? kMasterWidth + 1 : 0;
            dv->setFrame(Rect::make(x, 0, bounds.width() - x, bounds.height()));
            if (dv->superview() != container.get()) container->addSubview(dv);
        } else if (dv->superview() == container.get()) {
            dv->removeFromSuperview();
        }
    }
    // The transition ends only after both panes have their new frames, so did-appear and
    // did-disappear find the final layout.
    if (master_ && changed && appeared) master_->endAppearanceTransition();
}

void SplitViewController::willRotateToInterfaceOrientation(InterfaceOrientation to, double) {
    if (!master_) return;
    bool willShow = masterShownIn(to);
    // masterShown_ still holds the layout before the rotation, so equal values mean the turn
    // changes nothing for the master.
    if (willShow == masterShown_) return;
    auto d = splitDelegate();
    auto self = std::static_pointer_cast<SplitViewController>(shared_from_this());
    if (willShow) {
        // The popover was built around the same master that is about to return to its pane, so it
        // is closed first, without animation.
        if (masterPopover_) masterPopover_->dismissPopoverAnimated(false);
        if (d) d->splitViewControllerWillShowViewController(*self, *master_);
        return;
    }
    // The button that shows the hidden master in a popover; it holds the
    // split view weakly (the detail's bar keeps the button).
    std::weak_ptr<SplitViewController> weakSelf = self;
    masterButton_ = BarButtonItem::withTitle(master_->title().empty() ? "Master" : master_->title(),
                                             BarButtonItemStyle::Bordered, [weakSelf](BarButtonItem&) {
                                                 auto split = weakSelf.lock();
                                                 // The button can outlive the state it was made for:
                                                 // the split view may be gone, the master removed, or
                                                 // the master back beside the detail. A tap then does
                                                 // nothing.
                                                 if (!split || !split->master_ || split->masterShown_) return;
                                                 // Stored in the member so that the popover lives on
                                                 // after this handler returns and the next rotation
                                                 // can dismiss it.
                                                 split->masterPopover_ =
                                                     std::make_shared<PopoverController>(split->master_);
                                                 split->masterPopover_->presentPopoverFromBarButtonItem(
                                                     split->masterButton_, PopoverArrowDirectionAny, true);
                                             });
    if (d) d->splitViewControllerWillHideViewController(*self, *master_, masterButton_);
}

}  // namespace platform
