/*
 * Registers the inbox screen and builds one for a given account. Building goes through the shared
 * catalogue, so the registration has to reach that one first.
 */
#include "Sources/Email/Inbox/InboxScreens.h"

#include "App/Kit/ScreenCatalogue.h"
#include "Sources/Email/Inbox/EmailPluginInboxViewController.h"

namespace lumora {

void registerEmailInboxScreens(ScreenCatalogue& catalogue) {
    catalogue.add(EmailPluginInboxViewController::kInterfaceName,
                  interfaceScreen<EmailPluginInboxViewController>());
}

std::shared_ptr<EmailPluginInboxViewController> makeEmailInbox(
    std::shared_ptr<EmailAccount> account, std::weak_ptr<platform::ViewController> delegate) {
    auto inbox = ScreenCatalogue::shared().makeAs<EmailPluginInboxViewController>(
        EmailPluginInboxViewController::kInterfaceName);
    // The caller gets null when the catalogue yields no inbox; the account passed in is then let
    // go.
    if (!inbox) return nullptr;
    inbox->setEmailAccount(std::move(account));
    inbox->setDelegate(std::move(delegate));
    return inbox;
}

}  // namespace lumora
