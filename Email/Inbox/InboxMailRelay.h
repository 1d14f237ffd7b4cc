#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Email/Client/EmailClient.h"
#include "Email/Inbox/MailClientSetup.h"

namespace lumora {

class EmailPluginInboxViewController;

// Where the inbox's mail client reports: every report but the page's
// summaries goes to the main thread (see MainThreadMailRelay); the
// summaries stay with the relay until the page fetch takes them.
class InboxMailRelay : public EmailClientInboxDelegate,
                       public EmailClientMessageDelegate,
                       public MainThreadMailRelay<EmailPluginInboxViewController> {
public:
    InboxMailRelay(std::weak_ptr<EmailPluginInboxViewController> screen,
                   std::shared_ptr<std::atomic<bool>> loading)
        : MainThreadMailRelay(std::move(screen)), loading_(std::move(loading)) {}

    // The page's summaries stay on the fetch thread until the fetch ends.
    void newEmailMessage(std::shared_ptr<EmailMessage> message) override;
    void connectionError(const std::string& text) override;
    void percentUpdate(int percent) override;
    void downloadCompletePOP3(std::shared_ptr<EmailMessage> message) override;
    void messageError(const std::string& text) override;

    void clearPage();
    std::vector<std::shared_ptr<EmailMessage>> takePage();

private:
    std::shared_ptr<std::atomic<bool>> loading_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<EmailMessage>> page_;
};

}  // namespace lumora
