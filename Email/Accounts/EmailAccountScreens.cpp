/*
 * Holds what the account screens share: their registration in the catalogue, the look of their
 * section headers, the placing of their tables and the step from an account to its inbox. The
 * helpers keep no state; the screens call them from their own layout and table callbacks.
 */
#include "Email/Accounts/EmailAccountScreens.h"

#include <algorithm>

#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "Email/Accounts/EmailPluginChooseProviderViewController.h"
#include "Email/Accounts/EmailPluginConfigProviderViewController.h"
#include "Email/Accounts/EmailPluginListProviderViewController.h"
#include "Email/Inbox/EmailPluginInboxViewController.h"
#include "Email/Inbox/InboxScreens.h"
#include "Platform/UI/Label.h"

namespace lumora {

void registerEmailAccountScreens(ScreenCatalogue& catalogue) {
    catalogue.add(EmailPluginChooseProviderViewController::kInterfaceName,
                  plainScreen<EmailPluginChooseProviderViewController>());
    catalogue.add(EmailPluginConfigProviderViewController::kInterfaceName,
                  plainScreen<EmailPluginConfigProviderViewController>());
    catalogue.add(EmailPluginListProviderViewController::kInterfaceName,
                  plainScreen<EmailPluginListProviderViewController>());
}

std::shared_ptr<platform::View> accountSectionHeader(const std::string& text, double x, double width,
                                                     bool shrink) {
    auto header = std::make_shared<platform::View>(platform::Rect{{0, 0}, {320, 30}});
    header->setBackgroundColor(std::nullopt);
    auto label = std::make_shared<platform::Label>(platform::Rect{{x, 10}, {width, 16}});
    label->setBackgroundColor(std::nullopt);
    label->setBold(true);
    label->setFontSize(14);
    label->setTextAlignment(platform::TextAlignment::Left);
    label->setTextColor(InterfaceHelper::mediumGrayColor());
    label->setAdjustsFontSizeToFitWidth(shrink);
    label->setText(text);
    header->addSubview(label);
    return header;
}

void placeTableBelowBars(platform::ViewController& screen, platform::TableView& table, double raise) {
    auto root = screen.view();
    if (!root) return;
    // A raise larger than the bars' inset gives a negative top, which slides the first rows up
    // behind the bars.
    const double top = screen.topLayoutGuideLength() - raise;
    const auto bounds = root->bounds();
    // The height makes up for the top, so the foot stays in place: in a view 600 high with an
    // inset of 64, raise 0 gives top 64 and height 536, raise 100 gives top -36 and height 636.
    // The lower bound keeps a view shorter than its bars from getting a negative height.
    table.setFrame(platform::Rect::make(0, top, bounds.width(), std::max(0.0, bounds.height() - top)));
}

std::shared_ptr<platform::ViewController> openInboxForAccount(const std::shared_ptr<EmailAccount>& account) {
    // The content goes on from the message's parts, which hand it to the
    // print entry themselves: the inbox needs no delegate of the list's.
    if (auto inbox = makeEmailInbox(account, {})) return inbox;
    // Reached when no inbox could be made for the account: the screen then comes from the
    // catalogue by name and is not told the account.
    return ScreenCatalogue::shared().make("EmailPluginInboxViewController");
}

}  // namespace lumora
