#pragma once

#include <memory>
#include <optional>
#include <string>

#include "App/Kit/Screens/ServerTrustPrompt.h"
#include "App/Kit/Screens/ServiceAccess.h"
#include "App/Kit/Threads/ScreenListener.h"
#include "Platform/UI/AlertViewDelegate.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextFieldDelegate.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/ViewController.h"

namespace platform {
class AlertView;
}

namespace lumora {

class LMDirectory;

// The first step of enterprise printing: the user types the address of the
// organisation's print server; the screen stores it as the enterprise
// directory, probes the server's connection security and asks the server
// for a new user tag.
//
// Nothing of the user's goes to a server the system cannot vouch for
// without the user's word: a certificate the system does not trust is shown
// (subject, issuer, SHA-256 fingerprint, end date) and trusted only when the
// user accepts it, that trust bound to the certificate's fingerprint; a
// plain-http server is used only after the user agrees to go on without
// encryption (also one that answered only over http after its secure
// address failed: until the user agrees, only the probe went there in the
// clear); a rejected certificate stops here.
//
// A facade listener while it is on screen, and while its own probe is out:
// the probe answers through the listener list. The answer acts only while
// the form is shown. A form taken away while its probe runs (its sheet
// dismissed by a job notification's home, popped) goes no further: its wait
// box closes then, a question it had asked goes with it, and the probe's
// answer is dropped when it comes (logged): no trust question, no user tag,
// no next screen.
class VerifyHostnameEnterpriseViewController : public platform::ViewController,
                                               public platform::TextFieldDelegate,
                                               public platform::AlertViewDelegate,
                                               public ScreenListener {
public:
    static constexpr const char* kInterfaceName = "VerifyHostnameEnterpriseViewController";

    VerifyHostnameEnterpriseViewController();
    std::string className() const override { return "VerifyHostnameEnterpriseViewController"; }

    // Set by the shell before the screen loads.
    bool showBackButton() const { return showBackButton_; }
    void setShowBackButton(bool show) { showBackButton_ = show; }

    // The typed address made usable: trimmed, inner spaces removed, lower
    // case, "https://" in front unless it begins with "http"; nothing when
    // the result is not an absolute http(s) address.
    static std::string normalisedAddress(const std::string& typed);
    static bool isUsableAddress(const std::string& address);

    // Actions.
    void verifyServer();
    void cancelButton();
    void back();
    void authenticateEnterprise();

    // Listener operations (worker thread).
    void hostChecked(const ProbedHost& probed) override;
    void hostCheckFailed() override;

    // The last completed probe, and the question on screen about it.
    const std::optional<ProbedHost>& hostSec() const { return hostSec_; }
    std::shared_ptr<platform::AlertView> trustAlert() const { return trustAlert_; }

    // Outlets.
    std::shared_ptr<platform::Label> connectToLabel() const { return connectToLabel_; }
    std::shared_ptr<platform::TextField> hostnameTextView() const { return hostnameTextView_; }
    std::shared_ptr<platform::TextView> bigLabel() const { return bigLabel_; }
    std::shared_ptr<platform::Button> verifyServerButton() const { return verifyServerButton_; }
    std::shared_ptr<platform::Button> cancelButtonView() const { return cancelButton_; }

    // Text field and alerts.
    bool textFieldShouldReturn(platform::TextField& field) override;
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    void onCheckSSLCompleteMainThread(ProbedHost probed);
    void onCheckSSLErrorMainThread();
    void askAbout(const ProbedHost& probed, ServerTrustPrompt::Kind kind);
    void trustAndAuthenticate();
    // False when the directory could not be moved (the user was told).
    bool followProbedScheme();
    // Taken away: what the form had going ends with it.
    void leave();
    void closeWaitBox();

    std::shared_ptr<platform::Label> connectToLabel_;
    std::shared_ptr<platform::TextField> hostnameTextView_;
    std::shared_ptr<platform::TextView> bigLabel_;
    std::shared_ptr<platform::Button> verifyServerButton_;
    std::shared_ptr<platform::Button> cancelButton_;
    bool showBackButton_ = false;
    FacadeListening listening_;
    // Its probe is out and the form still means to act on the answer.
    bool probing_ = false;
    std::optional<ProbedHost> hostSec_;
    std::shared_ptr<platform::AlertView> trustAlert_;
};

}  // namespace lumora
