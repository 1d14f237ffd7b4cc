#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/InterfaceOrientation.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/ViewController.h"

namespace lumora {

class PluginSplitViewController;

// The content source of a print started by the camera: its printer
// selection asks before it is left.
inline constexpr const char* kCameraContentSource = "CAMERAAPP";

class PrintableContent;

// The moves every screen makes the same way: push on phones; split view,
// popover and form sheet on tablets; the way home; the job list; and the one
// print entry of every content source. Each operation acts for `self`, the
// screen that calls it. Main thread only.
class AppAdditions {
public:
    AppAdditions() = delete;

    // A tablet answers the idiom query with the tablet idiom; everything else
    // is a phone.
    static bool isTablet();

    // The user let the application use the location (always, or while in
    // use): pages show distances and nearby locations only then.
    static bool isLocationUseAllowed();

    static platform::InterfaceOrientationMask supportedInterfaceOrientations();

    static bool shouldAutorotate();

    // The main navigation's top screen when it is a split-view container.
    static std::shared_ptr<PluginSplitViewController> getActiveSplitView();
    // The next step of a content source: the detail pane on tablets (the
    // flag is cleared there at once), a push on phones.
    static void pushControllerOrSetDetailsDidSelectRow(platform::ViewController& self,
                                                       std::shared_ptr<platform::ViewController> screen,
                                                       bool* didSelectRow);
    static void popSplitDetailsController();
    // A popover on tablets (answered, for the caller to dismiss later), a
    // push on `nav` on phones (nothing answered).
    static std::shared_ptr<platform::PopoverController> pushOrPopoverForWithDelegateSourceButtonAndNavControl(
        platform::ViewController& self, std::shared_ptr<platform::ViewController> screen,
        std::weak_ptr<platform::PopoverControllerDelegate> delegate,
        const std::shared_ptr<platform::NavigationController>& nav);
    // Opens the job list and answers it (nothing when it could not be
    // made): pushed on `self`'s stack, or presented; on a tablet printing
    // from a sheet, in a sheet of its own over the dashboard.
    static std::shared_ptr<platform::ViewController> pushJobHistory(platform::ViewController& self,
                                                                    bool push);
    // The one back button of the application's screens, in place of the
    // stack's own: the bar's back picture titled "Back", running `action`.
    static void setBackButton(platform::ViewController& self, std::function<void()> action);
    // Whether the screen is still on a navigation stack in the window: one
    // that disappeared under a screen it opened, not one that left (popped,
    // sent home, its sheet dismissed).
    static bool isStillOnItsStack(const platform::ViewController& self);
    // The view of the screen the person sees (the front layer's top
    // screen; `self`'s own view when nothing is shown): where a screen that
    // a job's details cover tells how its work ended.
    static std::shared_ptr<platform::View> viewOnTop(platform::ViewController& self);
    // Leaves a content source: `self` goes from its stack (or, at the root
    // of a pane, the container holding it from the main stack). A screen
    // covered there (a job's details pushed over it while it asked whether
    // to leave) is taken from under what covers it, which stays.
    static void backForce(platform::ViewController& self);
    static void backDismiss(platform::ViewController& self);
    static void forceHome(platform::ViewController& self, bool animated = true);
    // A sheet (a form sheet on tablets) of its own around `screen`, over
    // `self`; false when `self` refuses it (it presents one already), which
    // the log tells.
    static bool presentModalNavigationController(platform::ViewController& self,
                                                 std::shared_ptr<platform::ViewController> screen);

    // An address opened in another application (the browser, mail): when
    // one takes it, this application goes to the background after the
    // current turn of the main loop, as on the device. Every outside address
    // of the screens opens this way.
    static bool openOutside(const std::string& url);

    // The common print entry: the printer selection (or the shortcut
    // service's details) with the items, pushed on `self`'s stack on a
    // phone, a sheet over `self` on a tablet. For a content source's screen
    // it opens when the screen is shown: at once, or, while a job's details
    // cover the screen, once the person comes back to it
    // (PluginViewController::whenShown). A source that has gone hands
    // nothing on: the items' job folders are removed and the log says so.
    static void printContentSource(platform::ViewController& self, std::shared_ptr<PrintableContent> item,
                                   const std::string& source);
    static void printMultipleContentSource(platform::ViewController& self,
                                           std::vector<std::shared_ptr<PrintableContent>> items,
                                           const std::string& source);
    // Who hears each hand-off to the print entry, on the main thread, before
    // the destination opens (the runner reports it); nothing to stop hearing.
    using PrintEntryWatcher =
        std::function<void(const std::vector<std::shared_ptr<PrintableContent>>&, const std::string& source)>;
    static void setPrintEntryWatcher(PrintEntryWatcher watcher);
};

// A navigation stack of the application: it turns as every screen of the
// application does (all orientations on tablets, upright on phones).
class AppNavigationController : public platform::NavigationController {
public:
    std::string className() const override { return "NavigationController"; }
    static std::shared_ptr<AppNavigationController> withRoot(std::shared_ptr<platform::ViewController> root);
    bool shouldAutorotate() const override { return AppAdditions::shouldAutorotate(); }
    platform::InterfaceOrientationMask supportedInterfaceOrientations() const override {
        return AppAdditions::supportedInterfaceOrientations();
    }
};

}  // namespace lumora
