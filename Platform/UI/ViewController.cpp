#include "Platform/UI/ViewController.h"

#include <algorithm>
#include <utility>

#include "Platform/Foundation/Log.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/InterfaceLoader.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/ScreenOrder.h"
#include "Platform/UI/Storyboard.h"
#include "Platform/UI/Window.h"

namespace platform {

namespace {
// A screen as a log line names it: a container with the screen it shows.
std::string nameForLog(const ViewController& screen) {
    auto name = screen.className();
    if (auto shown = screen.visibleChildViewController()) name += " (" + shown->className() + ")";
    return name;
}

// For the log line of a screen that is not shown, though it stands in a
// layer: the container that covers or hides it on the way up (a stack with
// another screen on top, a split view hiding the pane).
std::string whereHidden(const ViewController& screen) {
    std::shared_ptr<const ViewController> child = screen.shared_from_this();
    while (auto parent = child->parentViewController()) {
        const auto shown = parent->shownChildViewControllers();
        if (std::find(shown.begin(), shown.end(), child) == shown.end()) return " in " + nameForLog(*parent);
        child = std::move(parent);
    }
    return {};
}

// Screens begin appearing inside other screens' appearance (a container's
// children, the panes of a split view): only the outermost lays the tree
// out, from the top down, once everyone has heard will-appear.
int appearanceDepth = 0;

// Where a view's top lies in the tree it hangs from (the window's
// coordinates for a view in a window), and whether that tree is a window.
std::pair<double, bool> placeOfView(const View* view) {
    double y = 0;
    const View* root = nullptr;
    for (const View* v = view; v; v = v->superview()) {
        y += v->frame().minY();
        root = v;
    }
    return {y, dynamic_cast<const Window*>(root) != nullptr};
}

}  // namespace

ViewController::ViewController() {
    assertMainThread();
}

ViewController::ViewController(std::string interfaceName) : interfaceName_(std::move(interfaceName)) {
    assertMainThread();
}

ViewController::~ViewController() {
    if (view_ && view_->controller_ == this) view_->controller_ = nullptr;
}

void ViewController::setView(std::shared_ptr<View> view) {
    if (view_ && view_->controller_ == this) view_->controller_ = nullptr;
    view_ = std::move(view);
    if (view_) view_->controller_ = this;
    laidOutTop_.reset();
}

std::shared_ptr<View> ViewController::view() {
    assertMainThread();
    if (!view_ && !loadingView_) {
        loadingView_ = true;
        loadView();
        if (!view_) setView(std::make_shared<View>(Application::sharedApplication().screenBounds()));
        // A storyboard scene adds its static cells and its segue triggers.
        if (storyboard_) storyboard_->sceneDidLoadView(*this);
        loadingView_ = false;
        // The outlets of a screen whose file failed are null: its own code
        // never runs on them (see ViewController.h).
        if (!interfaceError_) viewDidLoad();
    }
    // Asked again from inside loadView: a view that is not there yet.
    if (!view_) return std::make_shared<View>();
    return view_;
}

void ViewController::loadView() {
    Rect screen = Application::sharedApplication().screenBounds();
    if (interfaceName_.empty()) {
        setView(std::make_shared<View>(screen));
        return;
    }
    InterfaceBindings bindings;
    bindInterface(bindings);
    auto loaded = InterfaceLoader::loadNamed(interfaceName_, bindings);
    if (loaded.error) {
        interfaceError_ = loaded.error;
        setView(InterfaceLoader::errorView(interfaceName_, screen));
        return;
    }
    setView(loaded.objects.front());
}

void ViewController::layoutViewIfNeeded() {
    assertMainThread();
    // The view's own pass (a container's children setting frames back) is
    // already under way.
    if (layingOut_) return;
    auto keep = weak_from_this().lock();
    auto v = view();
    const double top = topLayoutGuideLength();
    const bool newInset = laidOutTop_ != top;
    if (!newInset && !v->needsLayoutInTree()) {
        // Nothing of this screen changed; the screens inside it may have.
        v->layOutTree();
        return;
    }
    layingOut_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{layingOut_};
    laidOutTop_ = top;
    if (newInset) v->setNeedsLayout();
    if (!interfaceError_) viewWillLayoutSubviews();
    v->layOutTree();
    if (!interfaceError_) viewDidLayoutSubviews();
}

void ViewController::layOutFromSuperview() {
    if (hasAppeared_) {
        layoutViewIfNeeded();
    } else if (view_) {
        view_->layOutTree();
    }
}

void ViewController::viewGeometryDidChange() {
    if (appearance_ == AppearanceState::Appeared) layoutViewIfNeeded();
}

double ViewController::topLayoutGuideLength() const {
    // Where the view lies, or for a view of a stack that is not in it yet,
    // where it is going to lie.
    const View* anchor = view_.get();
    // The stacks around the screen whose views hold that place.
    std::vector<std::shared_ptr<NavigationController>> stacks;
    for (auto p = parentViewController(); p; p = p->parentViewController()) {
        auto nav = std::dynamic_pointer_cast<NavigationController>(p);
        const auto stackView = nav ? nav->viewIfLoaded() : nullptr;
        if (!stackView) continue;
        if (anchor && anchor->isDescendantOfView(stackView.get())) {
            stacks.push_back(nav);
        } else if (stacks.empty() && (!anchor || !anchor->superview())) {
            anchor = stackView.get();
            stacks.push_back(nav);
        }
    }
    const auto [y, inWindow] = placeOfView(anchor);
    double bottom = inWindow ? Application::sharedApplication().statusBarHeight() : 0;
    for (const auto& nav : stacks) {
        if (nav->isNavigationBarHidden()) continue;
        bottom =
            std::max(bottom, placeOfView(nav->viewIfLoaded().get()).first + nav->navigationBarFrame().maxY());
    }
    return std::max(0.0, bottom - y);
}

void ViewController::setTitle(std::string title) {
    title_ = title;
    navigationItem_.title = std::move(title);
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    for (auto p = parentViewController(); p; p = p->parentViewController()) {
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(p)) return nav;
    }
    return nullptr;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
    if (auto p = presenting_.lock()) return p;
    auto parent = parentViewController();
    return parent ? parent->presentingViewController() : nullptr;
}

bool ViewController::isShown() const {
    return ScreenOrder::isShown(*this);
}

bool ViewController::isInWindowHierarchy() const {
    return ScreenOrder::holds(*this);
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    assertMainThread();
    auto self = shared_from_this();
    if (appearing) {
        if (appearance_ == AppearanceState::Appeared || appearance_ == AppearanceState::Appearing) return;
        view();
        appearance_ = AppearanceState::Appearing;
        transitionAnimated_ = animated;
        if (!interfaceError_) {
            prepareToAppear();
            viewWillAppear(animated);
        }
        hasAppeared_ = true;
    } else {
        if (appearance_ == AppearanceState::Disappeared || appearance_ == AppearanceState::Disappearing)
            return;
        appearance_ = AppearanceState::Disappearing;
        transitionAnimated_ = animated;
        if (!interfaceError_) viewWillDisappear(animated);
    }
    {
        ++appearanceDepth;
        struct Leave {
            ~Leave() { --appearanceDepth; }
        } leave;
        for (auto& child : shownChildViewControllers()) child->beginAppearanceTransition(appearing, animated);
    }
    if (appearing && appearanceDepth == 0) layoutViewIfNeeded();
}

void ViewController::endAppearanceTransition() {
    assertMainThread();
    auto self = shared_from_this();
    if (appearance_ == AppearanceState::Appearing) {
        // A view put in place after will-appear lays out there before the
        // screen hears that it appeared.
        layoutViewIfNeeded();
        appearance_ = AppearanceState::Appeared;
        if (!interfaceError_) viewDidAppear(transitionAnimated_);
    } else if (appearance_ == AppearanceState::Disappearing) {
        appearance_ = AppearanceState::Disappeared;
        if (!interfaceError_) viewDidDisappear(transitionAnimated_);
    } else {
        return;
    }
    for (auto& child : shownChildViewControllers()) child->endAppearanceTransition();
    // What the screen put in front of itself follows it.
    Application::sharedApplication().screensMoved();
}

std::vector<std::shared_ptr<ViewController>> ViewController::shownChildViewControllers() const {
    if (auto child = visibleChildViewController()) return {child};
    return {};
}

InterfaceOrientationMask ViewController::supportedInterfaceOrientations() const {
    return DeviceState::current().isPad() ? InterfaceOrientationMaskAll
                                          : InterfaceOrientationMaskAllButUpsideDown;
}

InterfaceOrientation ViewController::interfaceOrientation() const {
    return Application::sharedApplication().interfaceOrientation();
}

bool ViewController::performSegueWithIdentifier(const std::string& identifier, View* sender) {
    assertMainThread();
    if (!storyboard_) return false;
    return storyboard_->performSegue(*this, identifier, sender, false);
}

void ViewController::rotationPhase(int phase, InterfaceOrientation orientation, double duration) {
    // A screen whose file failed hears nothing.
    if (interfaceError_) return;
    auto self = shared_from_this();
    switch (phase) {
        case 0:
            willRotateToInterfaceOrientation(orientation, duration);
            break;
        case 1:
            willAnimateRotationToInterfaceOrientation(orientation, duration);
            break;
        default:
            didRotateFromInterfaceOrientation(orientation);
            break;
    }
}

std::shared_ptr<ViewController> ViewController::presentationContext() {
    auto context = shared_from_this();
    const auto& popovers = Application::sharedApplication().visiblePopovers();
    while (true) {
        // A popover's content heads a layer of its own, also a split view's
        // master shown in one.
        if (std::any_of(popovers.begin(), popovers.end(),
                        [&](const auto& popover) { return popover->contentViewController() == context; }))
            return context;
        auto parent = context->parentViewController();
        if (!parent) return context;
        context = std::move(parent);
    }
}

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
    if (presented_) return presented_;
    // The sheet this screen asked for, while its context still presents it.
    auto asked = asked_.lock();
    if (!asked || asked->asker_.lock().get() != this) return nullptr;
    auto context = asked->presenting_.lock();
    return context && context->presented_ == asked ? asked : nullptr;
}

Rect ViewController::presentedFrameIn(Rect window) const {
    if (!DeviceState::current().isPad() || presentationStyle_ == ModalPresentationStyle::FullScreen)
        return window;
    Size sheet =
        presentationStyle_ == ModalPresentationStyle::FormSheet ? Size{540, 620} : Size{768, window.height()};
    sheet.width = std::min(sheet.width, window.width());
    sheet.height = std::min(sheet.height, window.height());
    return Rect::make((window.width() - sheet.width) / 2, (window.height() - sheet.height) / 2, sheet.width,
                      sheet.height);
}

bool ViewController::presentViewController(std::shared_ptr<ViewController> vc, bool animated,
                                           std::function<void()> completion) {
    assertMainThread();
    const bool itself = vc.get() == this;
    // A screen the person does not see presents nothing: one covered in its
    // stack or in a hidden pane, and one whose layer has gone (popped from
    // its stack, a split view's pane taken away with it, a hidden popover's
    // content), whose sheet would hear that it appeared, and run, where
    // nobody sees it.
    const bool hidden = vc && !itself && !isShown();
    const bool gone = hidden && !isInWindowHierarchy();
    const bool elsewhere = vc && (vc->presentingViewController() || vc->parentViewController() ||
                                  Application::sharedApplication().keyWindow()->rootViewController() == vc);
    auto context = vc && !itself && !hidden ? presentationContext() : nullptr;
    const auto up = context ? context->presented_ : nullptr;
    if (!vc || itself || hidden || elsewhere || up) {
        // Refused as the device refuses it, and logged as it logs it: the
        // screen the caller meant to show is otherwise lost without a word.
        // The sheet up is named with the screen that asked for it.
        auto asker = up ? up->asker_.lock() : nullptr;
        if (up && !asker) asker = context;
        std::string why = !vc                   ? "nothing to present"
                          : itself              ? "a screen cannot present itself"
                          : gone                ? std::string("it is not on screen")
                          : hidden              ? "it is not shown" + whereHidden(*this)
                          : asker.get() == this ? "it already presents " + nameForLog(*up)
                          : elsewhere           ? "that screen is shown elsewhere"
                                                : nameForLog(*asker) + " already presents " + nameForLog(*up);
        Log::warning(LogCategory::App, nameForLog(*this) + " did not present " +
                                           (vc ? nameForLog(*vc) : std::string("a screen")) + ": " + why);
        return false;
    }
    auto self = shared_from_this();
    context->presented_ = vc;
    vc->presenting_ = context;
    vc->asker_ = self;
    asked_ = vc;
    bool covering = context->appearance_ == AppearanceState::Appeared;
    vc->view();
    // In the window (a popover's content's sheet too, in front of that
    // popover), in place before it hears will-appear, so that it lays out
    // where it lies.
    auto window = Application::sharedApplication().keyWindow();
    vc->view()->setFrame(vc->presentedFrameIn(window->bounds()));
    if (vc->view()->frame() != window->bounds()) {
        // A tablet's sheet shows its content within its frame, as the
        // device's does: what slides past its edge (a banner leaving at
        // its foot) is not drawn over the dimmed screens around it.
        vc->view()->setClipsToBounds(true);
        vc->dimmingView_ = std::make_shared<SheetDimmingView>(window->bounds());
        vc->dimmingView_->setBackgroundColor(Color{0, 0, 0, 102});
        vc->dimmingView_->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
        window->addSubview(vc->dimmingView_);
    }
    window->addSubview(vc->view());
    if (covering) context->beginAppearanceTransition(false, animated);
    vc->beginAppearanceTransition(true, animated);
    if (covering) context->endAppearanceTransition();
    vc->endAppearanceTransition();
    // The screen that decides the orientation may be another now.
    Application::sharedApplication().attemptRotationToDeviceOrientation();
    if (completion) completion();
    return true;
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    assertMainThread();
    auto self = shared_from_this();
    if (!presented_) {
        // Not a context: the sheet it asked for goes (by its context), never
        // the sheet it stands in while that one is up; with nothing asked,
        // the sheet it stands in.
        auto asked = presentedViewController();
        auto presenter = asked ? asked->presenting_.lock() : presentingViewController();
        if (presenter) presenter->dismissViewController(animated, std::move(completion));
        return;
    }
    // The chain of presented screens above this one; the last is on top.
    std::vector<std::shared_ptr<ViewController>> chain;
    for (auto p = presented_; p; p = p->presented_) chain.push_back(p);
    auto leaving = chain.back();
    bool uncovering = isShown();
    leaving->beginAppearanceTransition(false, animated);
    if (uncovering) beginAppearanceTransition(true, animated);
    for (auto& p : chain) {
        if (p->isViewLoaded()) p->view()->removeFromSuperview();
        if (p->dimmingView_) p->dimmingView_->removeFromSuperview();
        p->dimmingView_.reset();
    }
    presented_.reset();
    for (auto& p : chain) {
        p->presenting_.reset();
        p->asker_.reset();
        p->presented_.reset();
    }
    leaving->endAppearanceTransition();
    if (uncovering) endAppearanceTransition();
    // Every screen the dismissal took hears it, covered sheets too, front
    // first: each heard its disappearance already, as it went or as it was
    // covered.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        for (const auto& screen : ScreenOrder::shownIn(*it)) {
            if (!screen->interfaceError_) screen->viewWasDismissed();
        }
    }
    // The screen that decides the orientation may be another now.
    if (uncovering) Application::sharedApplication().attemptRotationToDeviceOrientation();
    if (completion) completion();
}

}  // namespace platform
