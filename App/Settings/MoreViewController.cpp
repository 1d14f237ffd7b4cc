#include "App/Settings/MoreViewController.h"

#include <algorithm>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/CloudStorageHolders.h"
#include "App/Kit/DirectoryTypes.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Metrics.h"
#include "App/Kit/ScreenCatalogue.h"
#include "App/Kit/ServiceAccess.h"
#include "App/Kit/ShellServices.h"
#include "App/Kit/UserDefaultKeys.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "App/SecureStore/KeychainAppService.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/FormatString.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Runtime/MainThread.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/TextMeasure.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Listener/DirectoryDisableArguments.h"

namespace lumora {

namespace {

using platform::IndexPath;
using platform::Rect;

constexpr const char* kJobConfirmationKey = "jobConfirmation";
constexpr double kSwitchWidth = metrics::kSwitchWidth;
constexpr double kSwitchHeight = metrics::kSwitchHeight;
constexpr double kTableWidth = 320;

enum Section : std::size_t { Enterprise, Public, AccessControl, Linked, Distance, Printing, Help };

std::shared_ptr<UserAccount> accountOf(const char* type) {
    auto directory = DataAccessHelper::getDirectoryOfType(type);
    return directory ? directory->UserAccount() : nullptr;
}

const char* headerKey(std::size_t section) {
    static const char* const keys[] = {"KV Lumora Enterprise",
                                       "KV Public Print Locations",
                                       "KV Access Control",
                                       "Linked accounts",
                                       "Distance Unit",
                                       "Printing Settings",
                                       "Help"};
    return section < std::size(keys) ? keys[section] : "";
}

}  // namespace

MoreViewController::MoreViewController() : ViewController(kInterfaceName) {}

MoreViewController::~MoreViewController() {
    // The tokens end the observations; the facade's list holds the screen
    // while it listens, so by now it is no longer on it.
    observers_.clear();
}

void MoreViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("versionLabel", &versionLabel_);
    bindings.bindOutlet("scrollView", &scrollView_);
    bindings.bindOutlet("moreTableView", &moreTableView_);
    bindings.bindOutlet("blockView", &blockView_);
}

void MoreViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->setBackgroundColor(InterfaceHelper::lightBackgroundGrayColor());
    navigationItem().hidesBackButton = true;
    if (!AppAdditions::isTablet()) {
        navigationItem().leftBarButtonItem = InterfaceHelper::barButtonWithImageAndActionForTarget(
            "btn_top_back_", [this](platform::BarButtonItem&) { back(); });
    }
    setTitle(platform::localizedString("Settings"));
    if (versionLabel_) versionLabel_->setText(InterfaceHelper::getAppVersion());
    // The rows below the window (or the popover) stay inside it.
    if (scrollView_) scrollView_->setClipsToBounds(true);
    if (moreTableView_) {
        moreTableView_->setBackgroundColor(std::nullopt);
        auto self = shared_from_this();
        moreTableView_->setDataSource(std::dynamic_pointer_cast<platform::TableViewDataSource>(self));
        moreTableView_->setDelegate(std::dynamic_pointer_cast<platform::TableViewDelegate>(self));
    }

    // Every observation holds the screen weakly and ends with it.
    std::weak_ptr<ViewController> weak = weak_from_this();
    auto& center = platform::NotificationCenter::defaultCenter();
    const auto onMain = [weak](void (MoreViewController::*operation)()) {
        return [weak, operation](const platform::Notification&) {
            platform::dispatchAsyncMain([weak, operation] {
                if (auto self = std::static_pointer_cast<MoreViewController>(weak.lock()))
                    ((*self).*operation)();
            });
        };
    };
    observers_.push_back(center.addObserver(platform::Application::didBecomeActiveNotification,
                                            onMain(&MoreViewController::applicationDidBecomeActive)));
    observers_.push_back(
        center.addObserver(kBoxDidLoginNotification, onMain(&MoreViewController::boxUserDidLogin)));
    observers_.push_back(
        center.addObserver(kBoxDidFailNotification, onMain(&MoreViewController::boxUserDidNotLogin)));
    observers_.push_back(
        center.addObserver(kBoxRefreshFailedNotification, onMain(&MoreViewController::boxUserDidNotLogin)));

    shell_ = shellServices();
    loadingView_ = std::make_shared<CustomActivityView>(platform::localizedString("Please wait"), "");
}

void MoreViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto level = checkEnterpriseSecurityLevel()) createEnterpriseWarningMessage(*level);
    if (auto level = checkKVACSecurityLevel()) createKVACWarningMessage(*level);
    if (loadingView_) loadingView_->close();
    if (blockView_) blockView_->setHidden(true);
    reloadTableonMainThread();
}

void MoreViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    didSelectRow_ = false;
    listening_.start(std::dynamic_pointer_cast<KVLumoraServiceProtocol>(shared_from_this()));
}

void MoreViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    listening_.stop(this);
}

void MoreViewController::viewWillLayoutSubviews() {
    layOutContent();
}

void MoreViewController::layOutContent() {
    if (!scrollView_ || !moreTableView_) return;
    // The table shows every row from the top; the scroll view is the window
    // onto it, under the bars.
    const auto bounds = view()->bounds();
    const double top = topLayoutGuideLength();
    scrollView_->setFrame(Rect::make(0, top, bounds.width(), std::max(0.0, bounds.height() - top)));
    const double tableWidth = std::min(bounds.width(), std::max(kTableWidth, bounds.width()));
    const double height = moreTableView_->contentSize().height;
    moreTableView_->setFrame(Rect::make((bounds.width() - tableWidth) / 2, 0, tableWidth, height));
    double bottom = height;
    if (versionLabel_) {
        versionLabel_->setFrame(Rect::make(20, height + 10, bounds.width() - 40, 20));
        bottom = height + 40;
    }
    scrollView_->setContentSize(platform::Size{bounds.width(), bottom});
    if (blockView_) blockView_->setFrame(bounds);
}

void MoreViewController::reloadTableonMainThread() {
    if (!moreTableView_) return;
    moreTableView_->reloadData();
    layOutContent();
}

void MoreViewController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void MoreViewController::home() {
    if (auto nav = navigationController()) nav->popToRootViewControllerAnimated(true);
}

std::size_t MoreViewController::tableViewNumberOfRowsInSection(platform::TableView&, std::size_t section) {
    static const std::size_t rows[kSections] = {2, 1, 1, 2, 1, 1, 2};
    return section < kSections ? rows[section] : 0;
}

std::shared_ptr<platform::View> MoreViewController::tableViewViewForHeaderInSection(platform::TableView&,
                                                                                    std::size_t section) {
    auto header = std::make_shared<platform::View>(Rect::make(0, 0, kTableWidth, 30));
    header->setBackgroundColor(std::nullopt);
    auto label = std::make_shared<platform::Label>(Rect::make(20, 10, kTableWidth, 16));
    label->setBold(true);
    label->setFontSize(14);
    label->setTextAlignment(platform::TextAlignment::Left);
    label->setTextColor(InterfaceHelper::mediumGrayColor());
    label->setBackgroundColor(std::nullopt);
    label->setText(platform::localizedString(headerKey(section)));
    header->addSubview(label);
    return header;
}

std::shared_ptr<platform::Switch> MoreViewController::addRowSwitch(
    platform::TableViewCell& cell, bool on, bool asAccessory, const std::string& label,
    void (MoreViewController::*action)(platform::Switch&)) {
    auto control =
        std::make_shared<platform::Switch>(Rect::make(305 - kSwitchWidth, 14, kSwitchWidth, kSwitchHeight));
    control->setTag(kControlTag);
    control->setOn(on);
    control->setAccessibilityLabel(label);
    std::weak_ptr<ViewController> weak = weak_from_this();
    control->addAction(platform::ControlEventValueChanged, [weak, action](platform::Control& sender) {
        if (auto self = std::static_pointer_cast<MoreViewController>(weak.lock())) {
            ((*self).*action)(static_cast<platform::Switch&>(sender));
        }
    });
    if (asAccessory) {
        cell.setAccessoryView(control);
    } else {
        cell.addSubview(control);
    }
    return control;
}

std::shared_ptr<platform::TableViewCell> MoreViewController::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const IndexPath& ip) {
    const std::string identifier = "SettingsCell" + std::to_string(ip.section) + "-" + std::to_string(ip.row);
    auto cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell)
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Value1, identifier);

    // Whatever an earlier pass added goes; the row is built anew.
    cell->textLabel().setBold(true);
    cell->textLabel().setFontSize(14);
    if (auto* detail = cell->detailTextLabel()) {
        detail->setFontSize(10);
        detail->setText("");
    }
    cell->setBackgroundColor(platform::Color::fromRgb(255, 255, 255));
    for (const auto& sub : std::vector<std::shared_ptr<platform::View>>(cell->subviews())) {
        const int tag = sub->tag();
        if (tag == kLabelTag || tag == kDescriptionTag || tag == kControlTag || tag == kPictureTag) {
            sub->removeFromSuperview();
        }
    }
    cell->textLabel().setText("");
    cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    cell->setAccessoryView(nullptr);
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);

    const auto rowLabel = [&](const std::string& text, Rect frame, double fontSize, std::size_t lines) {
        auto label = std::make_shared<platform::Label>(frame);
        label->setTag(kLabelTag);
        label->setBold(true);
        label->setFontSize(fontSize);
        label->setNumberOfLines(lines);
        if (lines == 1) {
            label->setAdjustsFontSizeToFitWidth(true);
            label->setMinimumScaleFactor(0.5);
        }
        label->setTextColor(platform::Color::fromRgb(0, 0, 0));
        label->setBackgroundColor(std::nullopt);
        label->setText(text);
        cell->addSubview(label);
        return label;
    };
    const auto serviceRow = [&](const char* labelKey, double fontSize) {
        cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
        rowLabel(platform::localizedString(labelKey), Rect::make(20, 5, 200, 40), fontSize, 1);
    };

    auto& defaults = platform::UserDefaults::standardUserDefaults();
    switch (ip.section) {
        case Enterprise: {
            auto account = accountOf(kEnterpriseDirectoryType);
            const bool on = isAccountActivated(account);
            if (ip.row == 0) {
                serviceRow("Enable enterprise printing", 15);
                addRowSwitch(*cell, on, false, "Enterprise printing switch",
                             &MoreViewController::switchChangedForEnterprise);
                const Notice notice = enterpriseNotice();
                addServiceBlock(*cell, returnEnterpriseDescription(),
                                on ? std::optional<std::string>(account->Email().value_or("")) : std::nullopt,
                                50, "enterprise_ico", 5, &notice,
                                on ? checkEnterpriseSecurityLevel() : std::nullopt);
            } else if (on) {
                cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
                rowLabel(platform::localizedString("hint135"), Rect::make(20, 0, 190, 55), 14, 2);
                const bool publicOn = isAccountActivated(accountOf(kPublicDirectoryType));
                auto control = addRowSwitch(
                    *cell, !publicOn && KeychainAppService::getLastUsedEnterpriseServiceAsDefault(), true,
                    "Last used printer switch",
                    &MoreViewController::switchChangedForAutoselectLastUsedPrinter);
                control->setEnabled(!publicOn);
            } else {
                cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
                cell->setHidden(true);
                return cell;
            }
            break;
        }
        case Public: {
            auto account = accountOf(kPublicDirectoryType);
            const bool on = isAccountActivated(account);
            serviceRow("Enable public printing", 15);
            addRowSwitch(*cell, on, false, "Public printing switch",
                         &MoreViewController::switchChangedForPublic);
            addServiceBlock(*cell, returnPPLDescription(),
                            on ? std::optional<std::string>(account->Email().value_or("")) : std::nullopt, 60,
                            "ppl_ico", 0, nullptr, std::nullopt);
            break;
        }
        case AccessControl: {
            const bool on = KeychainAppService::isKVACEnabled();
            serviceRow("Enable KV Access Control", 14);
            addRowSwitch(*cell, on, false, "Access control switch",
                         &MoreViewController::switchChangedForKVAC);
            std::optional<std::string> user;
            if (on) {
                std::optional<std::string> server;
                std::optional<std::string> password;
                KeychainAppService::getKVACserverWithUsernameAndPassword(server, user, password);
                if (!user) user = "";
            }
            const Notice notice = kvacNotice();
            addServiceBlock(*cell, returnKVACDescription(), user, 50, "icon_kvac_server", 5, &notice,
                            on ? checkKVACSecurityLevel() : std::nullopt);
            break;
        }
        case Linked: {
            cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
            auto shell = shellServices();
            if (ip.row == 0) {
                cell->textLabel().setText(platform::localizedString("Dropbox"));
                const bool linked = shell && shell->dropboxManager() && shell->dropboxManager()->isLinked();
                addRowSwitch(
                    *cell, linked, true, "Dropbox switch",
                    linked ? &MoreViewController::switchDropboxOff : &MoreViewController::switchDropboxOn);
            } else {
                cell->textLabel().setText("Box");
                const bool active = shell && shell->boxManager() && shell->boxManager()->isActive();
                addRowSwitch(*cell, active, true, "Box switch",
                             active ? &MoreViewController::switchBoxOff : &MoreViewController::switchBoxOn);
            }
            break;
        }
        case Distance: {
            cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
            cell->setBackgroundColor(std::nullopt);
            auto segments = std::make_shared<platform::SegmentedControl>(std::vector<std::string>{
                platform::localizedString("Kilometers"), platform::localizedString("Miles")});
            segments->setFrame(Rect::make(10, 5, 302, 40));
            segments->setTag(kLabelTag);
            segments->setSelectedSegmentIndex(defaults.boolForKey(kMetricSystemKey) ? 0 : 1);
            std::weak_ptr<ViewController> weak = weak_from_this();
            segments->addAction(platform::ControlEventValueChanged, [weak](platform::Control& sender) {
                if (auto self = std::static_pointer_cast<MoreViewController>(weak.lock())) {
                    self->switchChangedForMetricSystem(static_cast<platform::SegmentedControl&>(sender));
                }
            });
            cell->addSubview(segments);
            break;
        }
        case Printing: {
            cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
            const std::string hint = platform::localizedString("hint95");
            const auto size = platform::TextMeasure::sizeOfText(hint, 14, 190, 0, true);
            rowLabel(hint, Rect::make(20, 10, 190, std::min(40.0, size.height)), 14, 2);
            auto email = std::make_shared<platform::Label>();
            email->setTag(kDescriptionTag);
            email->setFontSize(13);
            email->setTextColor(platform::Color::fromRgb(90, 90, 90));
            email->setBackgroundColor(std::nullopt);
            auto account = accountOf(kPublicDirectoryType);
            email->setText(account ? account->Email().value_or("") : "");
            const auto emailSize = platform::TextMeasure::sizeOfText(email->text(), 13, 190, 1);
            email->setFrame(Rect::make(20, 50, 190, std::min(20.0, emailSize.height)));
            cell->addSubview(email);
            if (!defaults.hasKey(kJobConfirmationKey)) defaults.setBool(kJobConfirmationKey, true);
            addRowSwitch(*cell, defaults.boolForKey(kJobConfirmationKey), true, "Job confirmation switch",
                         &MoreViewController::switchChangedJobConfirmation);
            break;
        }
        case Help:
            cell->textLabel().setText(platform::localizedString(ip.row == 0 ? "Contact support" : "About"));
            cell->setSelectionStyle(platform::TableViewCellSelectionStyle::Blue);
            break;
        default:
            break;
    }
    cell->setHidden(false);
    return cell;
}

std::optional<double> MoreViewController::tableViewHeightForRowAtIndexPath(platform::TableView&,
                                                                           const IndexPath& ip) {
    switch (ip.section) {
        case Enterprise:
            if (ip.row == 0) {
                return serviceRowHeight(returnEnterpriseDescription(),
                                        isAccountActivated(accountOf(kEnterpriseDirectoryType)), 0,
                                        &warningDescriptionEnterprise_, &warningIconEnterprise_);
            }
            return isAccountActivated(accountOf(kEnterpriseDirectoryType)) ? 55.0 : 0.0;
        case Public:
            return serviceRowHeight(returnPPLDescription(),
                                    isAccountActivated(accountOf(kPublicDirectoryType)), 40, nullptr,
                                    nullptr);
        case AccessControl:
            return serviceRowHeight(returnKVACDescription(), KeychainAppService::isKVACEnabled(), 0,
                                    &warningDescriptionKVAC_, &warningIconKVAC_);
        case Distance:
            return 50.0;
        case Printing:
            return 70.0;
        default:
            return 44.0;
    }
}

void MoreViewController::tableViewDidSelectRowAtIndexPath(platform::TableView& table, const IndexPath& ip) {
    if (didSelectRow_) return;
    didSelectRow_ = true;
    if (ip.section == Help && ip.row == 0) {
        sendSupportMail(table, ip);
        return;
    }
    if (ip.section == Help && ip.row == 1) {
        // Stays set until the screen appears again: a second tap pushes nothing.
        if (auto nav = navigationController())
            nav->pushViewController(ScreenCatalogue::shared().make("AboutViewController"), true);
        return;
    }
    didSelectRow_ = false;  // a switch row handles itself
}

void MoreViewController::sendSupportMail(platform::TableView& table, const IndexPath& ip) {
    auto composer = platform::MailComposeViewController::create();
    if (composer) {
        composer->setMailComposeDelegate(
            std::dynamic_pointer_cast<platform::MailComposeViewControllerDelegate>(shared_from_this()));
        composer->setSubject(platform::localizedString("iPhone application support"));
        composer->setToRecipients({kSupportAddress});
        const auto& device = platform::DeviceState::current().profile;
        const std::string body =
            platform::localizedString("Application version") + ": " + InterfaceHelper::getAppVersion() +
            "\n " + platform::localizedString("Device model") + ": " +
            InterfaceHelper::devicePlatformString().value_or("") + "\n " +
            platform::localizedString("OS version") + ": " + device.systemVersion + "\n " +
            platform::localizedString("Locale") + ": " + InterfaceHelper::localeString() + "\n";
        composer->setMessageBody(body, false);
        if (auto nav = navigationController()) nav->presentViewController(composer, true);
    }
    // Also without a mail account: a later tap must work again.
    didSelectRow_ = false;
    table.deselectRowAtIndexPath(ip, true);
}

void MoreViewController::mailComposeControllerDidFinish(platform::MailComposeViewController& composer,
                                                        platform::MailComposeResult,
                                                        const std::optional<platform::Error>&) {
    composer.dismissViewController(true);
}

void MoreViewController::dismissSettingsPopover() {
    if (!AppAdditions::isTablet()) return;
    if (auto shell = shellServices()) shell->dismissSettingsPopover();
}

void MoreViewController::switchChangedForPublic(platform::Switch& control) {
    auto& service = appService();
    if (control.isOn()) {
        dismissSettingsPopover();
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.setBool(kDeclinedPPLKey, false);
        defaults.synchronize();
        auto shell = shellServices();
        if (!shell || !shell->activateDirectoryType(kPublicDirectoryType, false)) control.setOn(false);
        return;
    }
    if (service.printJobsCount() < 1) {
        loadingView_->setMessage(platform::localizedString("notification30"));
        loadingView_->show();
        service.disableDirectory(DataAccessHelper::getDirectoryOfType(kPublicDirectoryType));
    } else {
        reloadTableonMainThread();
    }
}

void MoreViewController::switchChangedForEnterprise(platform::Switch& control) {
    auto& service = appService();
    if (control.isOn()) {
        dismissSettingsPopover();
        if (auto shell = shellServices()) shell->activateDirectoryType(kEnterpriseDirectoryType, false);
        reloadTableonMainThread();
        return;
    }
    auto directory = DataAccessHelper::getDirectoryOfType(kEnterpriseDirectoryType);
    if (directory && service.printJobsCount() < 1) {
        loadingView_->setMessage(platform::localizedString("notification31"));
        loadingView_->show();
        if (warningIconEnterprise_) warningIconEnterprise_->removeFromSuperview();
        if (warningTextEnterprise_) warningTextEnterprise_->removeFromSuperview();
        warningIconEnterprise_.reset();
        warningTextEnterprise_.reset();
        service.disableDirectory(directory);
    } else {
        reloadTableonMainThread();
    }
}

void MoreViewController::switchChangedForKVAC(platform::Switch& control) {
    if (control.isOn()) {
        dismissSettingsPopover();
        if (auto shell = shellServices()) shell->activateDirectoryType(kAccessControlType, false);
    } else {
        forgetNotice(kvacNotice());
        if (KeychainAppService::clearKVACCredentials()) {
            DataAccessHelper::removeKVACPrinters(
                DataModelService::sharedDataModelService().managedObjectContext());
            openServiceSelectionScreen();
        } else {
            showFailure(platform::localizedString("hint115"));
        }
    }
    reloadTableonMainThread();
}

void MoreViewController::switchChangedForAutoselectLastUsedPrinter(platform::Switch& control) {
    KeychainAppService::setLastUsedEnterpriseServiceAsDefault(control.isOn());
}

void MoreViewController::switchChangedJobConfirmation(platform::Switch& control) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setBool(kJobConfirmationKey, control.isOn());
    defaults.synchronize();
    control.setOn(defaults.boolForKey(kJobConfirmationKey));
}

void MoreViewController::switchChangedForMetricSystem(platform::SegmentedControl& control) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setBool(kMetricSystemKey, control.selectedSegmentIndex() == 0);
    defaults.synchronize();
}

void MoreViewController::switchDropboxOn(platform::Switch&) {
    dropboxLogin();
}
void MoreViewController::switchDropboxOff(platform::Switch&) {
    dropboxLogout();
}
void MoreViewController::switchBoxOn(platform::Switch&) {
    boxLogin();
}
void MoreViewController::switchBoxOff(platform::Switch&) {
    boxLogout();
}

void MoreViewController::dropboxLogin() {
    auto shell = shellServices();
    auto* dropbox = shell ? shell->dropboxManager() : nullptr;
    if (!dropbox || !dropbox->linkFromController(*this)) {
        NotificationView::showNotificationTypeWithTimerDelegateShowView(
            platform::localizedString("hint171"), NotificationViewType::Information, true, {}, view());
    }
    reloadTableonMainThread();
}

void MoreViewController::dropboxLogout() {
    auto shell = shellServices();
    if (auto* dropbox = shell ? shell->dropboxManager() : nullptr) dropbox->unlinkAll();
    reloadTableonMainThread();
}

void MoreViewController::boxLogin() {
    auto shell = shellServices();
    auto* box = shell ? shell->boxManager() : nullptr;
    if (!box || !box->login(*this)) {
        NotificationView::showNotificationTypeWithTimerDelegateShowView(
            platform::localizedString("hint172"), NotificationViewType::Information, true, {}, view());
        reloadTableonMainThread();
    }
}

void MoreViewController::boxLogout() {
    auto shell = shellServices();
    if (auto* box = shell ? shell->boxManager() : nullptr) box->logoutFromBox();
}

void MoreViewController::boxUserDidLogin() {
    if (loadingView_) loadingView_->close();
    reloadTableonMainThread();
}

void MoreViewController::boxUserDidNotLogin() {
    boxUserDidLogin();
}

void MoreViewController::applicationDidBecomeActive() {
    reloadTableonMainThread();
}

void MoreViewController::directoryDisableStatusChange(
    const std::shared_ptr<DirectoryDisableArguments>& arguments) {
    const bool failed = !arguments || arguments->status() != 1;
    // The shell as the screen found it on the main thread: the application
    // object is the main thread's.
    if (auto shell = shell_.lock()) shell->mergePendingSaveNotifications();
    std::weak_ptr<ViewController> weak = weak_from_this();
    platform::dispatchAsyncMain([weak, failed] {
        auto self = std::static_pointer_cast<MoreViewController>(weak.lock());
        if (!self) return;
        if (self->loadingView_) self->loadingView_->close();
        self->reloadTableonMainThread();
        if (failed) {
            self->showFailure(platform::localizedString("hint170"));
            return;
        }
        self->openServiceSelectionScreen();
    });
}

void MoreViewController::openServiceSelectionScreen() {
    auto shell = shellServices();
    if (!shell) return;
    if (AppAdditions::isTablet() && !shell->isAtLeastOneServiceEnabled()) dismissSettingsPopover();
    shell->openServiceSelection();
}

void MoreViewController::showFailure(const std::string& message) {
    auto alert = std::make_shared<platform::AlertView>(
        platform::localizedString("Warning"), message, std::weak_ptr<platform::AlertViewDelegate>(),
        platform::localizedString("Dismiss"), std::vector<std::string>{});
    alert->show();
}

}  // namespace lumora
