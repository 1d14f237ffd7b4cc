/*
 * Registers the inbox, message parts and preview screens in a catalogue under their interface
 * names, and builds an inbox for an account by asking the shared catalogue for the inbox name.
 */
#include "Email/Inbox/InboxScreens.h"

#include "App/Kit/Screens/ScreenCatalogue.h"
#include "Email/Inbox/EmailPluginInboxViewController.h"
#include "Email/Message/EmailPluginMessagePartsViewController.h"
#include "Email/Message/EmailPluginPreviewViewController.h"

namespace lumora {

void registerEmailInboxScreens(ScreenCatalogue& catalogue) {
    catalogue.add(EmailPluginInboxViewController::kInterfaceName,
                  interfaceScreen<EmailPluginInboxViewController>());
    // A message's road from the inbox: its parts, then one part's preview.
    catalogue.add(EmailPluginMessagePartsViewController::kInterfaceName,
                  interfaceScreen<EmailPluginMessagePartsViewController>());
    catalogue.add(EmailPluginPreviewViewController::kInterfaceName,
                  interfaceScreen<EmailPluginPreviewViewController>());
}

std::shared_ptr<EmailPluginInboxViewController> makeEmailInbox(
    std::shared_ptr<EmailAccount> account, std::weak_ptr<platform::ViewController> delegate) {
    // The lookup uses the shared catalogue, whereas registration fills whichever catalogue it is
    // passed.
    auto inbox = ScreenCatalogue::shared().makeAs<EmailPluginInboxViewController>(
        EmailPluginInboxViewController::kInterfaceName);
    // A null result is passed on, so callers must check for it before showing the screen.
    if (!inbox) return nullptr;
    inbox->setEmailAccount(std::move(account));
    inbox->setDelegate(std::move(delegate));
    return inbox;
}

}  // namespace lumora
