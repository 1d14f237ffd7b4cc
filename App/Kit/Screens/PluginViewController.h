#pragma once

#include <memory>

#include "Platform/UI/SplitViewController.h"
#include "Platform/UI/ViewController.h"

namespace lumora {

// What every content-source screen carries, whether it is a plain screen or
// the tablet's split-view container: the screen that receives the chosen
// content (the dashboard) and whether it is pushed with animation.
class PluginScreen {
public:
    virtual ~PluginScreen() = default;
    // Not owned: the dashboard outlives every source it opens.
    std::shared_ptr<platform::ViewController> delegate() const { return delegate_.lock(); }
    virtual void setDelegate(std::weak_ptr<platform::ViewController> delegate) {
        delegate_ = std::move(delegate);
    }
    bool animated() const { return animated_; }
    void setAnimated(bool on) { animated_ = on; }

private:
    std::weak_ptr<platform::ViewController> delegate_;
    bool animated_ = true;
};

// Base of every content-source screen.
class PluginViewController : public platform::ViewController, public PluginScreen {
public:
    PluginViewController() = default;
    explicit PluginViewController(std::string interfaceName) : ViewController(std::move(interfaceName)) {}
    std::string className() const override { return "PluginViewController"; }
    bool shouldAutorotate() const override;
    platform::InterfaceOrientationMask supportedInterfaceOrientations() const override;

protected:
    void viewWillAppear(bool animated) override;
};

// Nothing creates it; kept so that a map source can stand where the others do.
class MapPluginViewController : public PluginViewController {
public:
    std::string className() const override { return "MapPluginViewController"; }
};

// The tablet's container of a content source: master and detail panes, each
// a navigation stack. Setting its delegate reaches the content-source screens
// inside both panes.
class PluginSplitViewController : public platform::SplitViewController, public PluginScreen {
public:
    std::string className() const override { return "PluginSplitViewController"; }
    bool shouldAutorotate() const override;
    platform::InterfaceOrientationMask supportedInterfaceOrientations() const override;
    static std::shared_ptr<PluginSplitViewController> splitControllerWithMasterAndDetail(
        std::shared_ptr<platform::ViewController> master, std::shared_ptr<platform::ViewController> detail);
    void setDelegate(std::weak_ptr<platform::ViewController> delegate) override;
};

// The content-source side of a screen: the plain screen or the container.
PluginScreen* asPluginScreen(platform::ViewController* screen);

}  // namespace lumora
