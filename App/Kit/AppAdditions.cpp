#include "App/Kit/AppAdditions.h"

#include <algorithm>
#include <utility>

#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Screens/DirectoryTypes.h"
#include "App/Kit/Screens/Metrics.h"
#include "App/Kit/Screens/PendingPrint.h"
#include "App/Kit/Screens/PluginViewController.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Screens/ShellServices.h"
#include "App/Kit/Widgets/LMNavigationBar.h"
#include "App/SecureStore/KeychainAppService.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Location/LocationManager.h"
#include "Platform/Runtime/MainThread.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ScreenOrder.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/LastUsed.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/UserAccount.h"
#include "Sources/Model/LMFileManager.h"
#include "Sources/Model/PrintableContent.h"

namespace lumora {

namespace {

std::shared_ptr<platform::NavigationController> mainNavigation() {
    auto shell = shellServices();
    return shell ? shell->navControl() : nullptr;
}

bool isSplitView(const std::shared_ptr<platform::ViewController>& screen) {
    return std::dynamic_pointer_cast<PluginSplitViewController>(screen) != nullptr;
}

// Closes every sheet that stands in the window's own layers of what is on
// screen, the main navigation's own (the sign-up) among them, with the
// sheets presented from within each. The order is read once, before
// anything goes; each presenter is kept alive across its dismissal, whose
// callbacks may change the stacks. A sheet presented from a popover's
// content stays with its popover.
void dismissSheetsOfTheWindow(bool animated) {
    const auto layers = platform::ScreenOrder::layers();
    for (const auto& layer : layers) {
        if (layer.kind != platform::ScreenLayer::Kind::Sheet || layer.popover) continue;
        const auto presenter = layer.presenter;
        if (presenter->presentedViewController() == layer.screens.front())
            presenter->dismissViewController(animated);
    }
}

// When a screen of `nav`'s stack holding `self` (itself, or the container
// it stands in) is covered by another there, takes it out of the stack and
// answers true: what covers it stays on top, as the person left it. False
// when it is on top (or not on the stack): the caller pops.
bool takenFromUnder(platform::NavigationController& nav, const platform::ViewController& self) {
    const auto& stack = nav.viewControllers();
    const auto holds = [&self](const std::shared_ptr<platform::ViewController>& screen) {
        for (const platform::ViewController* at = &self; at; at = at->parentViewController().get())
            if (at == screen.get()) return true;
        return false;
    };
    const auto holder = std::find_if(stack.begin(), stack.end(), holds);
    if (holder == stack.end() || *holder == stack.back()) return false;
    auto rest = stack;
    rest.erase(rest.begin() + (holder - stack.begin()));
    nav.setViewControllers(std::move(rest), false);
    return true;
}

// The main bar shows again unless a split view (which hides it) is on top.
void showMainBarUnlessSplit(const std::shared_ptr<platform::NavigationController>& nav, bool animated) {
    if (nav && !isSplitView(nav->topViewController())) nav->setNavigationBarHidden(false, animated);
}

// The last used enterprise service, newest first, when the secure store asks
// for it as the default.
std::shared_ptr<Service> lastUsedEnterpriseService() {
    if (!KeychainAppService::getLastUsedEnterpriseServiceAsDefault()) return nullptr;
    const auto rows = DataAccessHelper::getDataArray(std::string("Timestamp"), LastUsed::kEntityName, false);
    if (!rows) return nullptr;
    for (const auto& row : *rows) {
        auto used = std::dynamic_pointer_cast<LastUsed>(row);
        auto service = used ? used->Service() : nullptr;
        auto directory = service ? service->Directory() : nullptr;
        if (directory && directory->isEnterprise()) return service;
    }
    return nullptr;
}

bool publicAccountActivated() {
    auto directory = DataAccessHelper::getDirectoryOfType(kPublicDirectoryType);
    auto account = directory ? directory->UserAccount() : nullptr;
    return isAccountActivated(account);
}

}  // namespace

std::shared_ptr<AppNavigationController> AppNavigationController::withRoot(
    std::shared_ptr<platform::ViewController> root) {
    auto nav = std::make_shared<AppNavigationController>();
    nav->setViewControllers({std::move(root)}, false);
    nav->setNavigationBarTranslucent(false);
    LMNavigationBar::adopt(*nav);
    return nav;
}

bool AppAdditions::isTablet() {
    return platform::Application::sharedApplication().userInterfaceIdiom() ==
           platform::UserInterfaceIdiom::Pad;
}

bool AppAdditions::isLocationUseAllowed() {
    const auto status = platform::LocationManager::authorizationStatus();
    return status == platform::LocationAuthorizationStatus::AuthorizedAlways ||
           status == platform::LocationAuthorizationStatus::AuthorizedWhenInUse;
}

platform::InterfaceOrientationMask AppAdditions::supportedInterfaceOrientations() {
    return isTablet() ? platform::InterfaceOrientationMaskAll : platform::InterfaceOrientationMaskPortrait;
}

bool AppAdditions::shouldAutorotate() {
    return isTablet();
}

std::shared_ptr<PluginSplitViewController> AppAdditions::getActiveSplitView() {
    auto nav = mainNavigation();
    return nav ? std::dynamic_pointer_cast<PluginSplitViewController>(nav->topViewController()) : nullptr;
}

void AppAdditions::pushControllerOrSetDetailsDidSelectRow(platform::ViewController& self,
                                                          std::shared_ptr<platform::ViewController> screen,
                                                          bool* didSelectRow) {
    if (isTablet()) {
        if (auto split = getActiveSplitView()) {
            if (auto detail = std::dynamic_pointer_cast<platform::NavigationController>(
                    split->detailViewController())) {
                detail->popToRootViewControllerAnimated(false);
                detail->pushViewController(std::move(screen), false);
            }
        }
        if (didSelectRow) *didSelectRow = false;
        return;
    }
    if (auto nav = self.navigationController()) nav->pushViewController(std::move(screen), true);
}

void AppAdditions::popSplitDetailsController() {
    if (!isTablet()) return;
    auto split = getActiveSplitView();
    auto detail =
        split ? std::dynamic_pointer_cast<platform::NavigationController>(split->detailViewController())
              : nullptr;
    if (detail) detail->popToRootViewControllerAnimated(true);
}

std::shared_ptr<platform::PopoverController>
AppAdditions::pushOrPopoverForWithDelegateSourceButtonAndNavControl(
    platform::ViewController& self, std::shared_ptr<platform::ViewController> screen,
    std::weak_ptr<platform::PopoverControllerDelegate> delegate,
    const std::shared_ptr<platform::NavigationController>& nav) {
    if (isTablet()) {
        auto popover = std::make_shared<platform::PopoverController>(std::move(screen));
        popover->setBackgroundColor(platform::Color::fromRgb(255, 255, 255));
        popover->setDelegate(std::move(delegate));
        // Points at the bar button above the screen's content; this screen
        // layer lays the content under the bars, so the offset counts from
        // where the content begins.
        popover->presentPopoverFromRect(platform::Rect::make(11, self.topLayoutGuideLength() - 55, 50, 50),
                                        self.view(), platform::PopoverArrowDirectionUp, true);
        return popover;
    }
    if (nav) nav->pushViewController(std::move(screen), true);
    return nullptr;
}

std::shared_ptr<platform::ViewController> AppAdditions::pushJobHistory(platform::ViewController& self,
                                                                       bool push) {
    auto jobs = ScreenCatalogue::shared().make("JobHistoryViewController");
    auto opened = jobs;
    if (isTablet()) {
        auto nav = mainNavigation();
        // Printed from a sheet over a screen of the main stack (the photo
        // source's split view) that the pop to the dashboard takes away:
        // the sheet would stay behind with nobody to close it. It closes
        // first, and the list opens in a sheet of its own over the
        // dashboard, with its way out, as the dashboard's button opens it.
        auto own = self.navigationController();
        const auto ownPresenter = own ? own->presentingViewController() : nullptr;
        if (push && ownPresenter && nav && !nav->viewControllers().empty()) {
            auto root = nav->viewControllers().front();
            // By its presenter: the sheet's own stack would close only a
            // sheet presented from within it.
            ownPresenter->dismissViewController(false);
            nav->popToRootViewControllerAnimated(false);
            showMainBarUnlessSplit(nav, true);
            presentModalNavigationController(*root, std::move(jobs));
            return opened;
        }
        if (nav) {
            nav->popToRootViewControllerAnimated(false);
            showMainBarUnlessSplit(nav, true);
        }
        if (push) {
            if (own) own->pushViewController(std::move(jobs), true);
        } else {
            presentModalNavigationController(self, std::move(jobs));
        }
        return opened;
    }
    if (auto own = self.navigationController()) {
        own->popToRootViewControllerAnimated(false);
        own->pushViewController(std::move(jobs), true);
    }
    return opened;
}

void AppAdditions::setBackButton(platform::ViewController& self, std::function<void()> action) {
    self.navigationItem().hidesBackButton = true;
    auto item = InterfaceHelper::barButtonWithImageAndActionForTarget(
        "btn_top_back_", [action = std::move(action)](platform::BarButtonItem&) { action(); });
    item->setTitle("Back");
    self.navigationItem().leftBarButtonItem = std::move(item);
}

bool AppAdditions::openOutside(const std::string& url) {
    if (!platform::Application::sharedApplication().openURL(url)) return false;
    platform::dispatchAsyncMain([] {
        auto& app = platform::Application::sharedApplication();
        if (app.applicationState() == platform::ApplicationState::Active)
            app.setApplicationState(platform::ApplicationState::Background);
    });
    return true;
}

void AppAdditions::backForce(platform::ViewController& self) {
    auto own = self.navigationController();
    const bool isRoot =
        own && !own->viewControllers().empty() && own->viewControllers().front().get() == &self;
    if (isRoot || !own) {
        auto nav = mainNavigation();
        if (!nav) return;
        if (!takenFromUnder(*nav, self)) {
            nav->popViewControllerAnimated(true);
            showMainBarUnlessSplit(nav, true);
        }
        return;
    }
    if (!takenFromUnder(*own, self)) own->popViewControllerAnimated(true);
}

std::shared_ptr<platform::View> AppAdditions::viewOnTop(platform::ViewController& self) {
    auto top = platform::Application::sharedApplication().topViewController();
    return top ? top->view() : self.view();
}

bool AppAdditions::isStillOnItsStack(const platform::ViewController& self) {
    auto nav = self.navigationController();
    if (!nav || !nav->isInWindowHierarchy()) return false;
    const auto& stack = nav->viewControllers();
    return std::any_of(stack.begin(), stack.end(),
                       [&self](const auto& screen) { return screen.get() == &self; });
}

void AppAdditions::backDismiss(platform::ViewController& self) {
    if (isTablet()) {
        self.dismissViewController(true);
        return;
    }
    if (auto own = self.navigationController()) own->popViewControllerAnimated(true);
}

void AppAdditions::forceHome(platform::ViewController& self, bool animated) {
    if (isTablet()) {
        auto keep = self.selfAs<platform::ViewController>();
        const bool presentation = self.presentedViewController() || self.presentingViewController();
        // Every sheet of the window goes, not only this screen's own: one
        // left up would stand over the dashboard with no way back to it.
        dismissSheetsOfTheWindow(animated);
        if (presentation) {
            // A presentation of a popover's screen, which the window's sheets
            // did not take: the whole of it, from the screen that began it.
            auto first = self.presentingViewController();
            while (first && first->presentingViewController()) first = first->presentingViewController();
            if (first && first->presentedViewController()) {
                first->dismissViewController(animated);
            } else if (!first && self.presentedViewController()) {
                self.dismissViewController(animated);
            }
            if (auto own = self.navigationController()) own->popToRootViewControllerAnimated(false);
        }
        if (auto nav = mainNavigation()) {
            nav->popToRootViewControllerAnimated(animated);
            nav->setNavigationBarHidden(false, animated);
        }
        // A popover or an action sheet of a screen that went (a source's
        // menu) goes with it; the settings' popover of the dashboard stays.
        platform::Application::sharedApplication().dismissPopoversLeftBehind(animated);
        return;
    }
    if (auto nav = mainNavigation()) nav->popToRootViewControllerAnimated(animated);
}

bool AppAdditions::presentModalNavigationController(platform::ViewController& self,
                                                    std::shared_ptr<platform::ViewController> screen) {
    // A sheet always has its way out: a screen that brings no left button of
    // its own gets one that closes the sheet.
    if (screen && !screen->navigationItem().leftBarButtonItem) {
        screen->navigationItem().hidesBackButton = true;
        screen->navigationItem().leftBarButtonItem = InterfaceHelper::barButtonBlueWithTextAndActionForTarget(
            "Close", [weak = std::weak_ptr<platform::ViewController>(screen)](platform::BarButtonItem&) {
                if (auto s = weak.lock()) s->dismissViewController(true);
            });
    }
    auto nav = AppNavigationController::withRoot(std::move(screen));
    nav->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
    return self.presentViewController(nav, true);
}

void AppAdditions::printContentSource(platform::ViewController& self, std::shared_ptr<PrintableContent> item,
                                      const std::string& source) {
    printMultipleContentSource(self, {std::move(item)}, source);
}

namespace {

AppAdditions::PrintEntryWatcher& printEntryWatcher() {
    static AppAdditions::PrintEntryWatcher watcher;
    return watcher;
}

}  // namespace

void AppAdditions::setPrintEntryWatcher(PrintEntryWatcher watcher) {
    printEntryWatcher() = std::move(watcher);
}

namespace {

// The printer selection, or the details of the last used enterprise
// service as its shortcut, with the items to print, opened for `self`.
void openPrinting(platform::ViewController& self, std::vector<std::shared_ptr<PrintableContent>> items,
                  const std::string& source) {
    if (const auto& watcher = printEntryWatcher()) watcher(items, source);
    auto shell = shellServices();
    if (shell) shell->setSourceToPrint(source);
    auto& catalogue = ScreenCatalogue::shared();
    std::shared_ptr<platform::ViewController> next;
    if (auto shortcut = lastUsedEnterpriseService(); shortcut && !publicAccountActivated()) {
        next = catalogue.make("ServiceDetailsViewController");
        if (auto* taker = dynamic_cast<PendingPrint*>(next.get()))
            taker->setPendingPrint(std::move(items), std::move(shortcut), true);
    } else {
        next = catalogue.make("SelectPrinterViewController");
        if (auto* taker = dynamic_cast<PendingPrint*>(next.get())) {
            taker->setPendingPrint(std::move(items), nullptr, false);
            // A picture just taken would be lost by leaving: ask first.
            if (source == kCameraContentSource) taker->setShowConfirmationOnLeaving(true);
        }
    }
    if (AppAdditions::isTablet()) {
        AppAdditions::presentModalNavigationController(self, std::move(next));
    } else if (auto own = self.navigationController()) {
        own->pushViewController(std::move(next), true);
    }
}

// A hand-off from a source that has gone prints nothing: the files made
// for it go with their job folders.
void discardHandOff(const std::vector<std::shared_ptr<PrintableContent>>& items, const std::string& source) {
    std::size_t files = 0;
    for (const auto& item : items) {
        if (item && !item->url().empty() && LMFileManager::discardDownloadFolder(item->url())) ++files;
    }
    platform::Log::info(platform::LogCategory::App,
                        source + ": nothing is handed to printing, the source has gone; " +
                            std::to_string(files) + " file(s) removed with their job folders");
}

}  // namespace

void AppAdditions::printMultipleContentSource(platform::ViewController& self,
                                              std::vector<std::shared_ptr<PrintableContent>> items,
                                              const std::string& source) {
    // A content source's work may end while a job's details cover it, or
    // after it has gone: the source's screen decides when the printing
    // opens. Anything else (tests, the dashboard's "open in" once home)
    // opens it at once.
    auto* plugin = dynamic_cast<PluginViewController*>(&self);
    if (!plugin) {
        openPrinting(self, std::move(items), source);
        return;
    }
    auto handed = std::make_shared<std::vector<std::shared_ptr<PrintableContent>>>(std::move(items));
    plugin->whenShown(
        [weak = plugin->weakSelf<platform::ViewController>(), handed, source] {
            if (auto screen = weak.lock()) openPrinting(*screen, std::move(*handed), source);
        },
        [handed, source] { discardHandOff(*handed, source); });
}

}  // namespace lumora
