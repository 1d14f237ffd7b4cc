#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/ViewController.h"

namespace platform {

class NavigationController;
class PopoverController;
class SplitViewController;

// What a split view asks and tells about its master pane. Every member has
// a default.
class SplitViewControllerDelegate {
public:
    virtual ~SplitViewControllerDelegate() = default;
    // Whether to hide the master in that orientation; nothing: the split
    // view's own rule.
    virtual std::optional<bool> splitViewControllerShouldHideViewController(SplitViewController&,
                                                                            ViewController&,
                                                                            InterfaceOrientation) {
        return std::nullopt;
    }
    // The master goes away; the button (for the detail's bar) shows it in a
    // popover.
    virtual void splitViewControllerWillHideViewController(SplitViewController&, ViewController&,
                                                           std::shared_ptr<BarButtonItem>) {}
    virtual void splitViewControllerWillShowViewController(SplitViewController&, ViewController&) {}
};

// A master and a detail screen side by side (tablets): the master 320
// points wide on the left, a 1-point divider, the detail in the rest. The
// master is hidden in portrait unless showsMasterInPortrait (or the
// delegate says otherwise); then the detail fills the view. On a phone the
// master fills the view and the detail is not shown. Both shown screens
// get the appearance and rotation callbacks, and the split view itself is
// the screen at the top (ScreenInput reaches both panes and their
// navigation bars).
class SplitViewController : public ViewController {
public:
    static constexpr double kMasterWidth = 320;

    SplitViewController() = default;
    std::string className() const override { return "SplitViewController"; }

    // Master then detail; a list of another length is ignored.
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs);
    std::vector<std::shared_ptr<ViewController>> viewControllers() const;
    std::shared_ptr<ViewController> masterViewController() const { return master_; }
    std::shared_ptr<ViewController> detailViewController() const { return detail_; }
    void setMasterViewController(std::shared_ptr<ViewController> vc);
    void setDetailViewController(std::shared_ptr<ViewController> vc);

    bool showsMasterInPortrait() const { return showsMasterInPortrait_; }
    void setShowsMasterInPortrait(bool on);
    bool presentsWithGesture() const { return presentsWithGesture_; }
    void setPresentsWithGesture(bool on) { presentsWithGesture_ = on; }

    // Not owned.
    void setSplitDelegate(std::weak_ptr<SplitViewControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<SplitViewControllerDelegate> splitDelegate() const { return delegate_.lock(); }

    // Whether the master pane is on screen beside the detail now.
    bool isMasterShown() const { return masterShown_; }
    // The panes' navigation controllers, master first.
    std::vector<std::shared_ptr<NavigationController>> paneNavigationControllers() const;

    std::vector<std::shared_ptr<ViewController>> shownChildViewControllers() const override;

protected:
    void loadView() override;
    void viewWillLayoutSubviews() override;
    void willRotateToInterfaceOrientation(InterfaceOrientation to, double duration) override;

private:
    bool masterShownIn(InterfaceOrientation o) const;
    void replace(std::shared_ptr<ViewController>& slot, std::shared_ptr<ViewController> vc);
    void layOutPanes();

    std::shared_ptr<ViewController> master_;
    std::shared_ptr<ViewController> detail_;
    std::weak_ptr<SplitViewControllerDelegate> delegate_;
    bool showsMasterInPortrait_ = false;
    bool presentsWithGesture_ = true;
    bool masterShown_ = false;
    std::shared_ptr<BarButtonItem> masterButton_;
    std::shared_ptr<PopoverController> masterPopover_;
};

}  // namespace platform
