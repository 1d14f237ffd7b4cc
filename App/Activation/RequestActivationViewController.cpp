/*
 * Drives the sign-up form from its first display to the request for a verification link. A tap or
 * the keyboard's return key leads to submit, which checks the text, remembers it for its directory
 * type and then sends it. The enterprise path, and the public path once an account exists, call
 * the service at once. A public directory without an account takes a detour: the address waits in
 * emailAdress_, the shell fetches a user tag and comes back through requestActivCode, which posts
 * the actual send to the main loop. The ways out hide the whole authentication flow or pop one
 * screen.
 */
#include "App/Activation/RequestActivationViewController.h"

#include <algorithm>
#include <string_view>

#include "App/Activation/ActivationForm.h"
#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Screens/ActivationLink.h"
#include "App/Kit/Screens/DirectoryTypes.h"
#include "App/Kit/Screens/ShellServices.h"
#include "App/Kit/Screens/UserDefaultKeys.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/NavigationController.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/Facade/KVLumoraService.h"

namespace lumora {

namespace {

// The address last sent from a sign-up screen of the directory type: every
// later sign-up screen of that type starts with it ("Send email again" comes
// back to a new screen after a restart, or after the flow was resumed), and
// a new user tag leaves the account without the address it had.
std::string rememberedAddressKey(bool enterprise) {
    // The type is part of the key, so an address typed for the enterprise server never replaces
    // the one typed for the public locations.
    return std::string("signUpAddress") + (enterprise ? kEnterpriseDirectoryType : kPublicDirectoryType);
}

}  // namespace

RequestActivationViewController::RequestActivationViewController(std::string interfaceName)
    : platform::ViewController(std::move(interfaceName)), verLink_(kActivationLinkTemplate) {}

void RequestActivationViewController::bindInterface(platform::InterfaceBindings& bindings) {
    // The two labels and the text field must be connected in both interface files: viewDidLoad and
    // viewWillLayoutSubviews dereference them without a null test. The optional outlets below stay
    // null when a variant lacks them.
    bindings.bindOutlet("emailTextField", &emailTextField_);
    bindings.bindOutlet("createAnAccountLabel", &createAnAccountLabel_);
    bindings.bindOutlet("bigLabel", &bigLabel_);
    bindings.bindOutlet("goButton", &goButton_);
    // Each variant connects its own secondary buttons.
    bindings.bindOptionalOutlet("remindMeLaterButton", &remindMeLaterButton_);
    bindings.bindOptionalOutlet("iDontWantButton", &iDontWantButton_);
    bindings.bindOptionalOutlet("changeServer", &changeServer_);
    bindings.bindOptionalOutlet("cancelButton", &cancelButton_);
    bindings.bindAction("goClick", [this](platform::View&) { goClick(); });
    bindings.bindAction("goClickEnterprise", [this](platform::View&) { goClickEnterprise(); });
    bindings.bindAction("dontWantClick", [this](platform::View&) { dontWantClick(); });
    bindings.bindAction("registerLaterClick", [this](platform::View&) { registerLaterClick(); });
    bindings.bindAction("cancelClick", [this](platform::View&) { cancelClick(); });
    bindings.bindAction("changeServerClick", [this](platform::View&) { changeServerClick(); });
}

void RequestActivationViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    navigationItem().hidesBackButton = true;
    // The flag is read only here, so changing it after the view has loaded has no effect. The
    // standard back button stays hidden either way; this one runs back().
    if (showBackButton_) AppAdditions::setBackButton(*this, [this] { back(); });
    const bool enterprise = isEnterprise();
    setTitle(platform::localizedString(enterprise ? "KV Lumora Enterprise" : "KV Public Print Locations"));
    const auto placeholder = platform::localizedString(enterprise ? "hint52" : "hint51");
    emailTextField_->setPlaceholder(placeholder);
    emailTextField_->setAccessibilityLabel(placeholder);
    emailTextField_->setKeyboardType(platform::KeyboardType::EmailAddress);
    // Text already in the field wins over the remembered address. With nothing remembered yet the
    // field simply stays empty and shows its placeholder.
    if (emailTextField_->text().empty()) {
        emailTextField_->setText(platform::UserDefaults::standardUserDefaults()
                                     .stringForKey(rememberedAddressKey(enterprise))
                                     .value_or(""));
    }
    auto self = selfAs<RequestActivationViewController>();
    emailTextField_->setDelegate(std::static_pointer_cast<platform::TextFieldDelegate>(self));
    bigLabel_->setText(platform::localizedString(enterprise ? "text4" : "text3"));
    createAnAccountLabel_->setText(platform::localizedString("Create an account"));

    ActivationForm::dressButton(goButton_, "Go", true);
    // Without a shell this counts as no service enabled, so the Cancel button of either variant is
    // hidden.
    auto shell = shellServices();
    const bool enabled = shell && shell->isAtLeastOneServiceEnabled();
    // Without a service to fall back on, the user cannot leave without
    // signing up: "Go" alone (and on the enterprise form the way back to
    // the server address).
    if (!enterprise) {
        ActivationForm::dressButton(iDontWantButton_, "Cancel", false);
        ActivationForm::dressButton(remindMeLaterButton_, "Remind me later", false);
        if (iDontWantButton_) {
            ActivationForm::shrinkTitleToFit(*iDontWantButton_);
            iDontWantButton_->setHidden(!enabled);
        }
        // Unlike Cancel above, this button is hidden whether or not a service is enabled.
        if (remindMeLaterButton_) remindMeLaterButton_->setHidden(true);
    } else {
        ActivationForm::dressButton(changeServer_, "Change Lumora server", false);
        ActivationForm::dressButton(cancelButton_, "Cancel", false);
        if (cancelButton_) cancelButton_->setHidden(!enabled);
        if (shell && shell->activityIndicator()) shell->activityIndicator()->close();
    }
}

void RequestActivationViewController::viewDidDisappear(bool animated) {
    platform::ViewController::viewDidDisappear(animated);
    ActivationForm::leaveIfGone(*this);
}

void RequestActivationViewController::viewWillLayoutSubviews() {
    // The list names the buttons of both variants, in their order down the column; those the
    // loaded interface file does not connect are null pointers here.
    ActivationForm::layOutColumn(
        *this, *createAnAccountLabel_, *bigLabel_, *emailTextField_,
        {goButton_, remindMeLaterButton_, iDontWantButton_, changeServer_, cancelButton_});
}

// The whole text matches "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,5}",
// read in one pass: std::regex recurses once per character and a long
// pasted text overflows the stack. The domain's last label holds no dot, so
// the dot before it is the domain's last one.
bool RequestActivationViewController::validateEmail(const std::string& text) {
    if (text.size() > kMaxEmailLength) return false;
    const auto isLetter = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const auto isDigit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    const auto at = text.find('@');
    if (at == std::string::npos || at == 0) return false;
    for (std::size_t i = 0; i < at; ++i) {
        // Read as unsigned, the bytes of a non-ASCII character lie above every range tested, so
        // accented letters are refused here and in the domain.
        const unsigned char c = text[i];
        if (!isLetter(c) && !isDigit(c) && std::string_view("._%+-").find(c) == std::string_view::npos)
            return false;
    }
    const std::string_view domain = std::string_view(text).substr(at + 1);
    for (const unsigned char c : domain) {
        if (!isLetter(c) && !isDigit(c) && c != '.' && c != '-') return false;
    }
    const auto dot = domain.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view last = domain.substr(dot + 1);
    if (last.size() < 2 || last.size() > 5) return false;
    return std::all_of(last.begin(), last.end(), isLetter);
}

void RequestActivationViewController::showInformation(const std::string& key) {
    // The first argument ties the message to this screen; registerLaterClick passes nullptr there
    // because its screen is about to go.
    ActivationForm::showInformation(selfAs<platform::ViewController>(),
                                    selfAs<RequestActivationViewController>(), key);
}

void RequestActivationViewController::goClick() {
    submit(kPublicDirectoryType);
}

void RequestActivationViewController::goClickEnterprise() {
    submit(kEnterpriseDirectoryType);
}

// The button's action decides the type, not the loaded interface file. Nothing is stored or sent
// until the address has passed both checks and a shell and a directory are there.
void RequestActivationViewController::submit(const std::string& type) {
    auto directory = DataAccessHelper::getDirectoryOfType(type);
    const std::string text = emailTextField_ ? emailTextField_->text() : std::string();
    if (text.empty() || !validateEmail(text)) {
        showInformation("hint30");
        return;
    }
    // validateEmail has made sure there is exactly one "@", so the rest of the text is the whole
    // domain. It is compared as a whole: a subdomain of the product's mail domain is not refused.
    const auto at = text.find('@');
    if (text.substr(at + 1) == kProductMailDomain) {
        showInformation("hint31");
        return;
    }
    auto shell = shellServices();
    if (!shell || !directory) return;
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // Stored before the request goes out, so the address is there for the next screen even if the
    // request fails or the application is restarted meanwhile.
    defaults.setString(rememberedAddressKey(type == kEnterpriseDirectoryType), text);
    defaults.synchronize();
    if (type == kPublicDirectoryType) {
        // getUserTag is not given the address, so it is kept here, where emailAdress() can hand it
        // out when the tag has arrived.
        emailAdress_ = text;
        if (directory->UserAccount()) {
            ActivationForm::awaitAccountAnswer(
                *this, "notification38",
                shell->service().userTagRegistrationEmailVerificationLink(directory, text, verLink_));
        } else {
            // The tag comes first; the shell then asks this screen to send.
            shell->getUserTag(kPublicDirectoryType, selfAs<platform::ViewController>());
        }
        // Ends the public path on both branches; falling through would send a second request, or
        // one for an account that does not exist yet.
        return;
    }
    ActivationForm::awaitAccountAnswer(
        *this, "notification38",
        shell->service().userTagRegistrationEmailVerificationLink(directory, text, verLink_));
}

void RequestActivationViewController::requestActivCode(const std::string& email) {
    // The address is captured by value because the caller's string may be gone when the step runs.
    // Capturing the bare this relies on deferred_, a member, dropping its steps together with the
    // screen.
    deferred_.post([this, email] {
        // Kept while the request is handled: it may close the screen.
        auto keep = selfAs<RequestActivationViewController>();
        requestActivCodeMT(email);
    });
}

void RequestActivationViewController::requestActivCodeMT(const std::string& email) {
    auto shell = shellServices();
    if (!shell) return;
    if (shell->activityIndicator()) shell->activityIndicator()->close();
    // The argument must not be a reference to emailAdress_ itself, since this would empty it
    // before the send below. requestActivCode passes its own copy.
    emailAdress_.clear();
    if (auto directory = DataAccessHelper::getDirectoryOfType(kPublicDirectoryType)) {
        ActivationForm::awaitAccountAnswer(
            *this, "notification38",
            shell->service().userTagRegistrationEmailVerificationLink(directory, email, verLink_));
    }
}

// Leaves the flow and records the refusal of the public locations. Choosing their row on the
// service selection screen sets the same key back to false. Nothing after the hide touches a
// member, so the screen may already be closing.
void RequestActivationViewController::dontWantClick() {
    if (auto shell = shellServices()) shell->hideAuthenticationFlow();
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setBool(kDeclinedPPLKey, true);
    defaults.synchronize();
}

void RequestActivationViewController::registerLaterClick() {
    // Told as the flow closes: the application's own, not the screen's.
    ActivationForm::showInformation(nullptr, selfAs<RequestActivationViewController>(), "hint34");
    if (auto shell = shellServices()) shell->hideAuthenticationFlow();
}

// Only leaves: unlike dontWantClick it records no refusal.
void RequestActivationViewController::cancelClick() {
    if (auto shell = shellServices()) shell->hideAuthenticationFlow();
}

void RequestActivationViewController::changeServerClick() {
    // This pops a single screen, so it reaches the server address form only when that form lies
    // directly below this one.
    back();
}

void RequestActivationViewController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

bool RequestActivationViewController::textFieldShouldReturn(platform::TextField& field) {
    field.resignFirstResponder();
    // On a tablet the return key also submits, as the Go button would. On a phone it only puts the
    // keyboard away and the user still has to tap Go.
    if (AppAdditions::isTablet()) {
        if (isEnterprise())
            goClickEnterprise();
        else
            goClick();
    }
    return true;
}

}  // namespace lumora
