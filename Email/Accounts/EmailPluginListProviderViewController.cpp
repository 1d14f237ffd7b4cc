/*
 * Draws the account table from accountsArray_, an in-memory copy of what KeychainAppService holds.
 * Loading and deleting reread that copy from the store, while the purge of accounts without SSL
 * and TLS removes them from both side by side. A tap ends in push, which hands this screen's
 * delegate to the next one, and didSelectRow_ then holds back further taps until the screen
 * appears again. editProviders and cancel switch the right button and the table's edit mode
 * together. When the purge empties the list, dismissing its alert leads to the provider chooser.
 */
#include "Email/Accounts/EmailPluginListProviderViewController.h"

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/SecureStore/KeychainAppService.h"
#include "Email/Accounts/EmailAccountScreens.h"
#include "Email/Accounts/EmailPluginChooseProviderViewController.h"
#include "Email/Accounts/EmailPluginConfigProviderViewController.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/InterfaceBindings.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TableViewCell.h"

namespace lumora {

void EmailPluginListProviderViewController::viewWillLayoutSubviews() {
    PluginViewController::viewWillLayoutSubviews();
    if (listProviderTableView_) placeTableBelowBars(*this, *listProviderTableView_);
}

// viewDidLoad uses this outlet without a null check, so it has to be bound by then.
void EmailPluginListProviderViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("listProviderTableView", &listProviderTableView_);
}

void EmailPluginListProviderViewController::viewDidLoad() {
    PluginViewController::viewDidLoad();
    navigationItem().hidesBackButton = true;
    // The button's action is kept by the screen's own navigation item, so a strong capture would
    // be a cycle that keeps the screen alive.
    auto weak = weakSelf<EmailPluginListProviderViewController>();
    AppAdditions::setBackButton(*this, [weak] {
        if (auto self = weak.lock()) self->back();
    });
    setTitle(platform::localizedString("Email"));
    setRightButton(false);
    accountsArray_ = KeychainAppService::emails().value_or(EmailAccountList{});
    listProviderTableView_->setBackgroundColor(std::nullopt);
    listProviderTableView_->setSectionHeaderHeight(30);
    // Without this a tap in edit mode would not reach the selection handler, and the account's
    // form could not be opened from there.
    listProviderTableView_->setAllowsSelectionDuringEditing(true);
    listProviderTableView_->setDataSource(selfAs<platform::TableViewDataSource>());
    listProviderTableView_->setDelegate(selfAs<platform::TableViewDelegate>());
    listProviderTableView_->reloadData();
}

void EmailPluginListProviderViewController::viewDidAppear(bool animated) {
    PluginViewController::viewDidAppear(animated);
    // The screen is in front again, whether new or after a pushed screen closed, so taps count
    // once more.
    didSelectRow_ = false;
    const int removed = checkUnsecureAccounts();
    if (removed <= 0) return;
    insecureAlert_ = std::make_shared<platform::AlertView>(
        platform::localizedString("hint117"), platform::localizedFormat("hint118", removed),
        selfAs<platform::AlertViewDelegate>(), platform::localizedString("Dismiss"),
        std::vector<std::string>{});
    // The dismissal handler acts on an alert with this tag and ignores others.
    insecureAlert_->setTag(kInsecureAlertTag);
    insecureAlert_->show();
}

// The button keeps the mode it was made with: one made for editing calls cancel, the other
// editProviders. Changing mode therefore means making a new button.
void EmailPluginListProviderViewController::setRightButton(bool editing) {
    auto weak = weakSelf<EmailPluginListProviderViewController>();
    navigationItem().rightBarButtonItem = InterfaceHelper::barButtonBlueWithTextAndActionForTarget(
        platform::localizedString(editing ? "Cancel" : "Edit"), [weak, editing](platform::BarButtonItem&) {
            auto self = weak.lock();
            if (!self) return;
            if (editing) {
                self->cancel();
            } else {
                self->editProviders();
            }
        });
}

void EmailPluginListProviderViewController::updateEmailAccounts() {
    accountsArray_ = KeychainAppService::emails().value_or(EmailAccountList{});
    if (listProviderTableView_) listProviderTableView_->reloadData();
}

int EmailPluginListProviderViewController::checkUnsecureAccounts() {
    int removed = 0;
    // The index moves on past a kept account only, because erasing shifts the next one into the
    // same place. With A secure and B and C not, A is kept at 0, B goes from 1, C slides to 1 and
    // goes too, and the answer is 2.
    for (std::size_t i = 0; i < accountsArray_.size();) {
        const auto& account = accountsArray_[i];
        if (account->emailUseSSL() || account->emailUseTLS()) {
            ++i;
            continue;
        }
        // The reference points into accountsArray_, so the store call has to come before the erase
        // that invalidates it.
        KeychainAppService::removeEmail(account);
        accountsArray_.erase(accountsArray_.begin() + static_cast<std::ptrdiff_t>(i));
        ++removed;
    }
    if (removed > 0 && listProviderTableView_) listProviderTableView_->reloadData();
    return removed;
}

void EmailPluginListProviderViewController::editProviders() {
    listProviderTableView_->setEditing(true, true);
    setRightButton(true);
}

void EmailPluginListProviderViewController::cancel() {
    setRightButton(false);
    listProviderTableView_->setEditing(false, true);
}

void EmailPluginListProviderViewController::back() {
    AppAdditions::backForce(*this);
}

void EmailPluginListProviderViewController::home() {
    AppAdditions::forceHome(*this);
}

std::size_t EmailPluginListProviderViewController::tableViewNumberOfRowsInSection(platform::TableView&,
                                                                                  std::size_t section) {
    return section == 0 ? accountsArray_.size() : 1;
}

std::shared_ptr<platform::TableViewCell>
EmailPluginListProviderViewController::tableViewCellForRowAtIndexPath(platform::TableView&,
                                                                      const platform::IndexPath& ip) {
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Value1);
    cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    cell->textLabel().setBold(true);
    cell->textLabel().setFontSize(13);
    if (ip.section == 0 && ip.row < accountsArray_.size()) {
        const auto& account = accountsArray_[ip.row];
        const auto& description = account->emailDescription();
        // An account whose description is unset or empty is listed by its address, and by a blank
        // text if that is unset too.
        cell->textLabel().setText(
            description && !description->empty() ? *description : account->emailAccount().value_or(""));
    } else {
        cell->textLabel().setText(platform::localizedString("hint11"));
        cell->textLabel().setTextColor(platform::Color::fromRgb(66, 95, 143));
        cell->imageView().setImageNamed("add_");
    }
    return cell;
}

std::shared_ptr<platform::View> EmailPluginListProviderViewController::tableViewViewForHeaderInSection(
    platform::TableView&, std::size_t section) {
    return accountSectionHeader(section == 0 ? platform::localizedString("hint10") : std::string(), 20, 320);
}

void EmailPluginListProviderViewController::push(std::shared_ptr<platform::ViewController> screen) {
    // The delegate is set before the pointer is moved into the navigation controller, since the
    // move leaves screen empty.
    if (auto* plugin = asPluginScreen(screen.get())) plugin->setDelegate(delegate());
    if (auto nav = navigationController()) nav->pushViewController(std::move(screen), true);
}

void EmailPluginListProviderViewController::openChooser() {
    push(std::make_shared<EmailPluginChooseProviderViewController>());
}

void EmailPluginListProviderViewController::tableViewDidSelectRowAtIndexPath(platform::TableView& table,
                                                                             const platform::IndexPath& ip) {
    // A second quick tap would push a second screen on top of the first, so it is dropped here.
    if (didSelectRow_) return;
    didSelectRow_ = true;
    table.deselectRowAtIndexPath(ip, true);
    if (ip.section == 1) {
        openChooser();
        return;
    }
    if (ip.row >= accountsArray_.size()) {
        // No screen is pushed for a row past the list, so no later appearance would clear the flag
        // and the table would stop answering taps.
        didSelectRow_ = false;
        return;
    }
    const auto account = accountsArray_[ip.row];
    if (table.isEditing()) {
        // The row goes along as the account's position, which the form takes for a stored account.
        // Edit mode ends right after the push, so the list is back in its normal state on return.
        push(std::make_shared<EmailPluginConfigProviderViewController>(account, ip.row));
        cancel();
        return;
    }
    push(openInboxForAccount(account));
}

void EmailPluginListProviderViewController::tableViewCommitEditingStyleForRowAtIndexPath(
    platform::TableView& table, platform::TableViewCellEditingStyle style, const platform::IndexPath& ip) {
    if (style != platform::TableViewCellEditingStyle::Delete || ip.section != 0 ||
        ip.row >= accountsArray_.size())
        return;
    // The old count is taken first so that the reread list shows whether the store really dropped
    // the account. From 3 accounts, 2 left gives 2 + 1 == 3 and the row fades out; 3 left fails
    // the test and the table is reloaded.
    const auto before = accountsArray_.size();
    KeychainAppService::removeEmail(accountsArray_[ip.row]);
    accountsArray_ = KeychainAppService::emails().value_or(EmailAccountList{});
    cancel();
    // A store that kept the account (it could not be written) keeps its
    // row: the table shows what is stored.
    if (accountsArray_.size() + 1 == before) {
        // The table checks its row count against the data source here, so accountsArray_ must
        // already be the shorter list.
        table.deleteRowsAtIndexPaths({ip}, platform::TableViewRowAnimation::Fade);
    } else {
        table.reloadData();
    }
}

void EmailPluginListProviderViewController::alertViewDidDismissWithButtonIndex(platform::AlertView& alert,
                                                                               int buttonIndex) {
    // The purge alert is built with Dismiss as its single button, which is index 0.
    if (alert.tag() != kInsecureAlertTag || buttonIndex != 0) return;
    if (!accountsArray_.empty()) {
        // Accounts remain, so the list is reread and redrawn in a later step rather than inside
        // the alert's callback.
        deferred_.post([this] { updateEmailAccounts(); });
        return;
    }
    auto nav = navigationController();
    if (!nav) return;
    auto chooser = std::make_shared<EmailPluginChooseProviderViewController>();
    chooser->setDelegate(delegate());
    // Popping to the root can release the last other reference to this screen while its method
    // still runs; this one holds it until the end.
    auto keep = selfAs<EmailPluginListProviderViewController>();
    nav->popToRootViewControllerAnimated(false);
    nav->pushViewController(chooser, true);
}

}  // namespace lumora
