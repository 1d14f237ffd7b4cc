// The Box browser's sign-in: the Connect panel, the failure panel and what
// follows a sign-in.
#include "App/Kit/Cloud/BoxManager.h"
#include "App/Kit/Screens/ShellServices.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/Application.h"
#include "Sources/CloudStorage/Box/BoxAuthenticationView.h"
#include "Sources/CloudStorage/Box/BoxPluginViewController.h"

namespace lumora {

namespace {

// Where a view's frame lies in the window.
double windowY(const platform::View& view) {
    // Adds up the frame origins from the view to the topmost ancestor: a view at y 20 in a parent
    // at y 64, itself in a window at 0, gives 84.
    double y = 0;
    for (const auto* v = &view; v != nullptr; v = v->superview()) y += v->frame().origin.y;
    return y;
}

}  // namespace

// Without a manager, or without an active session, the Connect panel is shown; otherwise the
// listing of the root starts straight away.
void BoxPluginViewController::loadData() {
    auto* holder = manager();
    if (holder && holder->isActive()) {
        hideTableAtOnce();
        boxUserDidLogin();
        return;
    }
    showLoginView();
}

// Passing no folder resets the trail, so each call lists the root again, whatever folder was open
// before. The panel is only hidden here; replaceAuthView takes it out when the next one is made.
void BoxPluginViewController::boxUserDidLogin() {
    loadingView()->stop();
    if (boxAuthView_) boxAuthView_->view()->setHidden(true);
    emptyView()->setHidden(true);
    pushBoxFolderFirst(nullptr, true);
}

void BoxPluginViewController::boxUserDidNotLogin() {
    loadingView()->stop();
    emptyView()->setHidden(true);
    showAuthenticationFailView();
}

void BoxPluginViewController::loginPressed() {
    auto* holder = manager();
    if (!holder) return;
    if (holder->isActive()) {
        boxUserDidLogin();
        return;
    }
    // The outcome is not handled here: the observers set up in observeSession call boxUserDidLogin
    // or boxUserDidNotLogin when the session reports.
    holder->login(*this);
}

// Each showing gets a fresh panel, so its button carries one action and a frame moved by the
// failure layout is not carried over. The old panel leaves the view first, or the panels would
// pile up. If the nib gives nothing, boxAuthView_ stays empty, which is why callers test it.
void BoxPluginViewController::replaceAuthView() {
    if (boxAuthView_) boxAuthView_->view()->removeFromSuperview();
    boxAuthView_ = BoxAuthenticationView::viewFromNib();
    if (!boxAuthView_) return;
    auto panel = boxAuthView_->view();
    panel->setFrame(view()->bounds());
    panel->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth |
                               platform::ViewAutoresizingFlexibleHeight);
    view()->addSubview(panel);
    // The screen holds the panel and the panel its button, so a strong reference in the action
    // would close a cycle and keep the screen alive.
    auto weak = weakSelf<BoxPluginViewController>();
    boxAuthView_->loginButton()->addAction(platform::ControlEventTouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock()) self->loginPressed();
    });
}

void BoxPluginViewController::showLoginView() {
    emptyView()->setHidden(true);
    hideTableAtOnce();
    replaceAuthView();
    if (boxAuthView_) {
        boxAuthView_->view()->setHidden(false);
        boxAuthView_->title()->setText(platform::localizedString("connect_boxnet"));
        boxAuthView_->description()->setText(platform::localizedString("kv_not_remove_boxnet_files"));
    }
    closeLoadingBar();
    hideSelectedCount();
}

void BoxPluginViewController::showAuthenticationFailView() {
    showAuthenticationFailViewWithTitleAndDescription(
        platform::localizedString("boxnet_auth_network_failure"),
        platform::localizedString("kv_not_remove_boxnet_files"));
}

void BoxPluginViewController::showAuthenticationFailViewWithTitleAndDescription(
    const std::string& title, const std::string& description) {
    emptyView()->setHidden(true);
    // Both lists are emptied before the reload, so that the table counts no rows. The files in
    // selectedFiles_ are left alone.
    filesArray_.clear();
    itemsCollection_.clear();
    iTunesSharedTableView()->reloadData();
    hideTableAtOnce();
    replaceAuthView();
    if (boxAuthView_) {
        boxAuthView_->title()->setText(title);
        boxAuthView_->description()->setText(description);
        // The button's bottom edge 93 points above the bottom of the screen,
        // wherever the panel's content stands.
        auto button = boxAuthView_->loginButton();
        auto frame = button->frame();
        const double screenHeight = platform::Application::sharedApplication().screenBounds().size.height;
        const double above = button->superview() ? windowY(*button->superview()) : 0;
        // The frame is relative to the button's superview, so that view's place in the window is
        // taken off. With a screen of 800, a button 44 high and a superview at 100, y is 800 - 93
        // - 44 - 100 = 563, and the bottom edge lies at 100 + 563 + 44 = 707, which is 93 above
        // 800.
        frame.origin.y = screenHeight - kFailureButtonBottomGap - frame.size.height - above;
        button->setFrame(frame);
        boxAuthView_->view()->setHidden(false);
        boxAuthView_->loginImage()->setHidden(false);
    }
    closeLoadingBar();
    hideSelectedCount();
}

}  // namespace lumora
