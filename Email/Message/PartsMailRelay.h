#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "Email/Client/EmailClient.h"
#include "Email/Inbox/MailClientSetup.h"
#include "Email/Message/MessagePartsFetch.h"

namespace lumora {

class EmailPluginMessagePartsViewController;

// Where the parts screen's mail client reports (see MainThreadMailRelay):
// progress and a finished part while the screen's fetch is not cancelled,
// and errors.
class PartsMailRelay : public EmailClientMessageDelegate,
                       public MainThreadMailRelay<EmailPluginMessagePartsViewController> {
public:
    PartsMailRelay(std::weak_ptr<EmailPluginMessagePartsViewController> screen,
                   std::shared_ptr<MessagePartsFetch::State> state)
        : MainThreadMailRelay(std::move(screen)), state_(std::move(state)) {}

    void percentUpdate(int percent) override;
    void downloadComplete(const std::filesystem::path& file, std::shared_ptr<EmailAttachment> part) override;
    void messageError(const std::string& text) override;

private:
    std::shared_ptr<MessagePartsFetch::State> state_;
};

}  // namespace lumora
