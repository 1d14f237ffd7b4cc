/*
 * Turns a tap on a provider's row into a new, preset account and pushes the account form on it.
 * The row index ties everything together: the same index picks the label, the preset and the
 * account from one fixed table. Nothing is stored here; the account lives only in the form until
 * its Done saves it. A flag set by the tap and cleared when the screen appears again lets one tap
 * open one form.
 */
#include "Email/Accounts/EmailPluginChooseProviderViewController.h"

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "Email/Accounts/EmailAccountScreens.h"
#include "Email/Accounts/EmailPluginConfigProviderViewController.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/InterfaceBindings.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TableViewCell.h"

namespace lumora {

// Built once, on the first call, and shared from then on. The order of the entries is the order of
// the rows on screen. The protocol also shapes the form that follows: entries with 1 get a host
// name and both switches there, entries with 0 get no TLS switch.
const std::array<EmailProviderPreset, EmailPluginChooseProviderViewController::kProviderCount>&
EmailPluginChooseProviderViewController::presets() {
    // The providers' incoming servers for the protocol of each row.
    static const std::array<EmailProviderPreset, kProviderCount> table = {{
        {"Google Gmail", false, 1, true, true, 0, "imap.gmail.com"},
        {"AOL", false, 1, false, true, 5, "imap.aol.com"},
        {"MobileMe", false, 1, true, true, 3, "imap.mail.me.com"},
        {"Yahoo", false, 1, true, true, 1, "imap.mail.yahoo.com"},
        {"Windows Live - Hotmail", false, 0, true, false, 2, "outlook.office365.com"},
        {"Other IMAP account", true, 1, false, true, 4, nullptr},
        {"Other POP3 account", true, 0, true, false, 4, nullptr},
    }};
    return table;
}

std::shared_ptr<EmailAccount> EmailPluginChooseProviderViewController::presetAccount(std::size_t row) {
    // A row past the table gives no account, and the tap handler then does nothing.
    if (row >= kProviderCount) return nullptr;
    const auto& preset = presets()[row];
    auto account = std::make_shared<EmailAccount>();
    // The two "Other" entries have no host name, and building a string from a null pointer is
    // undefined. The host name stays unset, so the form shows its placeholder and Done insists on
    // a value.
    if (preset.hostname) account->setEmailHostname(std::string(preset.hostname));
    account->setEmailUseSSL(preset.useSSL);
    account->setEmailUseTLS(preset.useTLS);
    account->setEmailProtocol(preset.protocol);
    account->setEmailProvider(preset.provider);
    return account;
}

std::string EmailPluginChooseProviderViewController::rowLabel(std::size_t row) {
    if (row >= kProviderCount) return {};
    const auto& preset = presets()[row];
    // Provider names are shown as they stand in every language; only the two "Other" labels go
    // through the localisation table.
    return preset.localized ? platform::localizedString(preset.label) : std::string(preset.label);
}

void EmailPluginChooseProviderViewController::viewWillLayoutSubviews() {
    PluginViewController::viewWillLayoutSubviews();
    // Placed again on every layout pass, since the bars' inset and the view's size can change
    // after loading.
    if (providerTableView_) placeTableBelowBars(*this, *providerTableView_);
}

void EmailPluginChooseProviderViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("providerTableView", &providerTableView_);
}

void EmailPluginChooseProviderViewController::viewDidLoad() {
    PluginViewController::viewDidLoad();
    navigationItem().hidesBackButton = true;
    // The button actions hold the screen weakly. The screen owns its navigation item and with it
    // the button, so a strong pointer in the action would form a cycle and the screen would never
    // be freed.
    auto weak = weakSelf<EmailPluginChooseProviderViewController>();
    AppAdditions::setBackButton(*this, [weak] {
        if (auto self = weak.lock()) self->back();
    });
    setTitle(platform::localizedString("Add"));
    // The home button appears only from the third screen of a stack on: with two screens there is
    // none, with three there is.
    if (auto nav = navigationController(); nav && nav->viewControllers().size() > 2) {
        navigationItem().rightBarButtonItem = InterfaceHelper::barButtonWithImageAndActionForTarget(
            "btn_top_home_", [weak](platform::BarButtonItem&) {
                if (auto self = weak.lock()) self->home();
            });
    }
    providerTableView_->setBackgroundColor(std::nullopt);
    // The same 30 points as the header height the delegate method returns and the header view is
    // built with; change all three together.
    providerTableView_->setSectionHeaderHeight(30);
    providerTableView_->setDataSource(selfAs<platform::TableViewDataSource>());
    providerTableView_->setDelegate(selfAs<platform::TableViewDelegate>());
    providerTableView_->reloadData();
}

void EmailPluginChooseProviderViewController::viewDidAppear(bool animated) {
    PluginViewController::viewDidAppear(animated);
    // Coming back from the form makes the rows answer again.
    didSelectRow_ = false;
}

void EmailPluginChooseProviderViewController::back() {
    AppAdditions::backForce(*this);
}

void EmailPluginChooseProviderViewController::home() {
    AppAdditions::forceHome(*this);
}

std::size_t EmailPluginChooseProviderViewController::tableViewNumberOfRowsInSection(platform::TableView&,
                                                                                    std::size_t) {
    return kProviderCount;
}

std::shared_ptr<platform::TableViewCell>
EmailPluginChooseProviderViewController::tableViewCellForRowAtIndexPath(platform::TableView&,
                                                                        const platform::IndexPath& ip) {
    // Cells are made afresh on each request, which loses nothing because a row holds no input.
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Value1);
    cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    cell->textLabel().setBold(true);
    cell->textLabel().setFontSize(14);
    cell->textLabel().setText(rowLabel(ip.row));
    return cell;
}

std::shared_ptr<platform::View> EmailPluginChooseProviderViewController::tableViewViewForHeaderInSection(
    platform::TableView&, std::size_t) {
    // The hint may shrink to fit its 300 points, unlike the form's headers, which keep their font
    // size.
    return accountSectionHeader(platform::localizedString("hint2"), 15, 300, true);
}

void EmailPluginChooseProviderViewController::tableViewDidSelectRowAtIndexPath(
    platform::TableView&, const platform::IndexPath& ip) {
    // A second tap while the form is sliding in would otherwise push a second form on top of the
    // first.
    if (didSelectRow_) return;
    auto account = presetAccount(ip.row);
    if (!account) return;
    // Set only once there is an account, so a row that gives none does not lock the others.
    didSelectRow_ = true;
    auto form = std::make_shared<EmailPluginConfigProviderViewController>(account);
    // The delegate is handed down the chain: from here to the form, and from the form to the
    // account list it opens after saving.
    form->setDelegate(delegate());
    if (auto nav = navigationController()) nav->pushViewController(form, true);
}

}  // namespace lumora
