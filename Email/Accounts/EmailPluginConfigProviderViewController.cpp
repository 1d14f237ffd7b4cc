/*
 * Shows a mail account's settings as a form in two sections and saves them on Done. One function
 * decides which rows exist for the account's protocol, and both the row count and the cells follow
 * it. A row's control is built once, filled from the account and kept, so the controls hold the
 * typing while the account stays as it was. Done copies the controls into the account by their
 * tags, checks it, stores it and puts the account list in the form's place. Editing one of the
 * lower fields also raises the table, through a pointer that the layout reads.
 */
#include "Email/Accounts/EmailPluginConfigProviderViewController.h"

#include <algorithm>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/SecureStore/KeychainAppService.h"
#include "Email/Accounts/EmailAccountScreens.h"
#include "Email/Accounts/EmailPluginListProviderViewController.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/InterfaceBindings.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/TableViewCell.h"
#include "Platform/UI/TextMeasure.h"

namespace lumora {

namespace {

using Row = EmailPluginConfigProviderViewController::Row;

// What sets one row apart from another: the title's localisation key, the tag by which Done
// recognises the control, and whether the control is a switch or a text field.
struct RowLook {
    const char* titleKey;
    int tag;
    bool isSwitch;
};

// The switch names every row and has no default, so a compiler that warns about unhandled
// enumerators points here when a row is added. The last return serves only a value outside the
// enumeration.
RowLook lookOf(Row row) {
    switch (row) {
        case Row::Address:
            return {"Address", EmailPluginConfigProviderViewController::kAddressTag, false};
        case Row::Password:
            return {"Password", EmailPluginConfigProviderViewController::kPasswordTag, false};
        case Row::Description:
            return {"Description", EmailPluginConfigProviderViewController::kDescriptionTag, false};
        case Row::Hostname:
            return {"Hostname", EmailPluginConfigProviderViewController::kHostnameTag, false};
        case Row::UseSSL:
            return {"Use SSL", EmailPluginConfigProviderViewController::kUseSSLTag, true};
        case Row::UseTLS:
            return {"Use TLS", EmailPluginConfigProviderViewController::kUseTLSTag, true};
    }
    return {"", 0, false};
}

// The address's example by the provider the account came from.
const char* addressPlaceholderKey(std::int32_t provider) {
    // The numbers are those the chooser's presets give their accounts: its Yahoo entry carries 1
    // and gets "hint41", while both "Other" entries carry 4 and fall to the default, "hint42".
    switch (provider) {
        case 0:
            return "hint4";
        case 1:
            return "hint41";
        case 2:
            return "hint39";
        case 3:
            return "hint40";
        case 5:
            return "hint65";
        default:
            return "hint42";
    }
}

// A value never set and one set to empty text both count as missing.
bool isEmpty(const std::optional<std::string>& text) {
    return !text || text->empty();
}

}  // namespace

EmailPluginConfigProviderViewController::EmailPluginConfigProviderViewController()
    : EmailPluginConfigProviderViewController(std::make_shared<EmailAccount>()) {}

// A null account is replaced by a blank one, so the member is never null and the other methods use
// it without a check.
EmailPluginConfigProviderViewController::EmailPluginConfigProviderViewController(
    std::shared_ptr<EmailAccount> account)
    : PluginViewController(kInterfaceName),
      emailAccount_(account ? std::move(account) : std::make_shared<EmailAccount>()) {}

EmailPluginConfigProviderViewController::EmailPluginConfigProviderViewController(
    std::shared_ptr<EmailAccount> account, std::size_t position)
    : EmailPluginConfigProviderViewController(std::move(account)) {
    position_ = position;
}

bool EmailPluginConfigProviderViewController::isSevenBitText(const std::string& text) {
    // The cast matters where char is signed: the byte 0xC3 would read as -61 and pass as less than
    // 0x80. An "é" in UTF-8 is 0xC3 0xA9 and fails on its first byte; empty text passes.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The one place that maps a table position to a row. The row count and the cells both ask it, so
// they cannot disagree; a position without a row gives nothing.
std::optional<EmailPluginConfigProviderViewController::Row> EmailPluginConfigProviderViewController::rowAt(
    std::int32_t protocol, const platform::IndexPath& ip) {
    if (ip.section == 0) {
        static constexpr Row kFirst[] = {Row::Address, Row::Password, Row::Description};
        return ip.row < 3 ? std::optional<Row>(kFirst[ip.row]) : std::nullopt;
    }
    if (ip.section != 1) return std::nullopt;
    // The protocol only shortens the second section, from the end: 1 shows host name, SSL and TLS,
    // 0 leaves out TLS, and a protocol of another value leaves the section empty. With protocol 0,
    // row 1 is the SSL switch and row 2 does not exist.
    const std::size_t rows = protocol == 1 ? 3 : protocol == 0 ? 2 : 0;
    static constexpr Row kSecond[] = {Row::Hostname, Row::UseSSL, Row::UseTLS};
    return ip.row < rows ? std::optional<Row>(kSecond[ip.row]) : std::nullopt;
}

void EmailPluginConfigProviderViewController::viewWillLayoutSubviews() {
    PluginViewController::viewWillLayoutSubviews();
    // The raise is worked out from the pointer on each pass, so a layout that happens for another
    // reason during editing keeps the rows up.
    if (configTableView_) placeTableBelowBars(*this, *configTableView_, animatedTextField_ ? kFieldShift : 0);
}

void EmailPluginConfigProviderViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("configTableView", &configTableView_);
}

void EmailPluginConfigProviderViewController::viewDidLoad() {
    PluginViewController::viewDidLoad();
    auto weak = weakSelf<EmailPluginConfigProviderViewController>();
    AppAdditions::setBackButton(*this, [weak] {
        if (auto self = weak.lock()) self->back();
    });
    navigationItem().hidesBackButton = true;
    setTitle(platform::localizedString("Edit"));
    configTableView_->setBackgroundColor(std::nullopt);
    configTableView_->setRowHeight(kRowHeight);
    configTableView_->setSectionHeaderHeight(30);
    // The rows themselves do nothing when tapped; input goes to the controls inside them.
    configTableView_->setAllowsSelection(false);
    navigationItem().rightBarButtonItem = InterfaceHelper::barButtonBlueWithTextAndActionForTarget(
        platform::localizedString("Done"), [weak](platform::BarButtonItem&) {
            if (auto self = weak.lock()) self->doneConfiguring();
        });
    // The handler is named for the background but hangs on the notice that the application stops
    // being active.
    resignObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::Application::willResignActiveNotification, [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->applicationDidEnterBackground();
        });
    // Both must be set before the table loads, because building a cell places its text field by
    // them.
    leftCellsPositionLimit_ = 90.0;
    rcellsPositionX_ = 110.0;
    configTableView_->setDataSource(selfAs<platform::TableViewDataSource>());
    configTableView_->setDelegate(selfAs<platform::TableViewDelegate>());
    configTableView_->reloadData();
}

std::size_t EmailPluginConfigProviderViewController::tableViewNumberOfRowsInSection(platform::TableView&,
                                                                                    std::size_t section) {
    // Counts by asking for row 0, 1, 2 and so on until there is none: for protocol 0 the second
    // section has rows 0 and 1 and none at 2, so the count is 2. The loop ends because no section
    // has more than three rows.
    std::size_t rows = 0;
    while (rowAt(emailAccount_->emailProtocol(), platform::IndexPath::forRow(rows, section))) ++rows;
    return rows;
}

std::shared_ptr<platform::View> EmailPluginConfigProviderViewController::tableViewViewForHeaderInSection(
    platform::TableView&, std::size_t section) {
    // With a protocol other than 0 or 1 the second section still gets its header view, with empty
    // text.
    std::string text;
    if (section == 0) {
        text = platform::localizedString("hint7");
    } else if (emailAccount_->emailProtocol() == 1) {
        text = platform::localizedString("hint8");
    } else if (emailAccount_->emailProtocol() == 0) {
        text = platform::localizedString("hint9");
    }
    return accountSectionHeader(text, 20, 320);
}

// Makes the cell of one row, fills its control from the account and records both. It must run only
// once per row: a second run would leave two controls with the same tag in the array Done reads,
// and the later one would win. The caller ensures this by looking in the kept cells first.
std::shared_ptr<platform::TableViewCell> EmailPluginConfigProviderViewController::buildCell(
    Row row, const std::string& title) {
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Value1);
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    cell->textLabel().setBold(true);
    cell->textLabel().setFontSize(14);
    const auto look = lookOf(row);
    // Held by the common base class, so that the tag and the bookkeeping at the end serve switches
    // and fields alike.
    std::shared_ptr<platform::Control> control;
    if (look.isSwitch) {
        auto toggle = std::make_shared<platform::Switch>(platform::Rect::make(0, 0, 51, 31));
        // Named by the row's title drawn beside it, as every switch is named.
        toggle->setAccessibilityLabel(title);
        // Only the SSL and TLS rows are switches, so whatever is not SSL is TLS here.
        toggle->setOn(row == Row::UseSSL ? emailAccount_->emailUseSSL() : emailAccount_->emailUseTLS(), true);
        cell->setAccessoryView(toggle);
        control = toggle;
    } else {
        // A title wider than the limit pushes its field right by the excess.
        const double titleWidth = platform::TextMeasure::sizeOfText(title, 14, 0, 1, true).width;
        // With the limit at 90 and the fields at 110, a title 80 wide leaves its field at 110, and
        // one 105 wide moves it by 15 to 125.
        const double x = rcellsPositionX_ + std::max(0.0, titleWidth - leftCellsPositionLimit_);
        auto field =
            std::make_shared<platform::TextField>(platform::Rect::make(x, 8, kFieldWidth, kFieldHeight));
        field->setFontSize(14);
        field->setTextColor(kFieldTextColor);
        field->setBorderStyle(platform::TextBorderStyle::None);
        // Without the delegate the form would not hear editing begin and end, and neither the
        // raising of the rows nor the character check would run.
        field->setDelegate(selfAs<platform::TextFieldDelegate>());
        // Stays unset when the account has no value, and the placeholder then shows in the empty
        // field.
        std::optional<std::string> value;
        switch (row) {
            case Row::Address:
                field->setPlaceholder(
                    platform::localizedString(addressPlaceholderKey(emailAccount_->emailProvider())));
                field->setKeyboardType(platform::KeyboardType::EmailAddress);
                value = emailAccount_->emailAccount();
                break;
            case Row::Password:
                field->setPlaceholder(platform::localizedString("Required"));
                field->setSecureTextEntry(true);
                value = emailAccount_->emailPassword();
                break;
            case Row::Description:
                field->setPlaceholder(platform::localizedString("My email account"));
                value = emailAccount_->emailDescription();
                break;
            default:
                // Host name is the only text row left for the default, since the switches took the
                // other branch. Its example depends on the protocol, not on the provider.
                if (emailAccount_->emailProtocol() == 1)
                    field->setPlaceholder(platform::localizedString("hint5"));
                if (emailAccount_->emailProtocol() == 0)
                    field->setPlaceholder(platform::localizedString("hint6"));
                field->setKeyboardType(platform::KeyboardType::Url);
                value = emailAccount_->emailHostname();
                break;
        }
        if (value) field->setText(*value);
        cell->addSubview(field);
        control = field;
    }
    // The tag is the control's identity from here on: Done picks the account's setter by it, and
    // the raising of the rows uses it to leave out address and password.
    control->setTag(look.tag);
    // A control enters the array when its row is first built. A row that never came into view is
    // missing from it, and Done then leaves that account value as it was.
    confArray_.push_back(control);
    controls_[row] = control;
    cells_[row] = cell;
    return cell;
}

std::shared_ptr<platform::TableViewCell>
EmailPluginConfigProviderViewController::tableViewCellForRowAtIndexPath(platform::TableView&,
                                                                        const platform::IndexPath& ip) {
    const auto row = rowAt(emailAccount_->emailProtocol(), ip);
    // A position without a row gets a blank cell that is not kept.
    if (!row) return std::make_shared<platform::TableViewCell>();
    const std::string title = platform::localizedString(lookOf(*row).titleKey);
    auto found = cells_.find(*row);
    // The control keeps what the user typed when its row comes into view
    // again: the account is only read back on Done.
    auto cell = found != cells_.end() ? found->second : buildCell(*row, title);
    cell->textLabel().setText(title);
    return cell;
}

// Gives nothing until the table has asked for that row's cell.
std::shared_ptr<platform::Control> EmailPluginConfigProviderViewController::controlForRow(Row row) const {
    auto found = controls_.find(row);
    return found == controls_.end() ? nullptr : found->second;
}

void EmailPluginConfigProviderViewController::setDoneEnabled(bool on) {
    // The button exists only after the view has loaded; before that the call does nothing.
    if (auto& done = navigationItem().rightBarButtonItem) done->setEnabled(on);
}

void EmailPluginConfigProviderViewController::showAlert(const std::string& titleKey,
                                                        const std::string& messageKey) {
    // The alert has no delegate because dismissing it calls for no further step: the person is
    // still on the form.
    lastAlert_ = std::make_shared<platform::AlertView>(
        platform::localizedString(titleKey), platform::localizedString(messageKey),
        std::weak_ptr<platform::AlertViewDelegate>{}, platform::localizedString("Dismiss"),
        std::vector<std::string>{});
    // The form's own: covered with it, and gone with it.
    lastAlert_->setScreen(selfAs<platform::ViewController>());
    lastAlert_->show();
}

// The rows move, not the form's view: the view keeps the place its stack
// gives it, so that its background still fills the screen below the rows
// and the bars' inset it lays out by stays the stack's. A moved view would
// leave a bare band at the screen's foot, and its next layout would measure
// the bars from the new place and put the rows back where they were.
void EmailPluginConfigProviderViewController::animateTextField(platform::TextField& field, bool up) {
    // Address and password are the first two rows and do not raise the table.
    if (field.tag() == kAddressTag || field.tag() == kPasswordTag) return;
    // Only the field that raised the rows may lower them. When the person goes from one low field
    // straight to another and the new field's start is heard before the old one's end, that late
    // end finds a different pointer and leaves the rows up.
    if (up) {
        animatedTextField_ = &field;
    } else if (animatedTextField_ == &field) {
        animatedTextField_ = nullptr;
    }
    // The pointer must be changed and the layout marked as due before the animation block: the
    // block then forces the layout, and the table's new frame is set inside it, which is what
    // makes the move gradual.
    view()->setNeedsLayout();
    auto weak = weakSelf<EmailPluginConfigProviderViewController>();
    platform::View::animate({.name = "anim", .duration = 0.3}, [weak] {
        if (auto self = weak.lock()) self->layoutViewIfNeeded();
    });
}

void EmailPluginConfigProviderViewController::textFieldDidBeginEditing(platform::TextField& field) {
    animateTextField(field, true);
    // Done is off while a field is being edited, so it cannot read text that has not yet been
    // through the character check.
    setDoneEnabled(false);
}

void EmailPluginConfigProviderViewController::textFieldDidEndEditing(platform::TextField& field) {
    animateTextField(field, false);
    // The check comes when editing ends, not with each key. Text that passes switches Done on
    // again.
    if (isSevenBitText(field.text())) {
        setDoneEnabled(true);
        return;
    }
    // Refused text is cleared before the alert shows. Done stays off until an edit ends with text
    // that passes, and empty text does.
    field.setText({});
    showAlert("Invalid characters", "hint32");
}

bool EmailPluginConfigProviderViewController::textFieldShouldReturn(platform::TextField& field) {
    // Giving up the focus ends the editing, which brings the character check and lowers the rows.
    field.resignFirstResponder();
    return true;
}

void EmailPluginConfigProviderViewController::applicationDidEnterBackground() {
    // The pointer does not own the field; it stays valid because the form keeps each field it has
    // built for as long as it lives. Only a field that raised the rows is made to give up the
    // focus here.
    if (animatedTextField_ && animatedTextField_->isFirstResponder())
        animatedTextField_->resignFirstResponder();
}

void EmailPluginConfigProviderViewController::back() {
    // Reads no control and stores nothing, so leaving this way drops what was typed.
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void EmailPluginConfigProviderViewController::doneConfiguring() {
    // First everything is copied from the controls into the account, then the checks run on the
    // account. That way they also cover values whose rows were never built.
    for (const auto& control : confArray_) {
        // The array mixes fields and switches, and the cast tells them apart before the tag picks
        // the setter.
        if (auto* field = dynamic_cast<platform::TextField*>(control.get())) {
            switch (field->tag()) {
                case kAddressTag:
                    emailAccount_->setEmailAccount(field->text());
                    break;
                case kPasswordTag:
                    emailAccount_->setEmailPassword(field->text());
                    break;
                case kDescriptionTag:
                    emailAccount_->setEmailDescription(field->text());
                    break;
                case kHostnameTag:
                    emailAccount_->setEmailHostname(field->text());
                    break;
                default:
                    break;
            }
        } else if (auto* toggle = dynamic_cast<platform::Switch*>(control.get())) {
            if (toggle->tag() == kUseSSLTag) emailAccount_->setEmailUseSSL(toggle->isOn());
            if (toggle->tag() == kUseTLSTag) emailAccount_->setEmailUseTLS(toggle->isOn());
        }
    }
    // The description is the one text that may stay empty.
    if (isEmpty(emailAccount_->emailAccount()) || isEmpty(emailAccount_->emailHostname()) ||
        isEmpty(emailAccount_->emailPassword())) {
        showAlert("Missing information", "hint3");
        return;
    }
    // At least one of the two must be on. The chooser's POP3 entry starts with SSL on and TLS off,
    // and its form has no TLS switch, so turning SSL off there stops at this check.
    if (!emailAccount_->emailUseSSL() && !emailAccount_->emailUseTLS()) {
        showAlert("Missing information", "hint116");
        return;
    }
    // A store that could not be written keeps the person on the form: the
    // list would show the account missing and the typing would be lost.
    if (!KeychainAppService::storeEmail(emailAccount_)) {
        showAlert("Missing information", "The account could not be saved.");
        return;
    }
    auto list = std::make_shared<EmailPluginListProviderViewController>();
    list->setDelegate(delegate());
    auto nav = navigationController();
    // The account is already stored at this point; without a navigation controller only the change
    // of screens is left out.
    if (!nav) return;
    // The form leaves the stack below: it must outlive the moves.
    auto keep = selfAs<EmailPluginConfigProviderViewController>();
    // On a tablet the list becomes the only screen of the stack, so nothing lies below it to go
    // back to.
    if (AppAdditions::isTablet()) {
        nav->setViewControllers({list}, true);
        return;
    }
    // The pop is not animated, so only the list's arrival is seen. A stack of root, chooser and
    // form becomes root and list, and going back from the list does not lead into the finished
    // form.
    nav->popToRootViewControllerAnimated(false);
    nav->pushViewController(list, true);
}

}  // namespace lumora
