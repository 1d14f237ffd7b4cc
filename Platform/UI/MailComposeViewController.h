#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/UI/ViewController.h"

namespace platform {

class Button;
class Label;
class MailComposeViewController;
class TextView;

enum class MailComposeResult { Cancelled, Saved, Sent, Failed };

// A message the composer sent (kept by the stand-in in place of a mail
// account's outbox).
struct MailMessage {
    std::string subject;
    std::vector<std::string> toRecipients;
    std::string body;
    bool isHtml = false;
    bool operator==(const MailMessage&) const = default;
};

// Told once, when the user ends the composer; the delegate dismisses it.
class MailComposeViewControllerDelegate {
public:
    virtual ~MailComposeViewControllerDelegate() = default;
    virtual void mailComposeControllerDidFinish(MailComposeViewController&, MailComposeResult,
                                                const std::optional<Error>&) {}
};

// The system's mail screen. A device without a mail account cannot make
// one: create() answers nothing unless canSendMail (off until a test or the
// runner turns it on). Its view shows the fields and two buttons, "Cancel"
// and "Send"; a tap on either ends the composer (Send records the message,
// or fails with the error set by setSendFailureForTesting) and tells the
// delegate. Main thread only.
class MailComposeViewController : public ViewController {
public:
    static bool canSendMail();
    static void setCanSendMail(bool on);
    static std::shared_ptr<MailComposeViewController> create();
    // Messages sent since the last reset, oldest first.
    static const std::vector<MailMessage>& sentMessages();
    static void setSendFailureForTesting(std::optional<Error> error);
    // Cannot send, nothing sent, no failure set (Application::reset).
    static void reset();

    std::string className() const override { return "MailComposeViewController"; }

    void setMailComposeDelegate(std::weak_ptr<MailComposeViewControllerDelegate> d) {
        delegate_ = std::move(d);
    }
    std::shared_ptr<MailComposeViewControllerDelegate> mailComposeDelegate() const {
        return delegate_.lock();
    }

    void setSubject(std::string subject);
    void setToRecipients(std::vector<std::string> recipients);
    void setMessageBody(std::string body, bool isHtml);
    const MailMessage& message() const { return message_; }
    bool isFinished() const { return finished_; }

    // The user's end: Sent (or Failed), Saved (a draft) or Cancelled.
    // Only the first end counts.
    bool userFinish(MailComposeResult result);

    MailComposeViewController();

protected:
    void loadView() override;

private:
    void refresh();

    MailMessage message_;
    std::weak_ptr<MailComposeViewControllerDelegate> delegate_;
    bool finished_ = false;
    std::shared_ptr<Label> toLabel_;
    std::shared_ptr<Label> subjectLabel_;
    std::shared_ptr<TextView> bodyView_;
};

}  // namespace platform
