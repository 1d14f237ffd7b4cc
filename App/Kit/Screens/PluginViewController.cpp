#include "App/Kit/Screens/PluginViewController.h"

#include "App/Kit/AppAdditions.h"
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
    split->setDelegate({});
    return split;
}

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
