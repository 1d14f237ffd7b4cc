/*
 * Collects a page's messages on the reporting thread under a mutex until takePage hands them over,
 * and posts each other report as a call on the screen.
 */
#include "Email/Inbox/InboxMailRelay.h"

#include <utility>

#include "Email/Inbox/EmailPluginInboxViewController.h"

namespace lumora {

void InboxMailRelay::newEmailMessage(std::shared_ptr<EmailMessage> message) {
    // Messages reported while the loading flag is off are dropped, so a stopped load adds nothing
    // further to the page.
    if (!loading_->load()) return;
    std::lock_guard lock(mutex_);
    page_.push_back(std::move(message));
}

void InboxMailRelay::connectionError(const std::string& text) {
    post([text](EmailPluginInboxViewController& screen) { screen.showError(text); });
}

void InboxMailRelay::percentUpdate(int percent) {
    post([percent](EmailPluginInboxViewController& screen) { screen.percentUpdateMT(percent); });
}

void InboxMailRelay::downloadCompletePOP3(std::shared_ptr<EmailMessage> message) {
    post([message](EmailPluginInboxViewController& screen) { screen.downloadCompletePOP3MT(message); });
}

void InboxMailRelay::messageError(const std::string& text) {
    post([text](EmailPluginInboxViewController& screen) { screen.messageErrorMT(text); });
}

void InboxMailRelay::clearPage() {
    std::lock_guard lock(mutex_);
    page_.clear();
}

std::vector<std::shared_ptr<EmailMessage>> InboxMailRelay::takePage() {
    std::lock_guard lock(mutex_);
    // The exchange leaves page_ empty, so no message is handed over twice.
    return std::exchange(page_, {});
}

}  // namespace lumora
