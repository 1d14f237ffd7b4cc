/*
 * Builds the settings table once as rows of closures. A control writes a preference, a keychain
 * entry or a service's state, and a table reload makes the getters read that state back, which
 * also returns a refused switch to its old position. viewDidLoad must run first, since it creates
 * the row source and the wait box that a sign-out uses. Turning a print directory off goes through
 * signOut and finishes in directoryDisabled when the answer arrives, while the access-control
 * server is cleared at once without that wait. Whether the screen is shown, covered or gone
 * decides what the answer may still show, and leave() clears what is pending.
 */
#include "App/Settings/MoreViewController.h"

#include <algorithm>
#include <utility>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Cloud/BoxManager.h"
#include "App/Kit/Cloud/CloudStorageHolders.h"
#include "App/Kit/Cloud/DropboxManager.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Screens/Alerts.h"
#include "App/Kit/Screens/DirectoryTypes.h"
#include "App/Kit/Screens/Metrics.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Screens/ServiceAccess.h"
#include "App/Kit/Screens/ShellServices.h"
#include "App/Kit/Screens/StaticTable.h"
#include "App/Kit/Screens/UserDefaultKeys.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "App/SecureStore/KeychainAppService.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/FormatString.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UserDefaults.h"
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

namespace lumora {

namespace {

using platform::Rect;

// Gives null when no directory of the type exists. Callers pass the result straight to
// isAccountActivated, which therefore has to take a null account as not activated, because they
// read the e-mail address only after it says yes.
std::shared_ptr<UserAccount> accountOf(const char* type) {
    auto directory = DataAccessHelper::getDirectoryOfType(type);
    return directory ? directory->UserAccount() : nullptr;
}

// A row's text of more than one line, beside the row's switch.
std::shared_ptr<platform::Label> rowText(const std::string& text, Rect frame, std::size_t lines) {
    auto label = std::make_shared<platform::Label>(frame);
    // The tag is one of the decoration tags that viewDidLoad registers with the row source. A view
    // added to a cell without such a tag would not be known to the table as decoration.
    label->setTag(MoreViewController::kLabelTag);
    label->setBold(true);
    label->setFontSize(14);
    label->setNumberOfLines(lines);
    label->setTextColor(platform::Color::fromRgb(0, 0, 0));
    label->setBackgroundColor(std::nullopt);
    label->setText(text);
    return label;
}

}  // namespace

MoreViewController::MoreViewController() : ViewController(kInterfaceName) {}

MoreViewController::~MoreViewController() {
    // The tokens end the observations; the facade's list holds the screen
    // while it listens, so by now it is no longer on it.
    observers_.clear();
    // A sign-out's wait box goes with the screen rather than stay up with
    // nobody to close it.
    leave("let go");
}

void MoreViewController::bindInterface(platform::InterfaceBindings& bindings) {
    // The names must match the outlets of the interface. viewDidLoad uses the label and the table
    // without testing them, while the block view is tested at each use and may be absent.
    bindings.bindOutlet("versionLabel", &versionLabel_);
    bindings.bindOutlet("moreTableView", &moreTableView_);
    bindings.bindOutlet("blockView", &blockView_);
}

void MoreViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->setBackgroundColor(InterfaceHelper::lightBackgroundGrayColor());
    navigationItem().hidesBackButton = true;
    // On a tablet the settings are a popover, closed by a tap outside it.
    if (!AppAdditions::isTablet()) AppAdditions::setBackButton(*this, [this] { back(); });
    setTitle(platform::localizedString("Settings"));
    // Built once for the screen's life. Later changes of state need only a reload, because the
    // rows hold getters and not values.
    rows_ = std::make_shared<StaticTable>(tableRows());
    rows_->setDecorationTags({kDescriptionTag, kPictureTag, kLabelTag});
    moreTableView_->setBackgroundColor(std::nullopt);
    moreTableView_->setClipsToBounds(true);
    // One object serves as both data source and delegate, so the cells and their heights come from
    // the same row list and cannot disagree about which row is meant.
    moreTableView_->setDataSource(rows_);
    moreTableView_->setDelegate(rows_);
    // The version below the last row, scrolled with the rows.
    auto footer = std::make_shared<platform::View>(Rect::make(0, 0, moreTableView_->bounds().width(), 40));
    footer->setBackgroundColor(std::nullopt);
    // The label starts out where the interface placed it and is moved into the footer.
    // viewWillLayoutSubviews puts it at y 10 with height 20, which leaves 10 points free below it
    // in the footer's 40.
    versionLabel_->removeFromSuperview();
    versionLabel_->setText(InterfaceHelper::getAppVersion());
    footer->addSubview(versionLabel_);
    moreTableView_->setTableFooterView(footer);

    // Every observation ends with the screen and reaches it on the main
    // thread through its action, never after it went.
    auto& center = platform::NotificationCenter::defaultCenter();
    // Turns a method without parameters into a notification handler. The notification's content is
    // dropped, so a method that needs to know which notification came must have its own
    // registration. The token is copied into each handler, and posting through it is what ties the
    // call to the screen's life.
    const auto onMain = [this, token = reports_.token()](void (MoreViewController::*operation)()) {
        return [this, token, operation](const platform::Notification&) {
            token.post([this, operation] { (this->*operation)(); });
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
    // One box is made here and used again for each sign-out; signOut only changes its message. It
    // has to exist before a service switch can be turned off.
    loadingView_ = std::make_shared<CustomActivityView>(platform::localizedString("Please wait"), "");
}

void MoreViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The notices are made before the reload at the end, because the row heights are worked out
    // from these same notice views. No level means there is nothing to warn about, and no notice
    // is made.
    if (auto level = checkEnterpriseSecurityLevel()) createEnterpriseWarningMessage(*level);
    if (auto level = checkKVACSecurityLevel()) createKVACWarningMessage(*level);
    // A sign-out still out keeps its box: the person is back while it runs.
    if (loadingView_ && !listening_.isWaitingForAnswer()) loadingView_->close();
    if (blockView_) blockView_->setHidden(true);
    reloadTableonMainThread();
}

void MoreViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // Lets the About row push its screen again after openAbout blocked further taps.
    didSelectRow_ = false;
    listening_.start(selfAs<ScreenListener>());
    // The flag is cleared in the same step that reads it, so a selection left over from a covered
    // sign-out opens once and not at each later return.
    if (std::exchange(serviceSelectionOnReturn_, false)) openServiceSelectionScreen();
}

void MoreViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    // This ends the ordinary listening only. A sign-out that still waits for its answer is heard
    // after it, and directoryDisabled counts on that when the screen is covered.
    listening_.stop();
    // Gone rather than covered (a tablet's popover closed, popped).
    if (!isInWindowHierarchy()) leave("taken away");
}

// Can run more than once, as each step acts only on something still pending. For example, a
// popover closed during a sign-out closes the box here with "taken away"; when the answer comes,
// directoryDisabled calls this again, finds the box no longer showing and logs nothing more about
// it. The text in `why` is the middle of a log sentence and must read on into each ending.
void MoreViewController::leave(const char* why) {
    const auto said = [why](const std::string& what) {
        platform::Log::info(platform::LogCategory::App, std::string("the settings were ") + why + what);
    };
    if (loadingView_ && loadingView_->isShowing()) {
        loadingView_->close();
        if (listening_.isWaitingForAnswer())
            said(" while their sign-out ran: its wait box closed, its answer will not be shown");
    }
    if (std::exchange(serviceSelectionOnReturn_, false))
        said(": the service selection their sign-out left for the person's return is dropped");
    // The member is emptied before the alert is dismissed, so anything the dismissal sets off
    // finds no alert held here. An alert the person has already closed is just released.
    if (auto alert = std::exchange(failureAlert_, nullptr); alert && alert->isShowing()) {
        said(": the alert of their sign-out's failure goes with them");
        alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
    }
}

void MoreViewController::viewWillLayoutSubviews() {
    // The table fills the screen under the bars and scrolls its rows.
    const auto bounds = view()->bounds();
    const double top = topLayoutGuideLength();
    // The height is kept from going below zero while the bars are taller than the bounds. With
    // bounds 480 high and a top of 64, the table starts at 64 and is 416 high.
    moreTableView_->setFrame(Rect::make(0, top, bounds.width(), std::max(0.0, bounds.height() - top)));
    // The footer lies where the table puts it, as wide as the table.
    versionLabel_->setFrame(Rect::make(20, 10, std::max(0.0, bounds.width() - 40), 20));
    if (blockView_) blockView_->setFrame(bounds);
}

void MoreViewController::reloadTableLater() {
    reports_.post([this] { reloadTableonMainThread(); });
}

void MoreViewController::reloadTableonMainThread() {
    // Notifications may still arrive for a screen whose interface failed.
    if (!moreTableView_) return;
    moreTableView_->reloadData();
}

void MoreViewController::back() {
    // Does nothing when the screen is not in a navigation stack.
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void MoreViewController::home() {
    if (auto nav = navigationController()) nav->popToRootViewControllerAnimated(true);
}

// The rows as data: each getter reads the stored state when its row comes
// into view, so a switch always shows the real state.
std::vector<StaticSection> MoreViewController::tableRows() {
    // The screen owns the row source and the row source owns these closures, so a strong reference
    // in them would form a cycle and the screen would never be released.
    auto weak = weakSelf<MoreViewController>();
    // A row's setter reaches the screen only while it exists.
    const auto onSelf = [weak](auto operation) {
        // Takes whatever the control sends: a bool from a switch, an int from the segments,
        // nothing from an action row. The method's parameters must match the kind of row it is
        // given to.
        return [weak, operation](auto... value) {
            if (auto self = weak.lock()) ((*self).*operation)(value...);
        };
    };
    const auto activated = [](const char* type) {
        // Keeps the pointer and not the text, so the type string must outlive the rows. The
        // account is looked up at each call, since a sign-in or sign-out may have changed it.
        return [type] { return isAccountActivated(accountOf(type)); };
    };
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // Asks whether the key exists, not what it holds, because a stored false is the person's own
    // choice and must stay. Only a setting that was never written becomes true.
    if (!defaults.hasKey(kJobConfirmationKey)) defaults.setBool(kJobConfirmationKey, true);

    auto enterprise = StaticRow::switchRow("Enable enterprise printing", "Enterprise printing switch",
                                           activated(kEnterpriseDirectoryType),
                                           onSelf(&MoreViewController::switchChangedForEnterprise));
    // The height and the decoration are separate closures that read the account each time they
    // run. Both start from the same description and the same on state, so a change to what the
    // block shows needs the same change in the height, or the text no longer fits its row.
    enterprise.switchInRow()
        .withHeight([weak] {
            auto self = weak.lock();
            return self ? self->serviceRowHeight(returnEnterpriseDescription(),
                                                 isAccountActivated(accountOf(kEnterpriseDirectoryType)), 0,
                                                 &self->warningDescriptionEnterprise_,
                                                 &self->warningIconEnterprise_)
                        : 0.0;
        })
        .withDecoration([weak](platform::TableViewCell& cell) {
            auto self = weak.lock();
            if (!self) return;
            auto account = accountOf(kEnterpriseDirectoryType);
            const bool on = isAccountActivated(account);
            // Holds the addresses of the screen's own notice members, so the block can fill them
            // in place. The struct itself lives only for this call, and its address must not be
            // kept.
            const Notice notice = self->enterpriseNotice();
            self->addServiceBlock(
                cell, returnEnterpriseDescription(),
                on ? std::optional<std::string>(account->Email().value_or("")) : std::nullopt, 50,
                "enterprise_ico", 5, &notice, on ? self->checkEnterpriseSecurityLevel() : std::nullopt);
        });
    // Offered once enterprise printing is on; public printing on disables it.
    auto lastUsed = StaticRow::switchRow(
        "", "Last used printer switch",
        [] {
            // With public printing on, the switch shows off whatever the keychain holds, and the
            // stored choice is left alone. If true is stored, it shows off and disabled while
            // public printing is on, and on again once public printing is off.
            return !isAccountActivated(accountOf(kPublicDirectoryType)) &&
                   KeychainAppService::getLastUsedEnterpriseServiceAsDefault();
        },
        onSelf(&MoreViewController::switchChangedForAutoselectLastUsedPrinter));
    lastUsed.enabledWhen([] { return !isAccountActivated(accountOf(kPublicDirectoryType)); })
        .withHeight([on = activated(kEnterpriseDirectoryType)] { return on() ? 55.0 : 0.0; })
        .withDecoration([](platform::TableViewCell& cell) {
            cell.addSubview(rowText(platform::localizedString("hint135"), Rect::make(20, 0, 190, 55), 2));
        });

    auto publicPrinting = StaticRow::switchRow("Enable public printing", "Public printing switch",
                                               activated(kPublicDirectoryType),
                                               onSelf(&MoreViewController::switchChangedForPublic));
    publicPrinting.switchInRow()
        .withHeight([weak] {
            auto self = weak.lock();
            // This service has no connection notice, hence the two null pointers here and the null
            // notice in the decoration.
            return self ? self->serviceRowHeight(returnPPLDescription(),
                                                 isAccountActivated(accountOf(kPublicDirectoryType)), 40,
                                                 nullptr, nullptr)
                        : 0.0;
        })
        .withDecoration([weak](platform::TableViewCell& cell) {
            auto self = weak.lock();
            if (!self) return;
            auto account = accountOf(kPublicDirectoryType);
            const bool on = isAccountActivated(account);
            self->addServiceBlock(
                cell, returnPPLDescription(),
                on ? std::optional<std::string>(account->Email().value_or("")) : std::nullopt, 60, "ppl_ico",
                0, nullptr, std::nullopt);
        });

    auto accessControl = StaticRow::switchRow(
        "Enable KV Access Control", "Access control switch",
        [] { return KeychainAppService::isKVACEnabled(); },
        onSelf(&MoreViewController::switchChangedForKVAC));
    accessControl.switchInRow()
        .withHeight([weak] {
            auto self = weak.lock();
            return self ? self->serviceRowHeight(returnKVACDescription(), KeychainAppService::isKVACEnabled(),
                                                 0, &self->warningDescriptionKVAC_, &self->warningIconKVAC_)
                        : 0.0;
        })
        .withDecoration([weak](platform::TableViewCell& cell) {
            auto self = weak.lock();
            if (!self) return;
            const bool on = KeychainAppService::isKVACEnabled();
            std::optional<std::string> user;
            if (on) {
                std::optional<std::string> server;
                std::optional<std::string> password;
                // The call fills all three values, but only the user name goes on to the row. A
                // missing name becomes an empty string, so that the block still treats the service
                // as on.
                KeychainAppService::getKVACserverWithUsernameAndPassword(server, user, password);
                if (!user) user = "";
            }
            const Notice notice = self->kvacNotice();
            self->addServiceBlock(cell, returnKVACDescription(), user, 50, "icon_kvac_server", 5, &notice,
                                  on ? self->checkKVACSecurityLevel() : std::nullopt);
        });

    auto dropbox = StaticRow::switchRow(
        "Dropbox", "Dropbox switch",
        [] {
            // The shell is asked for at each read and not captured. Without a shell or a manager
            // the account counts as not linked and the switch shows off.
            auto shell = shellServices();
            return shell && shell->dropboxManager() && shell->dropboxManager()->isLinked();
        },
        onSelf(&MoreViewController::switchChangedForDropbox));
    auto box = StaticRow::switchRow(
        "Box", "Box switch",
        [] {
            auto shell = shellServices();
            return shell && shell->boxManager() && shell->boxManager()->isActive();
        },
        onSelf(&MoreViewController::switchChangedForBox));

    auto distance = StaticRow::segmentsRow(
        "Distance unit", {"Kilometers", "Miles"},
        [] { return platform::UserDefaults::standardUserDefaults().boolForKey(kMetricSystemKey) ? 0 : 1; },
        onSelf(&MoreViewController::switchChangedForMetricSystem));
    distance.withHeight([] { return 50.0; });

    auto confirmation = StaticRow::switchRow(
        "", "Job confirmation switch",
        [] { return platform::UserDefaults::standardUserDefaults().boolForKey(kJobConfirmationKey); },
        onSelf(&MoreViewController::switchChangedJobConfirmation));
    // The parts add up to the 70 points. The hint starts at 10 and is cut at 40, so it ends at 50
    // at the latest; the address starts at 50 and is cut at 20, which ends at 70. Raising either
    // limit needs a taller row.
    confirmation.withHeight([] { return 70.0; }).withDecoration([](platform::TableViewCell& cell) {
        const std::string hint = platform::localizedString("hint95");
        const auto size = platform::TextMeasure::sizeOfText(hint, 14, 190, 0, true);
        cell.addSubview(rowText(hint, Rect::make(20, 10, 190, std::min(40.0, size.height)), 2));
        auto email = std::make_shared<platform::Label>();
        email->setTag(kDescriptionTag);
        email->setFontSize(13);
        email->setTextColor(platform::Color::fromRgb(90, 90, 90));
        email->setBackgroundColor(std::nullopt);
        auto account = accountOf(kPublicDirectoryType);
        // The address is that of the public printing account. Without such an account the label is
        // still added, with empty text.
        email->setText(account ? account->Email().value_or("") : "");
        const auto emailSize = platform::TextMeasure::sizeOfText(email->text(), 13, 190, 1);
        email->setFrame(Rect::make(20, 50, 190, std::min(20.0, emailSize.height)));
        cell.addSubview(email);
    });

    auto support = StaticRow::actionRow("Contact support", onSelf(&MoreViewController::sendSupportMail));
    auto about = StaticRow::actionRow("About", onSelf(&MoreViewController::openAbout));

    // The order here is the order on the screen. A row that does not apply is given no height
    // rather than left out of its section.
    return {{"KV Lumora Enterprise", {enterprise, lastUsed}},
            {"KV Public Print Locations", {publicPrinting}},
            {"KV Access Control", {accessControl}},
            {"Linked accounts", {dropbox, box}},
            {"Distance Unit", {distance}},
            {"Printing Settings", {confirmation}},
            {"Help", {support, about}}};
}

void MoreViewController::openAbout() {
    // Stays set until the screen appears again: a second tap pushes nothing.
    if (didSelectRow_) return;
    didSelectRow_ = true;
    if (auto nav = navigationController())
        nav->pushViewController(ScreenCatalogue::shared().make("AboutViewController"), true);
}

void MoreViewController::sendSupportMail() {
    auto composer = platform::MailComposeViewController::create();
    // Without a composer the tap does nothing.
    if (composer) {
        // Set before the composer is presented, because the delegate's callback is the only place
        // here that closes it.
        composer->setMailComposeDelegate(selfAs<platform::MailComposeViewControllerDelegate>());
        composer->setSubject(platform::localizedString("iPhone application support"));
        composer->setToRecipients({kSupportAddress});
        const auto& device = platform::DeviceState::current().profile;
        const std::string body =
            platform::localizedString("Application version") + ": " + InterfaceHelper::getAppVersion() +
            "\n " + platform::localizedString("Device model") + ": " +
            InterfaceHelper::devicePlatformString().value_or("") + "\n " +
            platform::localizedString("OS version") + ": " + device.systemVersion + "\n " +
            platform::localizedString("Locale") + ": " + InterfaceHelper::localeString() + "\n";
        // The false marks the body as plain text, so the newlines between the entries stay line
        // breaks.
        composer->setMessageBody(body, false);
        if (auto nav = navigationController()) nav->presentViewController(composer, true);
    }
}

void MoreViewController::mailComposeControllerDidFinish(platform::MailComposeViewController& composer,
                                                        platform::MailComposeResult,
                                                        const std::optional<platform::Error>&) {
    // The result and the error are ignored: sent, cancelled or failed, the composer is closed the
    // same way.
    composer.dismissViewController(true);
}

void MoreViewController::dismissSettingsPopover() {
    if (!AppAdditions::isTablet()) return;
    if (auto shell = shellServices()) shell->dismissSettingsPopover();
}

// Turning on is handed to the shell, and a missing shell or a refusal reloads the table so that
// the switch goes back to off. Turning off needs an empty job list. With one job left nothing is
// signed out, and the reload shows the switch on again, since the account is still activated.
void MoreViewController::switchChangedForPublic(bool on) {
    auto& service = appService();
    if (on) {
        dismissSettingsPopover();
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        // Cleared and written out before the activation is tried, so it stays cleared even if the
        // activation is refused.
        defaults.setBool(kDeclinedPPLKey, false);
        defaults.synchronize();
        auto shell = shellServices();
        if (!shell || !shell->activateDirectoryType(kPublicDirectoryType, false)) reloadTableonMainThread();
        return;
    }
    if (service.printJobsCount() < 1) {
        signOut(DataAccessHelper::getDirectoryOfType(kPublicDirectoryType), "notification30");
    } else {
        reloadTableonMainThread();
    }
}

void MoreViewController::switchChangedForEnterprise(bool on) {
    auto& service = appService();
    if (on) {
        dismissSettingsPopover();
        if (auto shell = shellServices()) shell->activateDirectoryType(kEnterpriseDirectoryType, false);
        // The shell's answer is not looked at. The reload shows what is true at this moment, so
        // the switch stays off until the account really is activated.
        reloadTableonMainThread();
        return;
    }
    auto directory = DataAccessHelper::getDirectoryOfType(kEnterpriseDirectoryType);
    if (directory && service.printJobsCount() < 1) {
        // The views are taken out of their cell before the references are dropped. The cell would
        // otherwise keep them on screen while the sign-out runs, as the table is reloaded only
        // when the answer comes.
        if (warningIconEnterprise_) warningIconEnterprise_->removeFromSuperview();
        if (warningTextEnterprise_) warningTextEnterprise_->removeFromSuperview();
        warningIconEnterprise_.reset();
        warningTextEnterprise_.reset();
        signOut(directory, "notification31");
    } else {
        reloadTableonMainThread();
    }
}

// The message is set before the box is shown, and the wait for the answer begins before the
// directory is disabled. In the other order the answer could come while nothing listens, and the
// box would stay up. The table is not reloaded here; directoryDisabled does that.
void MoreViewController::signOut(const std::shared_ptr<LMDirectory>& directory, const char* messageKey) {
    loadingView_->setMessage(platform::localizedString(messageKey));
    // The screen's own box: covered with the screen, back with it while
    // the sign-out runs.
    loadingView_->showFor(selfAs<platform::ViewController>());
    listening_.waitForAnswer(selfAs<ScreenListener>());
    appService().disableDirectory(directory);
}

void MoreViewController::switchChangedForKVAC(bool on) {
    if (on) {
        dismissSettingsPopover();
        if (auto shell = shellServices()) shell->activateDirectoryType(kAccessControlType, false);
    } else {
        forgetNotice(kvacNotice());
        // The printers are removed only once the credentials are gone, so a failed clearing leaves
        // both in place. This runs to its end here, with no wait box and no answer to listen for,
        // and the reload below then shows whether the server is still enabled.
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

void MoreViewController::switchChangedForAutoselectLastUsedPrinter(bool on) {
    KeychainAppService::setLastUsedEnterpriseServiceAsDefault(on);
}

void MoreViewController::switchChangedJobConfirmation(bool on) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setBool(kJobConfirmationKey, on);
    defaults.synchronize();
}

void MoreViewController::switchChangedForMetricSystem(int segment) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // Must mirror the row's getter. Segment 0, kilometers, stores true and is read back as 0;
    // segment 1, miles, stores false and is read back as 1. Swapping the titles without changing
    // both places would reverse the setting.
    defaults.setBool(kMetricSystemKey, segment == 0);
    defaults.synchronize();
}

void MoreViewController::switchChangedForDropbox(bool on) {
    if (on) {
        dropboxLogin();
    } else {
        dropboxLogout();
    }
}

void MoreViewController::switchChangedForBox(bool on) {
    if (on) {
        boxLogin();
    } else {
        boxLogout();
    }
}

void MoreViewController::dropboxLogin() {
    auto shell = shellServices();
    auto* dropbox = shell ? shell->dropboxManager() : nullptr;
    // A missing manager and a link that could not be started are told to the person in the same
    // way. The reload follows in each case, because the switch has already moved while the account
    // may not be linked yet.
    if (!dropbox || !dropbox->linkFromController(*this)) {
        NotificationView::showNotificationTypeWithTimerDelegateShowView(
            platform::localizedString("hint171"), NotificationViewType::Information, true, {}, view());
    }
    reloadTableonMainThread();
}

void MoreViewController::dropboxLogout() {
    auto shell = shellServices();
    if (auto* dropbox = shell ? shell->dropboxManager() : nullptr) {
        // The client is let go before the accounts are unlinked, so none is left working with a
        // session that has ended.
        dropbox->setRestClient(nullptr);
        dropbox->unlinkAll();
    }
    reloadTableonMainThread();
}

void MoreViewController::boxLogin() {
    auto shell = shellServices();
    auto* box = shell ? shell->boxManager() : nullptr;
    // A login that has started returns without a reload, so the switch stays where the person put
    // it. The Box notifications bring the outcome, and their handlers reload the table.
    if (box && box->login(*this)) return;
    // Only a build without Box says so; a sheet this screen refused (it
    // shows another) leaves the switch to show the state again.
    if (!box || !box->isStarted()) {
        NotificationView::showNotificationTypeWithTimerDelegateShowView(
            platform::localizedString("hint172"), NotificationViewType::Information, true, {}, view());
    }
    reloadTableonMainThread();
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
    // Success and failure need the same steps, since the reloaded row asks the Box manager for its
    // state. After a failed login that state puts the switch back to off.
    boxUserDidLogin();
}

void MoreViewController::applicationDidBecomeActive() {
    // A Dropbox link can be completed in another app or in the browser, and no Dropbox
    // notification is observed here. This reload lets the switch pick up the result when the
    // person comes back.
    reloadTableonMainThread();
}

void MoreViewController::directoryDisabled(const DirectoryDisableEvent& event) {
    // The sign-out's answer, heard even while a job's details cover the
    // screen or after it went, so that its wait box ends with it. Popped
    // from under what covered it, the screen heard no disappearance: the
    // answer finds it gone.
    const bool gone = !isInWindowHierarchy();
    // Comes before answered(), because leave() asks whether an answer is still awaited to decide
    // what it logs. After answered() the closing of the box would go unrecorded.
    if (gone) leave("taken away");
    listening_.answered();
    // The sign-out's removal was saved on its own thread: merged first, so
    // the table shows the directory gone; kept whoever hears it.
    if (auto shell = shellServices()) shell->mergePendingSaveNotifications();
    // Any status other than Done is treated as a failure.
    const bool done = event.status == DirectoryDisableStatus::Done;
    if (gone) {
        platform::Log::info(platform::LogCategory::App,
                            std::string("the sign-out answered the settings, which were taken away: ") +
                                (done ? "the directory's removal is kept" : "its failure is dropped") +
                                ", nothing of it is shown");
        return;
    }
    if (loadingView_) loadingView_->close();
    reloadTableonMainThread();
    if (!done) {
        showFailure(platform::localizedString("hint170"));
        return;
    }
    // Covered is not the same as gone: the screen is still in the window hierarchy but not the one
    // shown. Shown, it opens the selection after each successful sign-out. Covered, it does so
    // only if no service is left: with two services on, signing out one sets no flag, and signing
    // out the second sets it for viewDidAppear.
    if (isShown()) {
        openServiceSelectionScreen();
    } else if (!isAtLeastOneServiceEnabled()) {
        // Covered: the person meets the service selection on coming back.
        serviceSelectionOnReturn_ = true;
    }
}

void MoreViewController::openServiceSelectionScreen() {
    auto shell = shellServices();
    if (!shell) return;
    // On a tablet the popover is closed first when no service is left. While another service is
    // enabled, it stays open under the selection.
    if (AppAdditions::isTablet() && !shell->isAtLeastOneServiceEnabled()) dismissSettingsPopover();
    shell->openServiceSelection();
}

void MoreViewController::showFailure(const std::string& message) {
    // The screen's own: covered, it waits for the person's return.
    failureAlert_ = showInformationAlert(platform::localizedString("Warning"), message, {},
                                         selfAs<platform::ViewController>());
}

}  // namespace lumora
