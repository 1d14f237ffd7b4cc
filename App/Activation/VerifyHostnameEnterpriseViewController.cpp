/*
 * Runs the enterprise activation form: it turns the typed text into an address, stores that as the
 * enterprise directory, has the service probe the server and asks for a new user tag once the
 * server is trusted. Control starts in verifyServer() and comes back through hostChecked() or
 * hostCheckFailed(); a probe that needs consent goes through askAbout() and the alert's callback
 * before trustAndAuthenticate(). Between these steps probing_ marks an awaited answer, hostSec_
 * keeps the last probe result and trustAlert_ the open question.
 */
#include "App/Activation/VerifyHostnameEnterpriseViewController.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "App/Activation/ActivationForm.h"
#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Screens/Alerts.h"
#include "App/Kit/Screens/DirectoryTypes.h"
#include "App/Kit/Screens/Metrics.h"
#include "App/Kit/Screens/ServiceAccess.h"
#include "App/Kit/Screens/ShellServices.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "App/Kit/Widgets/SmartPopup.h"
#include "App/Kit/Widgets/SmartPopupButton.h"
#include "App/SecureStore/KeychainAppService.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Net/Url.h"
#include "Platform/Runtime/MainThread.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TextMeasure.h"
#include "Services/Connectivity/ServerAddressPolicy.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/Facade/KVLumoraService.h"

namespace lumora {

namespace {

constexpr const char* kEnterpriseType = kEnterpriseDirectoryType;
constexpr double kMargin = metrics::kScreenMargin;
constexpr double kButtonHeight = metrics::kButtonHeight;

// The box comes from the shell, not from this form, and is null when there is no shell, so callers
// test it first.
std::shared_ptr<CustomActivityView> waitBox() {
    auto shell = shellServices();
    return shell ? shell->activityIndicator() : nullptr;
}

// An all-blank text gives an empty string: begin is then the end of the text, which leaves the
// reverse search nothing to scan. For "  a b " begin is 2 and end is 5, giving "a b".
std::string trimmed(const std::string& text) {
    // std::isspace is undefined for negative values, which a plain char may hold for bytes above
    // 127, hence the unsigned char parameter.
    const auto isBlank = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), isBlank);
    auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), isBlank).base();
    return std::string(begin, end);
}

}  // namespace

VerifyHostnameEnterpriseViewController::VerifyHostnameEnterpriseViewController()
    : ViewController(kInterfaceName) {
    setTitle(platform::localizedString("KV Lumora Enterprise"));
}

void VerifyHostnameEnterpriseViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("connectToLabel", &connectToLabel_);
    bindings.bindOutlet("hostnameTextView", &hostnameTextView_);
    bindings.bindOutlet("bigLabel", &bigLabel_);
    bindings.bindOutlet("verifyServerButton", &verifyServerButton_);
    bindings.bindOutlet("cancelButton", &cancelButton_);
    bindings.bindAction("verifyServer", [this](platform::View&) { verifyServer(); });
    bindings.bindAction("cancelButton", [this](platform::View&) { cancelButton(); });
}

void VerifyHostnameEnterpriseViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->setBackgroundColor(InterfaceHelper::lightBackgroundGrayColor());
    if (connectToLabel_) connectToLabel_->setText(platform::localizedString("hint53"));
    if (hostnameTextView_) {
        hostnameTextView_->setPlaceholder(platform::localizedString("hint54"));
        hostnameTextView_->setKeyboardType(platform::KeyboardType::Url);
        auto self = selfAs<platform::TextFieldDelegate>();
        hostnameTextView_->setDelegate(self);
    }
    if (bigLabel_) bigLabel_->setText(platform::localizedString("text5"));
    if (verifyServerButton_) {
        verifyServerButton_->setTitleForState(platform::localizedString("Verify enterprise server"),
                                              platform::ControlStateNormal);
        InterfaceHelper::configureBlueButton(*verifyServerButton_);
        verifyServerButton_->titleLabel().setAdjustsFontSizeToFitWidth(true);
    }
    if (cancelButton_) {
        cancelButton_->setTitleForState(platform::localizedString("Cancel"), platform::ControlStateNormal);
        InterfaceHelper::configureGrayButton(*cancelButton_);
        cancelButton_->titleLabel().setAdjustsFontSizeToFitWidth(true);
        // With no service enabled yet there is nothing to fall back to, so Cancel is hidden;
        // viewWillLayoutSubviews() reads this flag when it places the buttons.
        cancelButton_->setHidden(!isAtLeastOneServiceEnabled());
    }
    navigationItem().hidesBackButton = true;
    // The flag is read here and nowhere else, so setShowBackButton() has no effect once the view
    // has loaded.
    if (showBackButton_) AppAdditions::setBackButton(*this, [this] { back(); });
}

void VerifyHostnameEnterpriseViewController::viewWillLayoutSubviews() {
    // The frames below build on one another, so one missing outlet leaves the whole layout as it
    // was.
    if (!connectToLabel_ || !hostnameTextView_ || !bigLabel_ || !verifyServerButton_ || !cancelButton_)
        return;
    const auto bounds = view()->bounds();
    // Wide screens get a centred column of at most 500: with bounds 768 wide and margins that
    // leave more than 500, width is 500 and x is (768 - 500) / 2 = 134.
    const double width = std::min(bounds.width() - 2 * kMargin, 500.0);
    const double x = (bounds.width() - width) / 2;
    double y = topLayoutGuideLength() + kMargin;
    const auto heading = platform::TextMeasure::sizeOfText(
        connectToLabel_->text(), connectToLabel_->fontSize(), width, 2, connectToLabel_->isBold());
    connectToLabel_->setNumberOfLines(2);
    connectToLabel_->setFrame(platform::Rect::make(x, y, width, heading.height));
    y += heading.height + 8;
    hostnameTextView_->setFrame(platform::Rect::make(x, y, width, 36));
    // The field's height of 36 plus a gap of 10.
    y += 46;
    const double textHeight = bigLabel_->sizeThatFits(platform::Size{width, 0}).height;
    bigLabel_->setFrame(platform::Rect::make(x, y, width, textHeight));
    y += textHeight + 16;
    // Without a way out, the verify button takes the first place.
    if (!cancelButton_->isHidden()) {
        cancelButton_->setFrame(platform::Rect::make(x, y + kButtonHeight + 10, width, kButtonHeight));
    }
    verifyServerButton_->setFrame(platform::Rect::make(x, y, width, kButtonHeight));
}

void VerifyHostnameEnterpriseViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    listening_.start(selfAs<ScreenListener>());
}

void VerifyHostnameEnterpriseViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    listening_.stop();
    // A form that disappears but is still in the window hierarchy keeps its pending probe and its
    // question; one that has left it gives both up.
    if (!isInWindowHierarchy()) leave();
}

// Clearing probing_ marks the answer as no longer wanted, and the wait box is closed here because
// the code that would close it runs when an accepted answer arrives.
void VerifyHostnameEnterpriseViewController::leave() {
    if (probing_) {
        probing_ = false;
        closeWaitBox();
        platform::Log::info(platform::LogCategory::App,
                            "the enterprise server's form was taken away while its probe ran: its wait box "
                            "closed, its answer will be dropped");
    }
    // The member is emptied before the dismissal: should that call back into
    // alertViewClickedButtonAtIndex(), the alert no longer matches trustAlert_ and is ignored. The
    // cancel index is passed so that the dismissal can't read as consent.
    if (auto alert = std::move(trustAlert_)) {
        trustAlert_.reset();
        alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
    }
    // The user tag it asked for: the shell drops the answer.
    ActivationForm::leaveIfGone(*this);
}

std::string VerifyHostnameEnterpriseViewController::normalisedAddress(const std::string& typed) {
    std::string address = trimmed(typed);
    address.erase(std::remove(address.begin(), address.end(), ' '), address.end());
    std::transform(address.begin(), address.end(), address.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (address.rfind("http", 0) != 0) address = "https://" + address;
    return address;
}

bool VerifyHostnameEnterpriseViewController::isUsableAddress(const std::string& address) {
    // Both checks must pass: the policy's rule for absolute http(s) addresses and the URL parser.
    return ServerAddressPolicy::isAbsoluteHttpAddress(address) && platform::Url::parse(address).has_value();
}

void VerifyHostnameEnterpriseViewController::verifyServer() {
    const std::string typed = hostnameTextView_ ? hostnameTextView_->text() : std::string();
    if (typed.empty()) {
        showInformationAlert(platform::localizedString("Information"), platform::localizedString("hint38"),
                             {}, selfAs<platform::ViewController>());
        return;
    }
    const std::string address = normalisedAddress(typed);
    if (!isUsableAddress(address)) {
        NotificationView::showNotificationTypeWithTimerDelegateShowView(
            platform::localizedString("notification39"), NotificationViewType::Error, true, {}, view());
        return;
    }
    if (hostnameTextView_) hostnameTextView_->resignFirstResponder();
    // Shown before the directory is stored, so each way out from here on has to close the box or
    // leave that to the probe's answer.
    if (auto box = waitBox()) {
        box->setMessage(platform::localizedString("Checking connection"));
        box->showFor(selfAs<platform::ViewController>());
    }
    auto& service = appService();
    // The address is stored before the probe because the probe takes the directory, which is
    // looked up again by type below, not the typed text.
    if (!service.createEnterpriseDirectory(address)) {
        closeWaitBox();
        showInformationAlert(platform::localizedString("Activation Error"),
                             platform::localizedString("notification71"), {},
                             selfAs<platform::ViewController>());
        return;
    }
    auto directory = DataAccessHelper::getDirectoryOfType(kEnterpriseType);
    // Heard whatever becomes of the form, so that its wait box never waits
    // for a screen that went.
    probing_ = true;
    listening_.waitForAnswer(selfAs<ScreenListener>());
    // Started last: probing_ and the listener registration must be in place before an answer can
    // arrive, or hostChecked() and hostCheckFailed() would not take it as this form's own.
    service.checkSSLForServiceSwitchingScheme(directory, nullptr, true);
}

void VerifyHostnameEnterpriseViewController::cancelButton() {
    auto& service = appService();
    // There may be no enterprise directory yet, as when Cancel is pressed before an address was
    // ever stored. probing_ is not touched here; leave() clears it once the form is out of the
    // window hierarchy.
    if (auto directory = DataAccessHelper::getDirectoryOfType(kEnterpriseType))
        service.disableDirectory(directory);
    if (auto shell = shellServices()) shell->hideAuthenticationFlow();
    closeWaitBox();
}

void VerifyHostnameEnterpriseViewController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

bool VerifyHostnameEnterpriseViewController::textFieldShouldReturn(platform::TextField& field) {
    field.resignFirstResponder();
    // On a tablet the return key starts the check at once; elsewhere it just puts the keyboard
    // away and the user presses the verify button.
    if (AppAdditions::isTablet()) verifyServer();
    return true;
}

// The tag request is an argument, so it is made before awaitAccountAnswer() is entered, and that
// function receives the request's return value.
void VerifyHostnameEnterpriseViewController::authenticateEnterprise() {
    ActivationForm::awaitAccountAnswer(
        *this, "notification8",
        appService().getNewUserTag(DataAccessHelper::getDirectoryOfType(kEnterpriseType)));
}

// Only the form's own probe answers it, and only while the form is shown: a
// person who went back, on, or home has left the question behind.
void VerifyHostnameEnterpriseViewController::hostChecked(const ProbedHost& probed) {
    if (takeOwnAnswer(listening_, probing_, *this, "the enterprise server's probe"))
        onCheckSSLCompleteMainThread(probed);
}

void VerifyHostnameEnterpriseViewController::hostCheckFailed() {
    if (takeOwnAnswer(listening_, probing_, *this, "the enterprise server's probe"))
        onCheckSSLErrorMainThread();
}

void VerifyHostnameEnterpriseViewController::onCheckSSLCompleteMainThread(ProbedHost probed) {
    // Kept as a member because the user's answer may come much later, and trustAndAuthenticate()
    // then needs the probed record and scheme.
    hostSec_ = std::move(probed);
    const auto kind = ServerTrustPrompt::kindFor(*hostSec_);
    // Nothing to ask about: the form goes straight on, with the wait box still up, since
    // closeWaitBox() comes after this branch.
    if (kind == ServerTrustPrompt::Kind::None) {
        trustAndAuthenticate();
        return;
    }
    closeWaitBox();
    // A refused server ends here without setTrustForHostSecurity() being called, so no user tag is
    // requested from it.
    if (kind == ServerTrustPrompt::Kind::Refused) {
        ServerTrustPrompt::showRefusal();
        return;
    }
    askAbout(*hostSec_, kind);
}

// Call it with Certificate or the unencrypted kind alone: whatever isn't Certificate gets the
// unencrypted wording, so None and Refused must be sorted out first, as
// onCheckSSLCompleteMainThread() does.
void VerifyHostnameEnterpriseViewController::askAbout(const ProbedHost& probed,
                                                      ServerTrustPrompt::Kind kind) {
    const bool certificate = kind == ServerTrustPrompt::Kind::Certificate;
    auto self = selfAs<platform::AlertViewDelegate>();
    trustAlert_ = std::make_shared<platform::AlertView>(
        certificate ? ServerTrustPrompt::certificateTitle() : ServerTrustPrompt::unencryptedTitle(),
        certificate ? ServerTrustPrompt::certificateMessage(probed)
                    : ServerTrustPrompt::unencryptedMessage(probed),
        self, ServerTrustPrompt::cancelButton(),
        std::vector<std::string>{certificate ? ServerTrustPrompt::trustButton()
                                             : ServerTrustPrompt::continueButton()});
    trustAlert_->setScreen(selfAs<platform::ViewController>());
    trustAlert_->show();
}

void VerifyHostnameEnterpriseViewController::alertViewClickedButtonAtIndex(platform::AlertView& alert,
                                                                           int buttonIndex) {
    // Answers count for the question now held in trustAlert_; one that leave() dropped or a later
    // probe replaced is ignored.
    if (&alert != trustAlert_.get()) return;
    trustAlert_.reset();
    // Refused: the directory keeps the typed address, untrusted; the user
    // may type another server or leave.
    if (buttonIndex == alert.cancelButtonIndex()) return;
    // The alert has a single button besides cancel, so any other index means the user agreed.
    trustAndAuthenticate();
}

// Reached without a question when the probe raised none, or after the user's consent. Trust is
// recorded first, then the directory's scheme is settled, and the tag is requested only if that
// succeeded.
void VerifyHostnameEnterpriseViewController::trustAndAuthenticate() {
    if (!hostSec_) return;
    appService().setTrustForHostSecurity(true, hostSec_->record);
    if (followProbedScheme()) authenticateEnterprise();
}

// A server that answered the probe only over http after its secure address
// failed: the probe kept the secure address, and with the user's agreement
// given the directory now uses the scheme that answered.
bool VerifyHostnameEnterpriseViewController::followProbedScheme() {
    constexpr std::string_view kSecure = "https://";
    auto directory = DataAccessHelper::getDirectoryOfType(kEnterpriseType);
    const auto address = directory ? directory->DirectoryUrl() : std::nullopt;
    // True here means there is nothing to change and the caller may go on: the server answered
    // over something other than http, or the stored address isn't an https one.
    if (!hostSec_ || hostSec_->scheme != "http" || !address || address->rfind(kSecure, 0) != 0) return true;
    if (appService().createEnterpriseDirectory("http://" + address->substr(kSecure.size()))) return true;
    closeWaitBox();
    showInformationAlert(platform::localizedString("Activation Error"),
                         platform::localizedString("notification71"), {}, selfAs<platform::ViewController>());
    return false;
}

void VerifyHostnameEnterpriseViewController::onCheckSSLErrorMainThread() {
    closeWaitBox();
    showInformationAlert(platform::localizedString("Activation Error"),
                         platform::localizedString("notification71"), {}, selfAs<platform::ViewController>());
}

void VerifyHostnameEnterpriseViewController::closeWaitBox() {
    if (auto box = waitBox()) box->closeFor(*this);
}

}  // namespace lumora
