/*
 * Declares one screen class that serves two interface files. The name given at construction
 * decides the variant: isEnterprise() reads it for the title, the explanation and the tablet's
 * Return key, while the buttons carry their directory type in the action they fire. The public
 * click methods are thin entries to the private methods that take a type or a message key.
 */
#pragma once

#include <memory>
#include <string>

#include "Platform/UI/AlertViewDelegate.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextFieldDelegate.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/ViewController.h"

namespace lumora {

// The activation code screen: the code from the activation mail, a new
// mail, or later. Two variants by interface file: the public print
// locations and the enterprise server. The outcome reaches the shell.
// Main thread only.
class ActivateAppViewController : public platform::ViewController,
                                  public platform::TextFieldDelegate,
                                  public platform::AlertViewDelegate {
public:
    static constexpr const char* kPublicInterface = "ActivateAppViewController";
    static constexpr const char* kEnterpriseInterface = "ActivateAppEnterpriseViewController";

    // Called without a name, it makes the public variant.
    explicit ActivateAppViewController(std::string interfaceName = kPublicInterface);
    std::string className() const override { return "ActivateAppViewController"; }
    // Only the exact enterprise name counts; every other name makes the screen public.
    bool isEnterprise() const { return interfaceName() == kEnterpriseInterface; }

    void activateClick();
    void activateEnterpriseClick();
    void emailAgainClick();
    void emailAgainEnterpriseClick();
    void doLaterClick();
    void doLaterEnterpriseClick();
    // Does nothing as long as the text field is not bound.
    void dismissKeyboard();

    bool textFieldShouldReturn(platform::TextField& field) override;

    std::shared_ptr<platform::TextField> codeTextField() const { return codeTextField_; }
    std::shared_ptr<platform::Button> activateButton() const { return activateButton_; }
    std::shared_ptr<platform::Button> sendEmailAgainButton() const { return sendEmailAgainButton_; }
    std::shared_ptr<platform::Button> doItLaterButton() const { return doItLaterButton_; }

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewDidDisappear(bool animated) override;

private:
    // The type is one of the two directory type constants, and it picks the directory whose
    // account is activated.
    void activate(const std::string& type);
    void emailAgain(const std::string& type);
    void doLater(const std::string& messageKey);

    // Null until bindInterface has run. viewDidLoad and the layout use the labels and the text
    // field directly, so both interface files have to connect them.
    std::shared_ptr<platform::Label> activateYourApplicationLabel_;
    std::shared_ptr<platform::TextField> codeTextField_;
    std::shared_ptr<platform::TextView> bigTextLabel_;
    std::shared_ptr<platform::Button> activateButton_;
    std::shared_ptr<platform::Button> sendEmailAgainButton_;
    std::shared_ptr<platform::Button> doItLaterButton_;
};

}  // namespace lumora
