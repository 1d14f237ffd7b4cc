/*
 * Shows a message being composed and reports how the user ended it. The setters write to the
 * message first and refresh copies it into the views, so they work before or after the view loads.
 * Both buttons lead to userFinish, which settles the result against state shared by all composers
 * and then tells the delegate.
 */
#include "Platform/UI/MailComposeViewController.h"

#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/TextView.h"

namespace platform {

namespace {
struct MailState {
    bool canSend = false;
    std::vector<MailMessage> sent;
    std::optional<Error> failure;
};
// Built on the first call, so it does not depend on the order in which other statics are set up.
MailState& state() {
    static MailState s;
    return s;
}
}  // namespace

bool MailComposeViewController::canSendMail() {
    return state().canSend;
}
void MailComposeViewController::setCanSendMail(bool on) {
    state().canSend = on;
}
// The reference is to the live list: later sends add to it and reset empties it.
const std::vector<MailMessage>& MailComposeViewController::sentMessages() {
    return state().sent;
}
void MailComposeViewController::setSendFailureForTesting(std::optional<Error> error) {
    state().failure = std::move(error);
}
void MailComposeViewController::reset() {
    state() = MailState{};
}

std::shared_ptr<MailComposeViewController> MailComposeViewController::create() {
    assertMainThread();
    if (!canSendMail()) return nullptr;
    return std::make_shared<MailComposeViewController>();
}

MailComposeViewController::MailComposeViewController() {
    setTitle("New Message");
}

void MailComposeViewController::loadView() {
    Rect screen = Application::sharedApplication().screenBounds();
    auto root = std::make_shared<View>(screen);
    auto cancel = std::make_shared<Button>(Rect::make(5, 25, 70, 30), ButtonType::System);
    cancel->setTitleForState("Cancel", ControlStateNormal);
    auto send = std::make_shared<Button>(Rect::make(screen.width() - 75, 25, 70, 30), ButtonType::System);
    send->setTitleForState("Send", ControlStateNormal);
    // The buttons live in the composer's own view: hold it weakly.
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    // If the composer is already gone, lock gives null, the cast keeps it null, and the tap does
    // nothing.
    cancel->addAction(ControlEventTouchUpInside, [weakSelf](Control&) {
        if (auto self = std::static_pointer_cast<MailComposeViewController>(weakSelf.lock()))
            self->userFinish(MailComposeResult::Cancelled);
    });
    send->addAction(ControlEventTouchUpInside, [weakSelf](Control&) {
        if (auto self = std::static_pointer_cast<MailComposeViewController>(weakSelf.lock()))
            self->userFinish(MailComposeResult::Sent);
    });
    toLabel_ = std::make_shared<Label>(Rect::make(10, 60, screen.width() - 20, 30));
    subjectLabel_ = std::make_shared<Label>(Rect::make(10, 90, screen.width() - 20, 30));
    // The height leaves 5 below the text: on a screen 480 high it is 350, so the view runs from
    // 125 to 475.
    bodyView_ = std::make_shared<TextView>(Rect::make(5, 125, screen.width() - 10, screen.height() - 130));
    bodyView_->setEditable(true);
    for (const std::shared_ptr<View>& v :
         std::vector<std::shared_ptr<View>>{cancel, send, toLabel_, subjectLabel_, bodyView_})
        root->addSubview(v);
    setView(root);
    // Fills in whatever the setters stored before the view existed.
    refresh();
}

void MailComposeViewController::refresh() {
    if (!isViewLoaded() || !toLabel_) return;
    std::string to = "To: ";
    // Recipients "a" and "b" give "To: a, b"; an empty list leaves just the prefix.
    for (std::size_t i = 0; i < message_.toRecipients.size(); ++i)
        to += (i ? ", " : "") + message_.toRecipients[i];
    toLabel_->setText(to);
    subjectLabel_->setText("Subject: " + message_.subject);
    bodyView_->setText(message_.body);
}

void MailComposeViewController::setSubject(std::string subject) {
    message_.subject = std::move(subject);
    refresh();
}

void MailComposeViewController::setToRecipients(std::vector<std::string> recipients) {
    message_.toRecipients = std::move(recipients);
    refresh();
}

void MailComposeViewController::setMessageBody(std::string body, bool isHtml) {
    message_.body = std::move(body);
    message_.isHtml = isHtml;
    refresh();
}

bool MailComposeViewController::userFinish(MailComposeResult result) {
    assertMainThread();
    if (finished_) return false;
    // Set before the delegate is called, so a second end from inside its callback returns false.
    finished_ = true;
    // Keeps the composer alive until the return, even if the delegate drops the last other
    // reference. The composer must be owned by a shared_ptr, or shared_from_this throws.
    auto self = std::static_pointer_cast<MailComposeViewController>(shared_from_this());
    std::optional<Error> error;
    if (result == MailComposeResult::Sent) {
        // The failure is not used up here: each later send fails too, until it is cleared or
        // reset. A failed message is not recorded.
        if (state().failure) {
            result = MailComposeResult::Failed;
            error = state().failure;
        } else {
            state().sent.push_back(message_);
        }
    }
    if (auto d = mailComposeDelegate()) d->mailComposeControllerDidFinish(*this, result, error);
    return true;
}

}  // namespace platform
