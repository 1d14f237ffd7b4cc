#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "Email/Model/EmailMessage.h"

namespace lumora {

// What the readers and the mail client tell the inbox. Every operation is
// optional: the defaults do nothing. Calls arrive on the thread that runs
// the mail operation, never the main thread.
class EmailClientInboxDelegate {
public:
    virtual ~EmailClientInboxDelegate() = default;
    virtual void connectionSuccessfull() {}
    virtual void newEmailMessage(std::shared_ptr<EmailMessage> message) { (void)message; }
    virtual void connectionError(const std::string& text) { (void)text; }
};

// What the readers and the mail client tell a screen that downloads.
class EmailClientMessageDelegate {
public:
    virtual ~EmailClientMessageDelegate() = default;
    virtual void percentUpdate(int percent) { (void)percent; }
    virtual void downloadComplete(const std::filesystem::path& file, std::shared_ptr<EmailAttachment> part) {
        (void)file;
        (void)part;
    }
    virtual void downloadCompletePOP3(std::shared_ptr<EmailMessage> message) { (void)message; }
    virtual void messageError(const std::string& text) { (void)text; }
};

}  // namespace lumora
