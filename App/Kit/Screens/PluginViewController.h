#pragma once

#include <functional>
#include <memory>
#include <string>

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

// Base of every content-source screen. It also holds what the screen's
// work comes to (the printer selection, a preview, a failure notice) for
// the person: a job's details pushed over the screen while its work runs
// must not be covered by that work's end, and the person who comes back to
// the screen meets it there, as if nothing had come between.
class PluginViewController : public platform::ViewController, public PluginScreen {
public:
    PluginViewController() = default;
    explicit PluginViewController(std::string interfaceName) : ViewController(std::move(interfaceName)) {}
    // A held outcome's `dropped` runs (the screen went with it).
    ~PluginViewController() override;
    std::string className() const override { return "PluginViewController"; }
    bool shouldAutorotate() const override;
    platform::InterfaceOrientationMask supportedInterfaceOrientations() const override;

    // Where the screen stands for the end of its work: shown to the person
    // (the one answer of the screen layer, isShown); covered on its stack (a job's details pushed over it);
    // or gone from it (popped, or taken home with the container it stands in).
    enum class Standing { Shown, Covered, Gone };
    Standing standing() const;

    // What the screen's work came to meets the person: `outcome` runs now
    // on a shown screen; on a covered one it is held until the person comes
    // back to the screen. A screen uncovered only for an instant (one job's
    // details replacing another's pop the first without animation and push
    // the next at once) is not come back to: the held outcome runs at the
    // next turn of the main loop after the screen appeared, and only if the
    // screen is still shown then. On a screen that has gone (or that goes
    // while it holds it) `outcome` never runs: `dropped` runs instead, to
    // end what the work left (its job folder), and the log says so; it must
    // not touch the screen, which may be going. A newer outcome drops the
    // one held. Main thread.
    void whenShown(std::function<void()> outcome, std::function<void()> dropped = {});

protected:
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    // A screen that has gone from its stack ends its work here.
    void viewDidDisappear(bool animated) override;
    // The screen has gone while its work may still run (it disappeared
    // off its stack; sources call it from their destructors too, for a
    // covered screen taken from under what covered it): the work is ended,
    // cancelled with its job folder removed, and the log says so. Nothing
    // when no work runs.
    virtual void endWorkOfGoneScreen() {}

private:
    // The held outcome runs if the screen is shown (the turn after it
    // appeared).
    void runHeldIfShown();
    // The held outcome is dropped, for the log's `why`.
    void dropHeld(const char* why);

    std::function<void()> held_;
    std::function<void()> heldDropped_;
    // The screen's class, for the log (a base's destructor no longer knows
    // it).
    std::string holder_;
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
