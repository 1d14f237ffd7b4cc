#pragma once

#include <memory>
#include <string>

#include "App/Kit/Threads/BackgroundAction.h"
#include "Platform/UI/AlertViewDelegate.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextFieldDelegate.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/ViewController.h"

namespace lumora {

// The sign-up screen: the address under which the user registers with a
// cloud directory, sent with the activation link template. Two variants by
// interface file: the public print locations and the enterprise server.
// The answers reach the shell, not this screen. Main thread only.
class RequestActivationViewController : public platform::ViewController,
                                        public platform::TextFieldDelegate,
                                        public platform::AlertViewDelegate {
public:
    static constexpr const char* kPublicInterface = "RequestActivationViewController";
    static constexpr const char* kEnterpriseInterface = "RequestActivationEnterpriseViewController";

    explicit RequestActivationViewController(std::string interfaceName = kPublicInterface);
    std::string className() const override { return "RequestActivationViewController"; }
    bool isEnterprise() const { return interfaceName() == kEnterpriseInterface; }

    // Set before the screen loads.
    void setShowBackButton(bool show) { showBackButton_ = show; }
    bool showBackButton() const { return showBackButton_; }
    // The address kept while the shell first fetches a user tag.
    const std::string& emailAdress() const { return emailAdress_; }
    void setEmailAdress(std::string email) { emailAdress_ = std::move(email); }
    const std::string& verLink() const { return verLink_; }

    // The most an address can have (RFC 5321's path less its brackets).
    static constexpr std::size_t kMaxEmailLength = 254;
    // The whole text is one plausible address of at most kMaxEmailLength.
    static bool validateEmail(const std::string& text);

    void goClick();
    void goClickEnterprise();
    // Called by the shell once the public directory holds its new user tag:
    // the registration runs on the main loop's next turn.
    void requestActivCode(const std::string& email);
    void requestActivCodeMT(const std::string& email);
    void dontWantClick();
    void registerLaterClick();
    void cancelClick();
    void changeServerClick();
    void back();

    bool textFieldShouldReturn(platform::TextField& field) override;

    std::shared_ptr<platform::TextField> emailTextField() const { return emailTextField_; }
    std::shared_ptr<platform::Button> goButton() const { return goButton_; }
    std::shared_ptr<platform::Button> iDontWantButton() const { return iDontWantButton_; }
    std::shared_ptr<platform::Button> remindMeLaterButton() const { return remindMeLaterButton_; }
    std::shared_ptr<platform::Button> changeServer() const { return changeServer_; }
    std::shared_ptr<platform::Button> cancelButton() const { return cancelButton_; }

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewDidDisappear(bool animated) override;

private:
    void submit(const std::string& type);
    void showInformation(const std::string& key);

    std::shared_ptr<platform::TextField> emailTextField_;
    std::shared_ptr<platform::Label> createAnAccountLabel_;
    std::shared_ptr<platform::TextView> bigLabel_;
    std::shared_ptr<platform::Button> goButton_;
    std::shared_ptr<platform::Button> remindMeLaterButton_;
    std::shared_ptr<platform::Button> iDontWantButton_;
    std::shared_ptr<platform::Button> changeServer_;
    std::shared_ptr<platform::Button> cancelButton_;
    std::string emailAdress_;
    std::string verLink_;
    bool showBackButton_ = false;
    // The screen's deferred steps: nothing reaches it once it went.
    BackgroundAction deferred_;
};

}  // namespace lumora
