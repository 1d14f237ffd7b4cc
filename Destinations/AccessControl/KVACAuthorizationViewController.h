#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "App/Kit/Screens/ServiceAccess.h"
#include "App/Kit/Threads/BackgroundAction.h"
#include "App/Kit/Threads/ListenerEvents.h"
#include "App/Kit/Threads/ScreenListener.h"
#include "Platform/Foundation/Data.h"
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

// Connects the application to the organisation's access-control print
// server: its address, a user name and a password. The address is made an
// https one, the server's certificate probed, and only then is the password
// sent; on success the three values go to the secure store and the server
// counts as an enabled print service.
//
// No password goes to a server the system cannot vouch for without the
// user's word: a certificate the system trusts signs in at once; one it does
// not is shown (subject, issuer, SHA-256 fingerprint, end date) and signs in
// only when the user trusts it, that trust bound to the fingerprint shown;
// every other outcome of the probe (rejected, not checked) is refused.
//
// A facade listener while on screen, and while its own probe is out. The
// sign-in runs on the access-control worker under the wait box; its reply is
// handled on the main thread. Answers act only while the screen is shown. A
// screen taken away while its probe or its sign-in runs (its sheet
// dismissed by a job notification's home, popped) goes no further: its wait
// box closes then, a question it had asked goes with it, and the late answer
// is dropped (logged): no trust question, no sign-in, nothing stored.
class KVACAuthorizationViewController : public platform::ViewController,
                                        public platform::TextFieldDelegate,
                                        public platform::AlertViewDelegate,
                                        public ScreenListener {
public:
    static constexpr const char* kInterfaceName = "KVACAuthorizationViewController";
    // How far the fields move up while the keyboard shows on short phones.
    static constexpr double kKeyboardShift = 110;
    static constexpr double kShortScreenHeight = 480;

    KVACAuthorizationViewController();
    // Let go from under what covered it, it heard no disappearance: its
    // wait box goes with it.
    ~KVACAuthorizationViewController() override;
    std::string className() const override { return "KVACAuthorizationViewController"; }

    bool showBackButton() const { return showBackButton_; }
    void setShowBackButton(bool show) { showBackButton_ = show; }

    // The typed address made an https address: blanks at both ends and
    // inner spaces removed, lower case; "http://" becomes "https://", an
    // address with neither scheme gets "https://" in front.
    static std::string normalisedAddress(const std::string& typed);
    static bool isUsableAddress(const std::string& address);

    // Actions.
    void onDoneClick();
    void onCancelClick();
    void back();
    void authenticate(const std::string& server, const std::string& username, const std::string& password);

    // Listener operations.
    void hostChecked(const ProbedHost& probed) override;
    void hostCheckFailed() override;

    const std::optional<ProbedHost>& hostSec() const { return hostSec_; }
    std::shared_ptr<platform::AlertView> trustAlert() const { return trustAlert_; }
    const platform::Data& responseData() const { return responseData_; }
    // Whether a sign-in request is out.
    bool isSigningIn() const { return signingIn_; }

    std::shared_ptr<platform::TextField> server() const { return server_; }
    std::shared_ptr<platform::TextField> username() const { return username_; }
    std::shared_ptr<platform::TextField> password() const { return password_; }
    std::shared_ptr<platform::Button> doneButton() const { return doneButton_; }
    std::shared_ptr<platform::Button> cancelButton() const { return cancelButton_; }

    bool textFieldShouldReturn(platform::TextField& field) override;
    bool textFieldShouldBeginEditing(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;

protected:
    void bindInterface(platform::InterfaceBindings& bindings) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    void onCheckSSLCompleteMainThread(ProbedHost probed);
    void trustAndSignIn();
    void refuse();
    void signInReplied(const std::optional<platform::Data>& bytes, bool failed);
    // Taken away: what the screen had going ends with it.
    void leave();
    void closeWaitBox();
    void keyboardDidShow();
    void keyboardDidHide();
    // Lays the content out again, where the shift now puts it, in 0.2 s.
    void relayOutAnimated();
    bool isShortScreen() const;

    std::shared_ptr<platform::Label> labelKVACTitle_;
    std::shared_ptr<platform::TextView> labelKvacDescription_;
    std::shared_ptr<platform::TextField> server_;
    std::shared_ptr<platform::TextField> username_;
    std::shared_ptr<platform::TextField> password_;
    std::shared_ptr<platform::Button> doneButton_;
    std::shared_ptr<platform::Button> cancelButton_;
    // The service selection's segue shows the screen with its back button;
    // the shell's activation sets the flag itself.
    bool showBackButton_ = true;
    // The content stands kKeyboardShift higher while the keyboard shows.
    bool shifted_ = false;
    bool signingIn_ = false;
    // The sign-in whose reply the screen takes; one it left behind counts no
    // more.
    std::uint64_t signIn_ = 0;
    // Its probe is out and the screen still means to act on the answer.
    bool probing_ = false;
    FacadeListening listening_;
    std::optional<ProbedHost> hostSec_;
    std::string probedAddress_;
    std::shared_ptr<platform::AlertView> trustAlert_;
    platform::Data responseData_;
    // Its requests to the access-control server, one at a time, and its
    // deferred steps: nothing reaches the screen once it went.
    BackgroundAction background_{1};
};

}  // namespace lumora
