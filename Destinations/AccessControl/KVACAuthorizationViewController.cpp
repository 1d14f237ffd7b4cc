/*
 * Asks for an access-control server, user name and password, checks the server and signs in. Done
 * turns the typed text into an https address and has the facade probe it; the answer comes back
 * through hostChecked or hostCheckFailed. An accepted host leads, at once or after a certificate
 * alert, to trustAndSignIn, which records the trust and sends the credentials on a worker;
 * signInReplied stores them on success. The flags probing_ and signingIn_ tell which step is
 * running, and the number signIn_ exposes late replies. When the screen goes, leave resets this
 * state and takes down the box and the alert.
 */
#include "Destinations/AccessControl/KVACAuthorizationViewController.h"

#include <algorithm>
#include <cctype>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Screens/Alerts.h"
#include "App/Kit/Screens/Metrics.h"
#include "App/Kit/Screens/ServerTrustPrompt.h"
#include "App/Kit/Screens/ShellServices.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "App/SecureStore/KeychainAppService.h"
#include "Destinations/AccessControl/AccessControlWorker.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Net/Url.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TextMeasure.h"
#include "Services/Connectivity/HttpConnectionBase.h"
#include "Services/Connectivity/ServerAddressPolicy.h"
#include "Services/DataModel/HostSecurity.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Helpers/StringHelper.h"

namespace lumora {

namespace {

std::shared_ptr<CustomActivityView> signInWaitBox() {
    auto shell = shellServices();
    return shell ? shell->activityIndicator() : nullptr;
}

// The box of the screen's own work: drawn only while the screen is shown.
void showSignInWaitBox(platform::ViewController& screen, const std::string& key) {
    if (auto box = signInWaitBox()) {
        box->setMessage(platform::localizedString(key));
        box->showFor(screen.selfAs<platform::ViewController>());
    }
}

}  // namespace

KVACAuthorizationViewController::KVACAuthorizationViewController() : ViewController(kInterfaceName) {
    setTitle(platform::localizedString("KV Access Control"));
}

// Closes the wait box in case the screen goes while a step is still running; the box belongs to
// the shell and would outlive this screen.
KVACAuthorizationViewController::~KVACAuthorizationViewController() {
    closeWaitBox();
}

// The strings have to match the outlet and action names in the interface file. An outlet that is
// not bound stays null, which is why later methods test these members before use.
void KVACAuthorizationViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("labelKVACTitle", &labelKVACTitle_);
    bindings.bindOutlet("labelKvacDescription", &labelKvacDescription_);
    bindings.bindOutlet("server", &server_);
    bindings.bindOutlet("username", &username_);
    bindings.bindOutlet("password", &password_);
    bindings.bindOutlet("doneButton", &doneButton_);
    bindings.bindOutlet("cancelButton", &cancelButton_);
    bindings.bindAction("onDoneClick", [this](platform::View&) { onDoneClick(); });
    bindings.bindAction("onCancelClick", [this](platform::View&) { onCancelClick(); });
}

void KVACAuthorizationViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->setBackgroundColor(InterfaceHelper::lightBackgroundGrayColor());
    navigationItem().hidesBackButton = true;
    if (showBackButton_) AppAdditions::setBackButton(*this, [this] { back(); });
    if (labelKVACTitle_) labelKVACTitle_->setText(platform::localizedString("KV Access Control"));
    if (labelKvacDescription_) labelKvacDescription_->setText(platform::localizedString("hint127"));
    auto self = selfAs<platform::TextFieldDelegate>();
    const std::pair<std::shared_ptr<platform::TextField>, const char*> fields[] = {
        {server_, "Server"}, {username_, "User"}, {password_, "Password"}};
    for (const auto& [field, placeholder] : fields) {
        if (!field) continue;
        field->setPlaceholder(platform::localizedString(placeholder));
        field->setDelegate(self);
    }
    // Whatever the interface file says, the password is never shown.
    if (password_) password_->setSecureTextEntry(true);
    if (doneButton_) {
        doneButton_->setTitleForState(platform::localizedString("Done"), platform::ControlStateNormal);
        InterfaceHelper::configureBlueButton(*doneButton_);
    }
    if (cancelButton_) {
        cancelButton_->setTitleForState(platform::localizedString("Cancel"), platform::ControlStateNormal);
        InterfaceHelper::configureGrayButton(*cancelButton_);
        // On the first setup there is nothing to go back to.
        cancelButton_->setHidden(!isAtLeastOneServiceEnabled());
    }
}

void KVACAuthorizationViewController::viewWillLayoutSubviews() {
    if (!labelKVACTitle_ || !server_ || !username_ || !password_ || !labelKvacDescription_ || !doneButton_ ||
        !cancelButton_)
        return;
    const auto bounds = view()->bounds();
    const double margin = metrics::kScreenMargin;
    // The column is centred and at most 500 wide. With a margin of 20, a view 768 wide gives
    // min(728, 500) = 500 and x = 134; a view 320 wide gives 280 and x = 20.
    const double width = std::min(bounds.width() - 2 * margin, 500.0);
    const double x = (bounds.width() - width) / 2;
    double y = topLayoutGuideLength() + margin - (shifted_ ? kKeyboardShift : 0);
    labelKVACTitle_->setFrame(platform::Rect::make(x, y, width, 22));
    // The title is 22 high with a gap of 8, and each field advances by 36 plus 8, so the
    // description starts 30 + 3 * 44 = 162 below the top of the title.
    y += 30;
    for (const auto& field : {server_, username_, password_}) {
        field->setFrame(platform::Rect::make(x, y, width, 36));
        y += 44;
    }
    const double textHeight = labelKvacDescription_->sizeThatFits(platform::Size{width, 0}).height;
    labelKvacDescription_->setFrame(platform::Rect::make(x, y, width, textHeight));
    y += textHeight + 12;
    doneButton_->setFrame(platform::Rect::make(x, y, width, metrics::kButtonHeight));
    cancelButton_->setFrame(
        platform::Rect::make(x, y + metrics::kButtonHeight + 10, width, metrics::kButtonHeight));
}

void KVACAuthorizationViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    listening_.start(selfAs<ScreenListener>());
}

void KVACAuthorizationViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    listening_.stop();
    // A screen that is merely covered is still in the window hierarchy and keeps its running step;
    // one that was removed gives it up in leave.
    if (!isInWindowHierarchy()) leave();
}

void KVACAuthorizationViewController::leave() {
    if (probing_ || signingIn_) {
        platform::Log::info(platform::LogCategory::App,
                            std::string("the access-control sign-in was taken away while its ") +
                                (probing_ ? "probe" : "sign-in") +
                                " ran: its wait box closed, its answer will be dropped");
        probing_ = false;
        signingIn_ = false;
        // Makes the number held by a request on its way stale: if it left as 4, signIn_ is now 5
        // and its reply is dropped. The next sign-in takes 6.
        ++signIn_;
        closeWaitBox();
    }
    // The member is emptied before the dismissal, so if that reports a click,
    // alertViewClickedButtonAtIndex no longer recognises the alert and does not sign in.
    if (auto alert = std::move(trustAlert_)) {
        trustAlert_.reset();
        alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
    }
}

// Returns the text in lower case, without spaces and with the https scheme in front: " Print Host
// " ends as printhost behind that scheme. Lower-casing comes before the scheme tests, so a scheme
// typed in capitals is recognised too. A typed http scheme is replaced, not kept;
// onCheckSSLCompleteMainThread counts on this.
std::string KVACAuthorizationViewController::normalisedAddress(const std::string& typed) {
    std::string address = StringHelper::stringByTrimmingWhiteSpaces(typed);
    address.erase(std::remove(address.begin(), address.end(), ' '), address.end());
    std::transform(address.begin(), address.end(), address.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The scheme is known by its separator: a host whose name begins with
    // "http" keeps its name.
    constexpr std::string_view kPlain = "http://";
    constexpr std::string_view kSecure = "https://";
    if (address.rfind(kSecure, 0) == 0) return address;
    if (address.rfind(kPlain, 0) == 0) return std::string(kSecure) + address.substr(kPlain.size());
    return std::string(kSecure) + address;
}

bool KVACAuthorizationViewController::isUsableAddress(const std::string& address) {
    return ServerAddressPolicy::isAbsoluteHttpAddress(address) && platform::Url::parse(address).has_value();
}

void KVACAuthorizationViewController::onDoneClick() {
    // A missing field reads as empty text and returns below, so server_ is not null after that
    // test.
    const std::string typed = server_ ? server_->text() : std::string();
    if (typed.empty()) {
        showInformationAlert(platform::localizedString("Information"), platform::localizedString("hint38"),
                             {}, selfAs<platform::ViewController>());
        return;
    }
    const std::string address = normalisedAddress(typed);
    server_->setText(address);
    if (!isUsableAddress(address)) {
        NotificationView::showNotificationTypeWithTimerDelegateShowView(
            platform::localizedString("notification39"), NotificationViewType::Error, true, {}, view());
        return;
    }
    for (const auto& field : {server_, username_, password_}) {
        if (field && field->isFirstResponder()) field->resignFirstResponder();
    }
    probedAddress_ = address;
    // Drops the previous probe's result; until a new answer sets it, trustAndSignIn does nothing.
    hostSec_.reset();
    showSignInWaitBox(*this, "Checking connection");
    // Heard whatever becomes of the screen, so that its wait box never
    // waits for a screen that went.
    probing_ = true;
    listening_.waitForAnswer(selfAs<ScreenListener>());
    // Sent last: the address, the flag and the box are set by now, so an answer that came during
    // this call would already find them.
    appService().checkSSLSwitchingScheme(address, false);
}

void KVACAuthorizationViewController::onCancelClick() {
    if (auto shell = shellServices()) shell->hideAuthenticationFlow();
}

void KVACAuthorizationViewController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// Only the screen's own probe answers it, and only while the screen is shown: a
// person who went back, on, or home has left the question behind.
void KVACAuthorizationViewController::hostChecked(const ProbedHost& probed) {
    if (takeOwnAnswer(listening_, probing_, *this, "the access-control probe"))
        onCheckSSLCompleteMainThread(probed);
}

void KVACAuthorizationViewController::hostCheckFailed() {
    if (!takeOwnAnswer(listening_, probing_, *this, "the access-control probe")) return;
    closeWaitBox();
    showInformationAlert(platform::localizedString("Activation Error"),
                         platform::localizedString("notification71"), {}, selfAs<platform::ViewController>());
}

void KVACAuthorizationViewController::onCheckSSLCompleteMainThread(ProbedHost probed) {
    closeWaitBox();
    // Another probe's answer (the enterprise screen's, an older address's).
    const auto asked = platform::Url::parse(probedAddress_);
    // Only the hosts are compared, so port and path play no part. On a mismatch no result is kept
    // and no sign-in follows.
    if (!asked || asked->host() != probed.host) return;
    hostSec_ = std::move(probed);
    switch (ServerTrustPrompt::kindFor(*hostSec_)) {
        case ServerTrustPrompt::Kind::None:
            trustAndSignIn();
            return;
        case ServerTrustPrompt::Kind::Certificate: {
            auto self = selfAs<platform::AlertViewDelegate>();
            // The sign-in pauses here until alertViewClickedButtonAtIndex takes it up again. The
            // alert is kept in a member so that a click can be matched to it and leave can take it
            // down.
            trustAlert_ = std::make_shared<platform::AlertView>(
                ServerTrustPrompt::certificateTitle(), ServerTrustPrompt::certificateMessage(*hostSec_), self,
                ServerTrustPrompt::cancelButton(),
                std::vector<std::string>{ServerTrustPrompt::trustButton()});
            trustAlert_->setScreen(selfAs<platform::ViewController>());
            trustAlert_->show();
            return;
        }
        // The address is always https here: a server the probe did not
        // check, or rejected, never gets the password.
        case ServerTrustPrompt::Kind::Unencrypted:
        case ServerTrustPrompt::Kind::Refused:
            refuse();
            return;
    }
}

void KVACAuthorizationViewController::refuse() {
    ServerTrustPrompt::showRefusal();
}

void KVACAuthorizationViewController::alertViewClickedButtonAtIndex(platform::AlertView& alert,
                                                                    int buttonIndex) {
    if (&alert != trustAlert_.get()) return;
    trustAlert_.reset();
    if (buttonIndex == alert.cancelButtonIndex()) return;
    trustAndSignIn();
}

// The trust goes on the main context's record of the host, and only while
// it still holds the certificate the user saw.
void KVACAuthorizationViewController::trustAndSignIn() {
    if (!hostSec_) return;
    // Queued saves are merged first, so that the record read next from the main context includes
    // them. Without this, a record saved by another context could be missing or out of date here,
    // and the comparison below would refuse the host.
    if (auto shell = shellServices()) shell->mergePendingSaveNotifications();
    auto record = appService().getConnectionSecurityForURL(probedAddress_);
    // The stored record must exist and have the level the probe found. For a certificate trusted
    // by the system that is enough; at other levels the fingerprints must be equal too, so a
    // certificate that changed since the probe is refused.
    const bool sameCertificate = record && record->securityLevel() == hostSec_->securityLevel &&
                                 (hostSec_->securityLevel == HttpConnectionBase::kSecurityTrustedBySystem ||
                                  record->certificateFingerprint().value_or("") == hostSec_->fingerprint);
    if (!sameCertificate) {
        refuse();
        return;
    }
    appService().setTrustForHostSecurity(true, record);
    authenticate(server_ ? server_->text() : "", username_ ? username_->text() : "",
                 password_ ? password_->text() : "");
}

void KVACAuthorizationViewController::authenticate(const std::string& server, const std::string& username,
                                                   const std::string& password) {
    // One sign-in at a time: a second call returns before it raises signIn_, which would make the
    // running request's own reply look stale.
    if (signingIn_) return;
    signingIn_ = true;
    showSignInWaitBox(*this, "notification8");
    accesscontrol::authenticate(
        background_, accesscontrol::Credentials{server, username, password},
        // Kept while the reply is handled: it may close the screen.
        [this, mine = ++signIn_](const AccessControlReply& reply) {
            auto keep = selfAs<KVACAuthorizationViewController>();
            // The number was taken when the request left, so a difference means that leave ran in
            // between. A newer sign-in may be running by now, so its flag and wait box are left
            // alone.
            if (mine != signIn_) {
                platform::Log::info(
                    platform::LogCategory::App,
                    "the access-control sign-in answered a screen that was taken away: dropped");
                return;
            }
            signInReplied(reply.bytes, reply.error.has_value());
        },
        // The screen closed its wait box as it went.
        {});
}

void KVACAuthorizationViewController::signInReplied(const std::optional<platform::Data>& bytes, bool failed) {
    // Cleared before the outcome is looked at, so that after a failure another attempt gets past
    // the guard in authenticate.
    signingIn_ = false;
    closeWaitBox();
    if (failed) {
        showInformationAlert(platform::localizedString("Activation Error"),
                             platform::localizedString("hint134"), {}, selfAs<platform::ViewController>());
        return;
    }
    // The fields as they were when the request left: nothing edits them
    // under the wait box.
    KeychainAppService::saveKVACserverWithUsernameAndPassword(server_ ? server_->text() : "",
                                                              username_ ? username_->text() : "",
                                                              password_ ? password_->text() : "");
    responseData_ = bytes.value_or(platform::Data{});
    if (auto shell = shellServices())
        shell->showSuccessNotification(platform::localizedString("notification15"));
}

void KVACAuthorizationViewController::closeWaitBox() {
    if (auto box = signInWaitBox()) box->closeFor(*this);
}

// Moves on by tag: from a field tagged 1 to the view tagged 2 under the same parent, if that is a
// text field. With no such view, as after the last field, the cast gives null and the field gives
// up the focus.
bool KVACAuthorizationViewController::textFieldShouldReturn(platform::TextField& field) {
    auto* parent = field.superview();
    auto* next = parent ? parent->viewWithTag(field.tag() + 1) : nullptr;
    auto* nextField = dynamic_cast<platform::TextField*>(next);
    if (nextField && nextField != &field) {
        nextField->becomeFirstResponder();
    } else {
        field.resignFirstResponder();
    }
    return true;
}

// Also runs when the focus moves between fields; keyboardDidShow then finds shifted_ set and does
// nothing.
bool KVACAuthorizationViewController::textFieldShouldBeginEditing(platform::TextField&) {
    keyboardDidShow();
    return true;
}

void KVACAuthorizationViewController::textFieldDidEndEditing(platform::TextField&) {
    // Moving to the next field keeps the keyboard up: the focus settles
    // first, then the view follows.
    background_.post([this] {
        for (const auto& field : {server_, username_, password_}) {
            if (field && field->isFirstResponder()) return;
        }
        keyboardDidHide();
    });
}

bool KVACAuthorizationViewController::isShortScreen() const {
    return platform::Application::sharedApplication().screenBounds().height() <= kShortScreenHeight;
}

// While the keyboard shows, the screen's content stands the shift higher
// in its view. The view itself stays where the navigation puts it: the
// navigation sets its frame again at every layout, which would undo a
// moved view at once.
void KVACAuthorizationViewController::keyboardDidShow() {
    if (!isShortScreen() || shifted_) return;
    shifted_ = true;
    relayOutAnimated();
}

void KVACAuthorizationViewController::keyboardDidHide() {
    // Tests the flag and not the screen height, so a shift once made is undone even if the
    // measured height has changed since.
    if (!shifted_) return;
    shifted_ = false;
    relayOutAnimated();
}

void KVACAuthorizationViewController::relayOutAnimated() {
    auto v = view();
    // Marks the layout as due, so that the block below has work to do: viewWillLayoutSubviews
    // reads shifted_ and sets the new frames inside the animation. The block holds the screen
    // weakly and does not keep it alive.
    v->setNeedsLayout();
    std::weak_ptr<KVACAuthorizationViewController> weak = weakSelf<KVACAuthorizationViewController>();
    platform::View::animateWithDuration(0.2, [weak] {
        if (auto self = weak.lock()) self->layoutViewIfNeeded();
    });
}

}  // namespace lumora
