// The Dropbox browser's sign-in: the Connect panel, the sign-in run around
// it and what follows a link or its failure.
#include "App/Kit/Screens/ShellServices.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/Application.h"
#include "Sources/CloudStorage/Dropbox/DropboxAuthenticationView.h"
#include "Sources/CloudStorage/Dropbox/DropboxPluginViewController.h"

namespace lumora {

// A linked account starts again at the root. The stack is emptied first, so "/" is its one entry
// and back() from there leaves the screen rather than a folder. Without a link the Connect panel
// is shown.
void DropboxPluginViewController::loadData() {
    auto* holder = manager();
    if (holder && holder->isLinked()) {
        dbAuthenticating_ = false;
        foldersStack_.clear();
        pushDropboxFolder(std::string("/"));
        return;
    }
    if (holder) holder->unlinkAll();
    showLoginView();
}

void DropboxPluginViewController::makeLoginView() {
    dropboxAuthView_ = DropboxAuthenticationView::viewFromNib();
    if (!dropboxAuthView_) return;
    auto panel = dropboxAuthView_->view();
    panel->setFrame(view()->bounds());
    panel->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth |
                               platform::ViewAutoresizingFlexibleHeight);
    view()->addSubview(panel);
    // The panel belongs to this screen and its button keeps the action, so a strong pointer here
    // would form a cycle and keep both alive.
    auto weak = weakSelf<DropboxPluginViewController>();
    dropboxAuthView_->loginButton()->addAction(platform::ControlEventTouchUpInside,
                                               [weak](platform::Control&) {
                                                   if (auto self = weak.lock()) self->loginPressed();
                                               });
    dropboxAuthView_->description()->setText(platform::localizedString("hint90"));
}

void DropboxPluginViewController::showLoginView() {
    dbAuthenticating_ = false;
    emptyView()->setHidden(true);
    hideTable();
    // The old panel must leave the view before makeLoginView replaces the pointer to it;
    // afterwards nothing here could remove it.
    if (dropboxAuthView_) dropboxAuthView_->view()->removeFromSuperview();
    makeLoginView();
    if (dropboxAuthView_) {
        dropboxAuthView_->view()->setHidden(false);
        dropboxAuthView_->title()->setText(platform::localizedString("hint85"));
    }
    closeLoadingBar();
    hideSelectedCount();
}

void DropboxPluginViewController::loginPressed() {
    // Set before the link is checked, because applicationDidBecomeActive returns at once when this
    // is false.
    dbAuthenticating_ = true;
    auto* holder = manager();
    if (holder && holder->isLinked()) {
        applicationDidBecomeActive();
        return;
    }
    if (holder) holder->linkFromController(*this);
}

// Settles a sign-in begun by loginPressed, whichever caller notices its end first. The flag keeps
// an ordinary return to the app from throwing the user back to the root. If the account is still
// not linked by then, the attempt counts as failed.
void DropboxPluginViewController::applicationDidBecomeActive() {
    if (!dbAuthenticating_) return;
    auto* holder = manager();
    if (holder && holder->isLinked()) {
        dbAuthenticating_ = false;
        if (dropboxAuthView_) dropboxAuthView_->view()->setHidden(true);
        emptyView()->setHidden(true);
        showTable();
        foldersStack_.clear();
        pushDropboxFolder(std::string("/"));
        return;
    }
    showAuthenticationFailView();
}

// Keeps a panel that already exists, where showLoginView builds a new one. The rows are emptied
// and the table reloaded, so no files of the lost session remain behind the panel.
void DropboxPluginViewController::showAuthenticationFailView() {
    dbAuthenticating_ = false;
    emptyView()->setHidden(true);
    hideTable();
    filesArray_.clear();
    iTunesSharedTableView()->reloadData();
    if (!dropboxAuthView_) makeLoginView();
    if (dropboxAuthView_) {
        dropboxAuthView_->view()->setHidden(false);
        dropboxAuthView_->showAuthenticationFail();
    }
    closeLoadingBar();
    hideSelectedCount();
}

void DropboxPluginViewController::sessionDidReceiveAuthorizationFailure(platform::DropboxSession&,
                                                                        const std::string&) {
    // Both flags fall before the load is abandoned, so a progress report or file that still
    // arrives moves no bar and continues no run.
    loadingPrint_ = false;
    loadingPreview_ = false;
    closeLoadingBar();
    abandonFileLoad();
    if (auto* holder = manager()) holder->unlinkAll();
    showAuthenticationFailView();
}

}  // namespace lumora
