#include "Platform/UI/ViewController.h"

#include <algorithm>

#include "Platform/UI/Application.h"
#include "Platform/UI/InterfaceLoader.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Storyboard.h"
#include "Platform/UI/Window.h"

namespace platform {

namespace {
// A sheet on a tablet, centred in the window; the whole window otherwise.
Rect presentedFrame(const ViewController& vc, Rect window) {
    if (!DeviceState::current().isPad() || vc.modalPresentationStyle() == ModalPresentationStyle::FullScreen)
        return window;
    Size sheet = vc.modalPresentationStyle() == ModalPresentationStyle::FormSheet
                     ? Size{540, 620}
                     : Size{768, window.height()};
    sheet.width = std::min(sheet.width, window.width());
    sheet.height = std::min(sheet.height, window.height());
    return Rect::make((window.width() - sheet.width) / 2, (window.height() - sheet.height) / 2, sheet.width,
                      sheet.height);
}
}  // namespace

ViewController::ViewController() {
    assertMainThread();
}

ViewController::ViewController(std::string interfaceName) : interfaceName_(std::move(interfaceName)) {
    assertMainThread();
}

ViewController::~ViewController() = default;

std::shared_ptr<View> ViewController::view() {
    assertMainThread();
    if (!view_ && !loadingView_) {
        loadingView_ = true;
        loadView();
        if (!view_) view_ = std::make_shared<View>(Application::sharedApplication().screenBounds());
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
    auto v = view();
    if (!v->needsLayoutInTree()) return;
    if (!interfaceError_) viewWillLayoutSubviews();
    v->layoutIfNeeded();
    if (!interfaceError_) viewDidLayoutSubviews();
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

bool ViewController::isInWindowHierarchy() const {
    const ViewController* root = this;
    while (auto p = root->parentViewController()) root = p.get();
    if (Application::sharedApplication().keyWindow()->rootViewController().get() == root) return true;
    auto presenter = root->presenting_.lock();
    return presenter && presenter->isInWindowHierarchy();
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
        layoutViewIfNeeded();
    } else {
        if (appearance_ == AppearanceState::Disappeared || appearance_ == AppearanceState::Disappearing)
            return;
        appearance_ = AppearanceState::Disappearing;
        transitionAnimated_ = animated;
        if (!interfaceError_) viewWillDisappear(animated);
    }
    for (auto& child : shownChildViewControllers()) child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition() {
    assertMainThread();
    auto self = shared_from_this();
    if (appearance_ == AppearanceState::Appearing) {
        appearance_ = AppearanceState::Appeared;
        if (!interfaceError_) viewDidAppear(transitionAnimated_);
    } else if (appearance_ == AppearanceState::Disappearing) {
        appearance_ = AppearanceState::Disappeared;
        if (!interfaceError_) viewDidDisappear(transitionAnimated_);
    } else {
        return;
    }
    for (auto& child : shownChildViewControllers()) child->endAppearanceTransition();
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
    switch (phase) {
        case 0:
            willRotateToInterfaceOrientation(orientation, duration);
            break;
        case 1:
            // The new bounds are in place before the animation: every shown
            // screen lays out, whatever its view tree already did.
            if (isViewLoaded()) {
                viewWillLayoutSubviews();
                view()->layoutIfNeeded();
                viewDidLayoutSubviews();
            }
            willAnimateRotationToInterfaceOrientation(orientation, duration);
            break;
        default:
            didRotateFromInterfaceOrientation(orientation);
            break;
    }
}

void ViewController::forwardRotation(int phase, InterfaceOrientation orientation, double duration) {
    auto self = shared_from_this();
    // A screen whose file failed hears nothing.
    if (!interfaceError_) rotationPhase(phase, orientation, duration);
    for (auto& child : shownChildViewControllers()) child->forwardRotation(phase, orientation, duration);
    if (presented_) presented_->forwardRotation(phase, orientation, duration);
}

void ViewController::forwardMemoryWarning() {
    auto self = shared_from_this();
    if (!interfaceError_) didReceiveMemoryWarning();
    for (auto& child : shownChildViewControllers()) child->forwardMemoryWarning();
    if (presented_) presented_->forwardMemoryWarning();
}

std::vector<std::shared_ptr<ViewController>> ViewController::presentedChain() {
    std::vector<std::shared_ptr<ViewController>> out;
    auto vc = shared_from_this();
    while (vc) {
        if (auto p = vc->presented_) {
            out.push_back(p);
            vc = p;
        } else {
            vc = vc->visibleChildViewController();
        }
    }
    return out;
}

bool ViewController::presentViewController(std::shared_ptr<ViewController> vc, bool animated,
                                           std::function<void()> completion) {
    assertMainThread();
    if (!vc || vc.get() == this || presented_ || vc->presentingViewController() || vc->parentViewController())
        return false;
    auto self = shared_from_this();
    presented_ = vc;
    vc->presenting_ = self;
    bool covering = appearance_ == AppearanceState::Appeared && isInWindowHierarchy();
    vc->view();
    if (covering) beginAppearanceTransition(false, animated);
    vc->beginAppearanceTransition(true, animated);
    if (isInWindowHierarchy()) {
        auto window = Application::sharedApplication().keyWindow();
        vc->view()->setFrame(presentedFrame(*vc, window->bounds()));
        window->addSubview(vc->view());
    }
    if (covering) endAppearanceTransition();
    vc->endAppearanceTransition();
    if (completion) completion();
    return true;
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    assertMainThread();
    auto self = shared_from_this();
    if (!presented_) {
        if (auto presenter = presentingViewController())
            presenter->dismissViewController(animated, std::move(completion));
        return;
    }
    // The chain of presented screens above this one; the last is on top.
    std::vector<std::shared_ptr<ViewController>> chain;
    for (auto p = presented_; p; p = p->presented_) chain.push_back(p);
    auto leaving = chain.back();
    bool uncovering = isInWindowHierarchy();
    leaving->beginAppearanceTransition(false, animated);
    if (uncovering) beginAppearanceTransition(true, animated);
    for (auto& p : chain) {
        if (p->isViewLoaded()) p->view()->removeFromSuperview();
    }
    presented_.reset();
    for (auto& p : chain) {
        p->presenting_.reset();
        p->presented_.reset();
    }
    leaving->endAppearanceTransition();
    if (uncovering) endAppearanceTransition();
    if (completion) completion();
}

}  // namespace platform
