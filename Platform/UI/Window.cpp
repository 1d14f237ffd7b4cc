/*
 * Swaps the window's root screen, running the old and new screens' appearance calls around the
 * view change, and makes the window the application's key window.
 */
#include "Platform/UI/Window.h"

#include "Platform/UI/Application.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/ViewController.h"

namespace platform {

void Window::setRootViewController(std::shared_ptr<ViewController> root) {
    assertMainThread();
    // Setting the current root again sends no appearance calls.
    if (root == root_) return;
    auto old = root_;
    if (old) old->beginAppearanceTransition(false, false);
    root_ = root;
    if (root) {
        auto v = root->view();
        v->setFrame(bounds());
        addSubview(v);
        root->beginAppearanceTransition(true, false);
    }
    if (old) {
        // The loaded check comes first so view() is not called on an unloaded screen; a view since
        // moved to another parent stays there.
        if (old->isViewLoaded() && old->view()->superview() == this) old->view()->removeFromSuperview();
        old->endAppearanceTransition();
    }
    if (root) root->endAppearanceTransition();
}

void Window::makeKeyAndVisible() {
    assertMainThread();
    setHidden(false);
    Application::sharedApplication().setKeyWindow(std::static_pointer_cast<Window>(shared_from_this()));
}

bool Window::isKeyWindow() const {
    return Application::sharedApplication().keyWindow().get() == this;
}

}  // namespace platform
