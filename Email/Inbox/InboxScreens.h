#pragma once

#include <memory>

#include "Email/Model/EmailAccount.h"
#include "Platform/UI/ViewController.h"

namespace lumora {

class EmailPluginInboxViewController;
class ScreenCatalogue;

void registerEmailInboxScreens(ScreenCatalogue& catalogue);

// The inbox of `account`, made through the catalogue, for the account list
// to push: `delegate` is the screen that receives the printed content (the
// list's own delegate). Nothing when the catalogue gives another screen.
std::shared_ptr<EmailPluginInboxViewController> makeEmailInbox(
    std::shared_ptr<EmailAccount> account, std::weak_ptr<platform::ViewController> delegate);

}  // namespace lumora
