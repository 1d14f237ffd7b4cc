/*
 * Collects a printer address by typing, scanning or picking, and each of the three ways ends in
 * choose(), which stores the text and pushes a print screen carrying it. The remembered printers
 * are fetched again and sorted whenever the screen is about to appear, and the table callbacks
 * index printerList_ as that last pass left it. Views are created once in viewDidLoad and get
 * their frames in the layout pass. The scanner hands its text back through modalDismissed() after
 * it has taken itself off the screen.
 */
#include "Destinations/AccessControl/KVACPrinterSelectionTableViewController.h"

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <mutex>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Screens/Metrics.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Screens/ShellServices.h"
#include "Destinations/AccessControl/AccessControlTables.h"
#include "Destinations/AccessControl/KVACFileTableViewCell.h"
#include "Destinations/AccessControl/KVACPrintViewController.h"
#include "Destinations/AccessControl/QRCodeViewController.h"
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TableView.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"

namespace lumora {

namespace {

constexpr double kFieldRowHeight = 52;

}  // namespace

KVACPrinterSelectionTableViewController::KVACPrinterSelectionTableViewController() {
    setTitle(platform::localizedString("KV Access Control"));
}

std::string KVACPrinterSelectionTableViewController::formatLastUsed(
    std::chrono::system_clock::time_point when) {
    // ICU reports a failed construction through the status argument, not by an exception. An empty
    // string comes back then, and the row is shown with an empty date.
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8("yyyy-MM-dd HH:mm:ss"),
                                 icu::Locale(platform::Locale::currentLocale().identifier().c_str()), status);
    if (U_FAILURE(status)) return {};
    // adoptTimeZone takes ownership of the zone it is given, so neither branch deletes anything. A
    // zone identifier from the date formatter wins; the host's own zone is the fallback.
    if (const auto zone = platform::DateFormatter::currentTimeZoneIdentifier()) {
        format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(*zone)));
    } else {
        format.adoptTimeZone(icu::TimeZone::detectHostTimeZone());
    }
    // UDate counts milliseconds from the epoch. A moment 1.5 seconds after it becomes 1500 and, in
    // UTC, reads 1970-01-01 00:00:01, because the pattern shows whole seconds.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    icu::UnicodeString text;
    format.format(static_cast<UDate>(millis), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

void KVACPrinterSelectionTableViewController::viewDidLoad() {
    TableViewController::viewDidLoad();
    navigationItem().hidesBackButton = true;
    AppAdditions::setBackButton(*this, [this] { back(); });
    searchToolBar_ = std::make_shared<platform::View>(platform::Rect::make(0, 0, 320, kFieldRowHeight));
    searchToolBar_->setBackgroundColor(InterfaceHelper::lightBackgroundGrayColor());
    printerAddressTextField_ = std::make_shared<platform::TextField>();
    printerAddressTextField_->setPlaceholder(platform::localizedString("hint129"));
    printerAddressTextField_->setKeyboardType(platform::KeyboardType::Url);
    printerAddressTextField_->setDelegate(selfAs<platform::TextFieldDelegate>());
    qrCodeScanButton_ = std::make_shared<platform::Button>();
    qrCodeScanButton_->setAccessibilityLabel(platform::localizedString("QRCodeScanner"));
    qrCodeScanButton_->setTitleForState("QR", platform::ControlStateNormal);
    InterfaceHelper::configureBlueButton(*qrCodeScanButton_);
    qrCodeScanButton_->addAction(platform::ControlEventTouchUpInside,
                                 [this](platform::Control&) { openScanner(); });
    searchToolBar_->addSubview(printerAddressTextField_);
    searchToolBar_->addSubview(qrCodeScanButton_);
    tableView()->setTableHeaderView(searchToolBar_);
    tableView()->setTableFooterView(std::make_shared<platform::View>());
}

void KVACPrinterSelectionTableViewController::viewWillLayoutSubviews() {
    TableViewController::viewWillLayoutSubviews();
    accesscontrol::keepTableBelowBars(*tableView(), topLayoutGuideLength());
    const double width = tableView()->bounds().width();
    const double margin = 10;
    searchToolBar_->setFrame(platform::Rect::make(0, 0, width, kFieldRowHeight));
    const double buttonWidth = 50;
    // Three margins are taken off: left of the field, between field and button, right of the
    // button. At width 320 the field is 320 - 30 - 50 = 240 wide and ends at 250, and the button
    // runs from 260 to 310.
    printerAddressTextField_->setFrame(
        platform::Rect::make(margin, 8, width - 3 * margin - buttonWidth, kFieldRowHeight - 16));
    qrCodeScanButton_->setFrame(
        platform::Rect::make(width - margin - buttonWidth, 8, buttonWidth, kFieldRowHeight - 16));
}

void KVACPrinterSelectionTableViewController::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    // Without shell services there is no lock to take, so no fetch is made and the list keeps what
    // it had. The lock covers the fetch alone.
    if (auto shell = shellServices()) {
        std::lock_guard lock(shell->mergeLock());
        printerList_ = DataAccessHelper::getKVACPrinters(
            DataModelService::sharedDataModelService().managedObjectContext());
    }
    // A printer without a date compares as a default StoreDate. Equal dates, and so two undated
    // printers, keep the order in which they were fetched.
    std::stable_sort(printerList_.begin(), printerList_.end(), [](const auto& a, const auto& b) {
        return a->lastUsed().value_or(platform::StoreDate{}) > b->lastUsed().value_or(platform::StoreDate{});
    });
    tableView()->reloadData();
}

std::size_t KVACPrinterSelectionTableViewController::tableViewNumberOfRowsInSection(platform::TableView&,
                                                                                    std::size_t) {
    return printerList_.size();
}

std::shared_ptr<platform::TableViewCell>
KVACPrinterSelectionTableViewController::tableViewCellForRowAtIndexPath(platform::TableView& table,
                                                                        const platform::IndexPath& ip) {
    // The cast gives null both when the table has no cell to reuse and when the cell is of another
    // type; a new one is made in either case.
    auto cell = std::dynamic_pointer_cast<KVACFileTableViewCell>(
        table.dequeueReusableCellWithIdentifier(KVACFileTableViewCell::kReuseIdentifier));
    if (!cell) cell = std::make_shared<KVACFileTableViewCell>();
    const auto& printer = printerList_.at(ip.row);
    // The cell can only be configured with a held file, so a temporary one carries the printer:
    // its address in the job name, its last use in the submitted date.
    KVACFile shown;
    shown.setJobName(printer->ip().value_or(""));
    if (const auto used = printer->lastUsed()) shown.setSubmittedDate(formatLastUsed(*used));
    cell->configureWithFile(shown);
    cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
    return cell;
}

std::optional<double> KVACPrinterSelectionTableViewController::tableViewHeightForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath&) {
    return KVACFileTableViewCell::kRowHeight;
}

void KVACPrinterSelectionTableViewController::tableViewDidSelectRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
    // A printer stored without an address still opens the print screen, with an empty one.
    if (ip.row < printerList_.size()) choose(printerList_[ip.row]->ip().value_or(""));
}

bool KVACPrinterSelectionTableViewController::textFieldShouldReturn(platform::TextField& field) {
    // As typed: the print screen finds out whether a printer answers there.
    const std::string typed = field.text();
    // The text was copied before the keyboard goes. With an empty field only the keyboard leaves
    // and no screen opens.
    field.resignFirstResponder();
    if (!typed.empty()) choose(typed);
    return true;
}

// Unlike the typed path, an empty text is not held back here.
void KVACPrinterSelectionTableViewController::modalDismissed(const std::string& text) {
    choose(text);
}

void KVACPrinterSelectionTableViewController::choose(std::string ip) {
    printerIp_ = std::move(ip);
    auto screen =
        ScreenCatalogue::shared().makeAs<KVACPrintViewController>(KVACPrintViewController::kScreenName);
    // When the catalogue has no such screen, nothing is pushed and only printerIp_ has changed.
    // Otherwise the address is set before the push, so the screen has it by the time it appears.
    if (!screen) return;
    screen->setPrinterIp(printerIp_);
    if (auto nav = navigationController()) nav->pushViewController(screen, true);
}

void KVACPrinterSelectionTableViewController::openScanner() {
    auto scanner = ScreenCatalogue::shared().makeAs<QRCodeViewController>(QRCodeViewController::kScreenName);
    if (!scanner) return;
    scanner->setDelegate(selfAs<PreviousControllerDelegate>());
    // The scanner puts its Cancel button on a navigation item, so it is presented inside a
    // navigation controller of its own. It holds this screen only weakly.
    presentViewController(platform::NavigationController::withRootViewController(scanner), true);
}

void KVACPrinterSelectionTableViewController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

}  // namespace lumora
