/*
 * Takes the activation code and acts on it for one of two directory types. The plain and the
 * Enterprise click methods come in pairs that share one worker: activate sends the code or starts
 * a synchronisation, emailAgain asks for a new tag and pops the screen, doLater closes the flow.
 * The screen keeps no outcome itself; activate leaves the waiting to the shell through
 * ActivationForm::awaitAccountAnswer. Shell and directory are looked up afresh on each action, and
 * a missing one ends the work quietly.
 */
#include "App/Activation/ActivateAppViewController.h"

#include <algorithm>
#include <iterator>

#include "App/Activation/ActivationForm.h"
#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "App/Kit/Screens/DirectoryTypes.h"
#include "App/Kit/Screens/ShellServices.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/NavigationController.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Facade/KVLumoraService.h"

namespace lumora {

ActivateAppViewController::ActivateAppViewController(std::string interfaceName)
    : platform::ViewController(std::move(interfaceName)) {}

void ActivateAppViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("activateYourApplicationLabel", &activateYourApplicationLabel_);
    bindings.bindOutlet("codeTextField", &codeTextField_);
    bindings.bindOutlet("bigTextLabel", &bigTextLabel_);
    bindings.bindOutlet("activateButton", &activateButton_);
    bindings.bindOutlet("sendEmailAgainButton", &sendEmailAgainButton_);
    bindings.bindOutlet("doItLaterButton", &doItLaterButton_);
    // The actions of both variants are bound without asking isEnterprise(): the directory type is
    // settled by which action the interface file fires.
    bindings.bindAction("activateClick", [this](platform::View&) { activateClick(); });
    bindings.bindAction("activateEnterpriseClick", [this](platform::View&) { activateEnterpriseClick(); });
    bindings.bindAction("emailAgainClick", [this](platform::View&) { emailAgainClick(); });
    bindings.bindAction("emailAgainEnterpriseClick",
                        [this](platform::View&) { emailAgainEnterpriseClick(); });
    bindings.bindAction("doLaterClick", [this](platform::View&) { doLaterClick(); });
    bindings.bindAction("doLaterEnterpriseClick", [this](platform::View&) { doLaterEnterpriseClick(); });
}

void ActivateAppViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    const bool enterprise = isEnterprise();
    setTitle(platform::localizedString(enterprise ? "KV Lumora Enterprise" : "KV Public Print Locations"));
    activateYourApplicationLabel_->setText(platform::localizedString("Activate your application"));
    codeTextField_->setPlaceholder(platform::localizedString("hint49"));
    codeTextField_->setAccessibilityLabel(platform::localizedString("hint49"));
    // The screen is a delegate of two kinds, so the cast picks the base that the text field needs.
    auto self = selfAs<ActivateAppViewController>();
    codeTextField_->setDelegate(std::static_pointer_cast<platform::TextFieldDelegate>(self));
    bigTextLabel_->setText(platform::localizedString(enterprise ? "text0" : "text1"));
    ActivationForm::dressButton(activateButton_, "Activate", true);
    ActivationForm::dressButton(sendEmailAgainButton_, "Send email again", false);
    ActivationForm::dressButton(doItLaterButton_, "Do it later", false);
    ActivationForm::shrinkTitleToFit(*sendEmailAgainButton_);
    // With no back button in the bar, the way back to the previous screen is emailAgain, which
    // pops this one itself.
    navigationItem().hidesBackButton = true;
    // Putting it off is offered only when another service can be used meanwhile.
    auto shell = shellServices();
    // Without a shell the button is hidden too. Hiding it here, before the layout, lets
    // layOutColumn leave it out of the column.
    doItLaterButton_->setHidden(!(shell && shell->isAtLeastOneServiceEnabled()));
}

void ActivateAppViewController::viewDidDisappear(bool animated) {
    platform::ViewController::viewDidDisappear(animated);
    // Disappearing may only mean being covered by another screen; leaveIfGone tells that apart
    // from having left for good.
    ActivationForm::leaveIfGone(*this);
}

void ActivateAppViewController::viewWillLayoutSubviews() {
    // The order of the list is the order of the buttons from top to bottom.
    ActivationForm::layOutColumn(*this, *activateYourApplicationLabel_, *bigTextLabel_, *codeTextField_,
                                 {activateButton_, sendEmailAgainButton_, doItLaterButton_});
}

void ActivateAppViewController::activateClick() {
    activate(kPublicDirectoryType);
}

void ActivateAppViewController::activateEnterpriseClick() {
    activate(kEnterpriseDirectoryType);
}

void ActivateAppViewController::activate(const std::string& type) {
    auto directory = DataAccessHelper::getDirectoryOfType(type);
    const std::string code = codeTextField_ ? codeTextField_->text() : std::string();
    // An empty field is answered on the spot: no request goes out and no wait box appears. This
    // comes before the test for shell and directory, so the person gets the hint even without
    // them.
    if (code.empty()) {
        ActivationForm::showInformation(selfAs<platform::ViewController>(),
                                        selfAs<ActivateAppViewController>(), "hint33");
        return;
    }
    auto shell = shellServices();
    if (!shell || !directory) return;
    auto account = directory->UserAccount();
    // An activation state that is not known counts as not activated, so the code is sent in that
    // case as well.
    if (account && account->IsActivated().value_or(false)) {
        // Activated meanwhile (the mailed link): only the synchronisation is left.
        ActivationForm::awaitAccountAnswer(*this, "notification36", ShellServices::kSyncAfterActivation);
        // The wait is set up first, under a fixed number, because no request number is taken from
        // syncDirectories. The directory is made current before the synchronisation starts.
        shell->setCurrentAuthentication(directory);
        shell->service().syncDirectories();
    } else {
        // The argument is evaluated first, so the request has gone out by the time the wait
        // begins, and its own number is what the shell waits for.
        ActivationForm::awaitAccountAnswer(*this, "notification37",
                                           shell->service().userTagActivationActivationTag(directory, code));
    }
}

void ActivateAppViewController::emailAgainClick() {
    emailAgain(kPublicDirectoryType);
}

void ActivateAppViewController::emailAgainEnterpriseClick() {
    emailAgain(kEnterpriseDirectoryType);
}

void ActivateAppViewController::emailAgain(const std::string& type) {
    // The person goes back to the sign-up, which takes the tag's answer.
    auto nav = navigationController();
    std::shared_ptr<platform::ViewController> signUp;
    if (nav) {
        const auto& stack = nav->viewControllers();
        // Finds the screen directly beneath this one: in a stack of terms, sign-up and this
        // screen, that is the sign-up. If this screen is at the root or not in the stack, signUp
        // stays null and the tag is asked for without a receiver.
        const auto self =
            std::find_if(stack.begin(), stack.end(), [this](const auto& s) { return s.get() == this; });
        if (self != stack.begin() && self != stack.end()) signUp = *std::prev(self);
    }
    // Has to follow the search above and come before the pop, after which this screen would no
    // longer be found in the stack.
    if (auto shell = shellServices()) shell->getUserTag(type, signUp);
    if (nav) nav->popViewControllerAnimated(true);
}

void ActivateAppViewController::doLaterClick() {
    doLater("hint34");
}

void ActivateAppViewController::doLaterEnterpriseClick() {
    doLater("hint35");
}

// The two variants differ only in the message. Without a shell the message is still shown, but the
// flow stays open.
void ActivateAppViewController::doLater(const std::string& messageKey) {
    // Told as the flow closes: the application's own, not the screen's.
    ActivationForm::showInformation(nullptr, selfAs<ActivateAppViewController>(), messageKey);
    if (auto shell = shellServices()) shell->hideAuthenticationFlow();
}

void ActivateAppViewController::dismissKeyboard() {
    if (codeTextField_) codeTextField_->resignFirstResponder();
}

bool ActivateAppViewController::textFieldShouldReturn(platform::TextField& field) {
    field.resignFirstResponder();
    // Return puts the keyboard away on every device, but only on a tablet does it also send the
    // code, as if the activate button of this variant had been pressed.
    if (AppAdditions::isTablet()) {
        if (isEnterprise())
            activateEnterpriseClick();
        else
            activateClick();
    }
    return true;
}

}  // namespace lumora
